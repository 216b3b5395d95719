/*
 * Fills the router with pairs of a QML view and a factory for its view model. Registration only
 * stores the factories; each one asks the registry for its services when it runs, so the registry
 * must outlive them. View models that need a session pass through one helper that ties them to
 * sign-out.
 */
#include "app/routes.h"

#include "app/registry.h"
#include "app/sign_out_watch.h"
#include "core/locations.h"
#include "core/router.h"
#include "features/auth/code_view_model.h"
#include "features/auth/login_view_model.h"
#include "features/chat/chat_view_model.h"
#include "features/chats/chats_list_view_model.h"
#include "features/profile/profile_setup_view_model.h"
#include "features/profile/profile_view_model.h"

namespace {
QUrl qml(const char *path) {
    // "Auth/LoginScreen.qml" becomes "qrc:/Olvista/Auth/LoginScreen.qml", so paths are given
    // without a leading slash.
    return QUrl(QStringLiteral("qrc:/Olvista/") + QLatin1String(path));
}
} // namespace

QUrl loginView() {
    return qml("Auth/LoginScreen.qml");
}

QUrl chatsListView() {
    return qml("Chats/ChatsListScreen.qml");
}

QUrl chatView() {
    return qml("Chat/ChatScreen.qml");
}

void registerRoutes(Router &router, Registry &registry) {
    // The views of a signed-in user leave for the login view when the session ends.
    const auto signedInView = [&registry](QObject *viewModel) {
        // The watch ends with the view model, and the pointer is handed back so that a factory can
        // wrap its new expression.
        leaveOnSignOut(*viewModel, registry.auth(), registry.router());
        return viewModel;
    };
    router.setNotFoundView(qml("NotFoundScreen.qml"));
    router.setView(location::login, loginView(), [&registry](const RouteMatch &) {
        return new LoginViewModel(registry.auth(), registry.router());
    });
    router.setView(
        location::code, qml("Auth/CodeScreen.qml"), [&registry](const RouteMatch &match) {
            return new CodeViewModel(registry.auth(), registry.router(), match.extra.toString());
        });
    router.setView(location::profileSetup, qml("Profile/ProfileSetupScreen.qml"),
                   [&registry](const RouteMatch &) {
                       return new ProfileSetupViewModel(registry.auth(), registry.router());
                   });
    // The helper is captured by value: it is a local, gone by the time the factory runs.
    router.setView(location::profile, qml("Profile/ProfileScreen.qml"),
                   [&registry, signedInView](const RouteMatch &) {
                       return signedInView(new ProfileViewModel(
                           registry.auth(), registry.apiClient(), registry.router(),
                           registry.notificationSettings()));
                   });
    router.setView(location::chats, chatsListView(), [&registry, signedInView](const RouteMatch &) {
        // The store can be null and is replaced when the session changes, so it is looked up for
        // each new view model.
        return signedInView(
            new ChatsListViewModel(registry.apiClient(), registry.router(), registry.localStore()));
    });
    router.setView(
        location::chatPattern, chatView(), [&registry, signedInView](const RouteMatch &match) {
            const QString chatId = match.params.value(location::chatIdParam);
            // The controller comes as a shared handle, so views of the same conversation that are
            // open together use one controller.
            return signedInView(new ChatViewModel(chatId, registry.chatProvider(chatId),
                                                  registry.apiClient(), registry.sessionStorage(),
                                                  registry.router()));
        });
}
