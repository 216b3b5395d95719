#pragma once

#include "app/startup_session.h"
#include "core/http/http_client.h"
#include "core/session/auth_state.h"
#include "features/chat/chat_message.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

class ApiClient;
class AuthNotifier;
class ChatController;
class ChatOutbox;
class ChatFamily;
class DesktopNotifier;
class LocalStore;
class NotificationSettings;
class QSettings;
class Router;
class SessionStorage;

// Owns the shared services. Each is created on first use and lives as long as the registry.
class Registry : public QObject {
    Q_OBJECT

public:
    struct Overrides {
        std::shared_ptr<SessionStorage> sessionStorage;
        std::optional<AuthStatus> initialStatus;
        std::optional<QUrl> baseUrl;
        std::optional<HttpTimeouts> timeouts;
        // Where the user's choices are kept between runs; without it they last for the run.
        QPointer<QSettings> settings;
        // The user of the stored session, when the start is signed in.
        QString userId;
        // The folder of the users' local stores; without it nothing is kept between runs.
        QString localStoreBase;
        // The start assumed the last run's session before the secure store answered: see
        // confirmStartupSession.
        bool sessionUnconfirmed = false;
    };

    explicit Registry(Overrides overrides, QObject *parent = nullptr);
    ~Registry() override;

    SessionStorage &sessionStorage();
    HttpClient &httpClient();
    ApiClient &apiClient();
    AuthNotifier &auth();
    Router &router();
    // The conversation's controller, shared while someone holds the handle.
    std::shared_ptr<ChatController> chatProvider(const QString &chatId);
    // The conversation's unsent messages, kept for the whole session.
    std::shared_ptr<ChatOutbox> outboxFor(const QString &chatId);
    // The signed-in user's local store; null while signed out or without a store folder. It goes,
    // its files erased, when the user signs out.
    LocalStore *localStore();
    NotificationSettings &notificationSettings();
    DesktopNotifier &desktopNotifier();

    // The secure store's answer for a start that assumed the last run's session; nothing once the
    // state has changed since the start. Until then the requests of a signed-in start wait, and
    // so does what waited to be sent. When the store agrees, both go out. Otherwise the requests
    // end as cancelled and the state becomes the store's: a user it does not hold is signed out
    // with their local data kept, as a start that finds no session keeps it, and a user it holds
    // is signed in.
    void confirmStartupSession(const StartupSession &stored);

signals:
    // Another member's live message in a conversation whose controller is open.
    void liveMessageFromOther(const ChatMessage &message);

private:
    void openLocalStore(const QString &userId);
    void sendWhatWaited();
    // Requests held until the session was confirmed go out, or end as cancelled.
    void settleSession(bool sendHeld);
    void endSession();

    Overrides m_overrides;
    std::shared_ptr<SessionStorage> m_sessionStorage;
    std::unique_ptr<HttpClient> m_httpClient;
    std::unique_ptr<ApiClient> m_apiClient;
    std::unique_ptr<AuthNotifier> m_auth;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<ChatFamily> m_chats;
    QHash<QString, std::shared_ptr<ChatOutbox>> m_outboxes;
    std::unique_ptr<LocalStore> m_localStore;
    std::unique_ptr<NotificationSettings> m_notificationSettings;
    std::unique_ptr<DesktopNotifier> m_desktopNotifier;
    bool m_sessionUnconfirmed;
};
