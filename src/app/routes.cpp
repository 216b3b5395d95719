#include "routes.h"

#include "core/router.h"

namespace {
QUrl qml(const char *path) {
    return QUrl(QStringLiteral("qrc:/Olvista/") + QLatin1String(path));
}

QVariantMap titled(const char *title) {
    return {{QStringLiteral("title"), QString::fromUtf8(title)}};
}
} // namespace

void registerRoutes(Router &router, Registry &registry) {
    Q_UNUSED(registry);
    const auto placeholder = qml("app/PlaceholderScreen.qml");
    router.setNotFoundView(qml("app/NotFoundScreen.qml"));
    router.setView(QStringLiteral("/login"), placeholder, {}, titled("Sign in"));
    router.setView(QStringLiteral("/login/code"), placeholder, {}, titled("Enter code"));
    router.setView(QStringLiteral("/profile-setup"), placeholder, {}, titled("Set up profile"));
    router.setView(QStringLiteral("/profile"), placeholder, {}, titled("Profile"));
    router.setView(QStringLiteral("/chats"), placeholder, {}, titled("Chats"));
    router.setView(QStringLiteral("/chat/:id"), placeholder, {}, titled("Chat"));
}
