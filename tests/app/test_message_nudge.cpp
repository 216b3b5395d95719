#include "app/message_nudge.h"
#include "app/registry.h"
#include "app/routes.h"
#include "core/locations.h"
#include "core/notify/notification_settings.h"
#include "core/router.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_view_model.h"
#include "support/direct_chat.h"
#include "test_server.h"
#include "ws_probe.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QTest>
#include <QWindow>

using olvista::test::Json;
using olvista::test::TestServer;

namespace {
constexpr int kWaitMs = 15000;
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification service, on a connection of its own to the session bus: it keeps
// every notice it is asked to show.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The id is the notice's position in the list plus one, so it stays unique as long as the list
    // only grows.
    struct Notice {
        uint id;
        QString summary;
        QString body;
        QStringList actions;
    };

    // A named connection is separate from the shared sessionBus() one, so calls from client code
    // using that one arrive over the bus as from another program.
    FakeNotifications()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {}
    // The name is given up explicitly because m_bus still refers to the connection here, and
    // disconnectFromBus() closes it only once the last reference is gone. A name left behind would
    // give the next test a service it must not have.
    ~FakeNotifications() override {
        m_bus.unregisterService(notificationsService);
        m_bus.unregisterObject(notificationsPath);
        QDBusConnection::disconnectFromBus(connectionName);
    }

    // The object comes before the name, so whoever sees the name appear finds the object already
    // there. The result is false if either step fails, for instance when another program on this
    // bus owns the name.
    bool attach() {
        return m_bus.registerObject(notificationsPath, this, QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(notificationsService);
    }

    // The user clicks the notice.
    void activate(uint id) {
        // The service name is passed as the interface too, as both are the same string in this
        // protocol.
        auto signal = QDBusMessage::createSignal(notificationsPath, notificationsService,
                                                 QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        m_bus.send(signal);
    }

    QList<Notice> notices;

public slots:
    // The slot is matched by its D-Bus signature, so the unused parameters must keep their types
    // and places. The id to replace is ignored: every call adds a notice. Ids start at 1 because
    // the protocol does not allow zero.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int) {
        const uint id = uint(notices.size()) + 1;
        notices.append({id, summary, body, actions});
        return id;
    }

private:
    static inline const QString connectionName = QStringLiteral("fake-notifications");
    QDBusConnection m_bus;
};

// Ann's client with her direct conversation with Bob open through the router, its window
// given to the nudge. Bob writes over the server's API and listens on a socket of his own.
struct Conversation {
    // If the server did not start, registry, nudge and screen stay null, and live() then returns
    // false. The list is opened first and the conversation pushed over it, so that back() has
    // somewhere to return to.
    Conversation() : people(server) {
        if (!server.started())
            return;
        registry = std::make_unique<Registry>(people.signedIn(QUrl(server.origin())));
        registerRoutes(registry->router(), *registry);
        nudge = std::make_unique<MessageNudge>(*registry, [this] { return &window; });
        registry->router().go(location::chats);
        registry->router().push(location::chat(people.chatId));
        screen = qobject_cast<ChatViewModel *>(registry->router().currentViewModel());
    }

    // Ann's conversation is subscribed once Bob's typing reaches it.
    bool live() {
        // The typing event is sent again on each poll, since one sent before Ann's subscription is
        // in place could be missed.
        bobSocket = std::make_unique<olvista::test::WsProbe>(server, people.bob.access);
        if (!screen || !bobSocket->subscribe(people.chatId))
            return false;
        return QTest::qWaitFor(
            [&] {
                bobSocket->send(Json{{"type", "typing"},
                                     {"chat_id", people.chatId.toStdString()},
                                     {"payload", {{"is_typing", true}}}});
                return screen->controller().state().typingUserId == people.bob.userId;
            },
            kWaitMs);
    }

    // Posts as `author` and waits until Ann's conversation lists the message.
    bool write(const olvista::test::Session &author, const Json &message) {
        // A failed post yields no id and ends the wait before it starts. Screen must be set, so
        // live() has to have succeeded first.
        const auto reply =
            server.post(QStringLiteral("/chats/") + people.chatId + QStringLiteral("/messages"),
                        message, author.access);
        const QString id = olvista::test::text(reply.json["id"]);
        return !id.isEmpty() &&
               QTest::qWaitFor(
                   [&] { return screen->controller().state().messages.indexOf(id) >= 0; }, kWaitMs);
    }
    bool write(const olvista::test::Session &author, const char *text) {
        return write(author, Json{{"content", text}});
    }

    // Order matters: people is built from server, and destruction runs backwards, so the nudge
    // goes before the registry and window it uses. Screen is taken once and does not follow later
    // moves of the router.
    TestServer server;
    DirectChat people;
    QWindow window;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<MessageNudge> nudge;
    ChatViewModel *screen = nullptr;
    std::unique_ptr<olvista::test::WsProbe> bobSocket;
};

QStringList bodies(const QList<FakeNotifications::Notice> &notices) {
    QStringList shown;
    for (const auto &notice : notices)
        shown.append(notice.body);
    return shown;
}
} // namespace

