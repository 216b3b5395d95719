#include "routes.h"

#include "app/registry.h"
#include "app/sign_out_watch.h"
#include "core/router.h"
#include "features/auth/code_screen.h"
#include "features/auth/login_screen.h"
#include "features/chat/chat_screen.h"
#include "features/chats/chats_list_screen.h"
#include "features/profile/profile_screen.h"
#include "features/profile/profile_setup_screen.h"

namespace {
QUrl qml(const char *path) {
    return QUrl(QStringLiteral("qrc:/Olvista/") + QLatin1String(path));
}
} // namespace

QUrl loginView() {
    return qml("features/auth/LoginScreen.qml");
}

void registerRoutes(Router &router, Registry &registry) {
    router.setNotFoundView(qml("app/NotFoundScreen.qml"));
    router.setView(QStringLiteral("/login"), loginView(), [&registry](const RouteMatch &) {
        return new LoginScreenState(registry.authProvider(), registry.routerProvider());
    });
    router.setView(QStringLiteral("/login/code"), qml("features/auth/CodeScreen.qml"),
                   [&registry](const RouteMatch &match) {
                       return new CodeScreenState(registry.authProvider(),
                                                  registry.routerProvider(),
                                                  match.extra.toString());
                   });
    router.setView(QStringLiteral("/profile-setup"), qml("features/profile/ProfileSetupScreen.qml"),
                   [&registry](const RouteMatch &) {
                       return new ProfileSetupScreenState(registry.authProvider(),
                                                          registry.routerProvider());
                   });
    router.setView(QStringLiteral("/profile"), qml("features/profile/ProfileScreen.qml"),
                   [&registry](const RouteMatch &) {
                       auto *profile = new ProfileScreenState(registry.authProvider(),
                                                              registry.apiClientProvider(),
                                                              registry.routerProvider());
                       leaveOnSignOut(*profile, registry.authProvider(), registry.routerProvider());
                       return profile;
                   });
    router.setView(
        QStringLiteral("/chats"), qml("features/chats/ChatsListScreen.qml"),
        [&registry](const RouteMatch &) {
            auto *viewModel =
                new ChatsListScreenState(registry.apiClientProvider(), registry.routerProvider());
            leaveOnSignOut(*viewModel, registry.authProvider(), registry.routerProvider());
            return viewModel;
        });
    router.setView(QStringLiteral("/chat/:id"), qml("features/chat/ChatScreen.qml"),
                   [&registry](const RouteMatch &match) {
                       const QString chatId = match.params.value(QStringLiteral("id"));
                       auto *state = new ChatScreenState(
                           chatId, registry.chatProvider(chatId), registry.apiClientProvider(),
                           registry.sessionStorageProvider(), registry.routerProvider());
                       leaveOnSignOut(*state, registry.authProvider(), registry.routerProvider());
                       return state;
                   });
}