class MessageNudgeTest : public QObject {
    Q_OBJECT

private slots:
    void othersLiveMessagesReachTheNotificationServiceUnlessOnScreen() {
        FakeNotifications service;
        QVERIFY(service.attach());
        Conversation c;
        QVERIFY(c.live());

        // Looked at in the active window: nothing.
        c.window.show();
        c.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&c.window));
        QVERIFY(c.write(c.people.bob, "while looking"));
        // A second window takes the activation while the conversation stays open in the router, so
        // only the window's activity differs from the case before.
        QWindow elsewhere;
        elsewhere.show();
        elsewhere.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        // Her own message, from another device of hers: nothing.
        QVERIFY(c.write(c.people.ann, "from ann"));

        // This also settles the two silent cases: a notice for either would raise the count or
        // stand first in the list. The comparison of all bodies further down catches one that came
        // late.
        QVERIFY(c.write(c.people.bob, "hello ann"));
        QTRY_COMPARE_WITH_TIMEOUT(service.notices.size(), 1, kWaitMs);
        QCOMPARE(service.notices.first().summary, QStringLiteral("BOBBY"));
        QCOMPARE(service.notices.first().body, QStringLiteral("hello ann"));
        QVERIFY(service.notices.first().actions.contains(QStringLiteral("default")));

        c.registry->notificationSettings().setShowMessageText(false);
        QVERIFY(c.write(c.people.bob, "secret"));
        QTRY_COMPARE_WITH_TIMEOUT(service.notices.size(), 2, kWaitMs);
        QCOMPARE(service.notices.last().summary, QStringLiteral("BOBBY"));
        // An empty string compares equal to a null one, so this accepts either.
        QCOMPARE(service.notices.last().body, QString());

        c.registry->notificationSettings().setShowMessageText(true);
        const QString url = olvista::test::text(
            c.server.upload(QByteArray(512, 'x'), QStringLiteral("note.m4a"), c.people.bob.access)
                .json["url"]);
        QVERIFY(!url.isEmpty());
        // The content is empty, so the expected "Voice message" has to come from the message's
        // type.
        QVERIFY(c.write(c.people.bob, Json{{"content", ""},
                                           {"type", "voice"},
                                           {"media_url", url.toStdString()},
                                           {"media_duration", 1000}}));
        QTRY_COMPARE_WITH_TIMEOUT(service.notices.size(), 3, kWaitMs);
        QCOMPARE(bodies(service.notices),
                 QStringList({"hello ann", QString(), QStringLiteral("Voice message")}));

        // Opening the first notice from the list brings the window up on the conversation.
        c.registry->router().back();
        QCOMPARE(c.registry->router().currentLocation(), location::chats);
        // The oldest of three notices is clicked, so its id must still lead to the conversation
        // after newer ones have come. The other window is still active and the router is on the
        // list, so both have to change.
        service.activate(service.notices.first().id);
        QTRY_COMPARE_WITH_TIMEOUT(c.registry->router().currentLocation(),
                                  location::chat(c.people.chatId), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(c.window.isActive(), kWaitMs);
    }

    // Without a notification service the conversation goes on, and the client says so once at
    // most, in its own category.
    void withoutAServiceNothingHappens() {
        QStringList logged;
        // A message handler is a plain function pointer, so the lambda cannot capture; a static
        // variable is reachable without that.
        static QStringList *sink = nullptr;
        sink = &logged;
        QLoggingCategory::setFilterRules(QStringLiteral("olvista.notify=true"));
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &context, const QString &message) {
                if (QLatin1String(context.category) == QLatin1String("olvista.notify"))
                    sink->append(message);
            });
        {
            Conversation c;
            QVERIFY(c.live());
            QVERIFY(c.write(c.people.bob, "one"));
            // Waiting for the first report here means that the later messages are tried after the
            // client has already logged the failure.
            QTRY_VERIFY_WITH_TIMEOUT(!logged.isEmpty(), kWaitMs);
            QVERIFY(c.write(c.people.bob, "two"));
            QVERIFY(c.write(c.people.bob, "three"));
            // One more round trip: the notices of the two before it have been tried meanwhile.
            QVERIFY(c.write(c.people.bob, "four"));
        }
        // Restored after the block, so what the client logs while it is torn down is counted too.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        const QString log = logged.join(QLatin1Char('\n'));
        QVERIFY2(logged.filter(QStringLiteral("unavailable")).size() == 1, qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("one")) && !log.contains(QStringLiteral("two")),
                 qPrintable(log));
    }
};

QTEST_MAIN(MessageNudgeTest)
#include "test_message_nudge.moc"
