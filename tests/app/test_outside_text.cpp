#include "core/json.h"
#include "features/auth/login_view_model.h"
#include "support/app_fixture.h"
#include "support/scripted_http_server.h"

#include <QFontMetricsF>
#include <QTcpServer>
#include <functional>

// Text from the server or another person is drawn as written wherever it appears: a tag in it
// is shown, never followed, and nothing it names is fetched.
namespace {

// Where an image or link in the text would lead: every connection made to it is counted.
struct Watch {
    Watch() { server.listen(QHostAddress::LocalHost); }
    QString url(const char *path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(path);
    }
    int connections() {
        while (auto *socket = server.nextPendingConnection()) {
            socket->deleteLater();
            ++seen;
        }
        return seen;
    }
    QTcpServer server;
    int seen = 0;
};

QString hostile(const Watch &watch) {
    return QStringLiteral(
               R"(<img src="%1"><b>bold</b> <a href="%2">link</a> <font size="7">big</font>)")
        .arg(watch.url("image"), watch.url("link"));
}

QByteArray jsonText(const QString &text) {
    return QByteArray::fromStdString(Json(text.toStdString()).dump());
}

// The whole program against a scripted server, signed in or not.
struct Program : AppFixture {
    Program(const ScriptedHttpServer &server, bool signedIn) : AppFixture(server.url()) {
        if (signedIn) {
            store->setEntry(QStringLiteral("access_token"), QStringLiteral("access-1"));
            store->setEntry(QStringLiteral("refresh_token"), QStringLiteral("refresh-1"));
            store->setEntry(QStringLiteral("user_id"), QStringLiteral("me"));
        }
    }
    LoginViewModel *login() const {
        return qobject_cast<LoginViewModel *>(router().currentViewModel());
    }
};

QQuickItem *inside(QQuickItem *parent, const char *name) {
    return parent ? AppFixture::findIn(parent, QLatin1String(name)) : nullptr;
}

// Drawn as plain text: the label is as wide as its whole text set in its font, tags included.
// Set as markup it would show only "bold link big" and an image.
QString misdrawn(QQuickItem *label) {
    if (!label)
        return QStringLiteral("missing");
    const QString text = label->property("text").toString();
    const qreal drawn = label->implicitWidth() - label->property("leftPadding").toReal() -
                        label->property("rightPadding").toReal();
    const qreal written =
        QFontMetricsF(label->property("font").value<QFont>()).horizontalAdvance(text);
    // Metrics of a whole line and of the layout differ a little; markup would differ by half.
    if (qAbs(drawn - written) <= written * 0.05)
        return {};
    return QStringLiteral("%1 wide, its text as written %2").arg(drawn).arg(written);
}

struct Place {
    bool signedIn;
    // Scripts the server with the outside text before the program starts, since a signed-in
    // start asks for the conversations list at once.
    std::function<void(ScriptedHttpServer &, const QString &outside)> script;
    // Shows where the outside text appears.
    std::function<bool(Program &, const QString &outside)> show;
    // The labels that show it, each with the outside text it should include.
    std::function<QList<std::pair<QQuickItem *, QString>>(Program &, const QString &outside)>
        labels;
};

QList<Place> places() {
    return {
        // 0: a server's refusal of the sign-in code as a notice.
        {false,
         [](ScriptedHttpServer &server, const QString &outside) {
             server.script("POST", "/api/v1/auth/request-code",
                           {{.status = 429, .body = R"({"message":)" + jsonText(outside) + "}"}});
         },
         [](Program &app, const QString &) {
             app.login()->setEmail(QStringLiteral("ann@example.org"));
             app.login()->sendCode();
             return QTest::qWaitFor([&] { return !app.notice().isEmpty(); });
         },
         [](Program &app, const QString &outside) {
             return QList<std::pair<QQuickItem *, QString>>{{app.find("noticeText"), outside}};
         }},
        // 1: the address the code went to, as the server confirmed it.
        {false,
         [](ScriptedHttpServer &server, const QString &) {
             server.script("POST", "/api/v1/auth/request-code",
                           {{.body = R"({"email":"<b>ann</b>@example.org","expires_in":600})"}});
         },
         [](Program &app, const QString &) {
             app.login()->setEmail(QStringLiteral("<b>ann</b>@example.org"));
             app.login()->sendCode();
             return QTest::qWaitFor(
                 [&] { return app.router().currentLocation() == QLatin1String("/login/code"); });
         },
         [](Program &app, const QString &) {
             return QList<std::pair<QQuickItem *, QString>>{
                 {app.find("addressLine"), QStringLiteral("<b>ann</b>@example.org")}};
         }},
        // 2: a group's title and its last message in the list.
        {true,
         [](ScriptedHttpServer &server, const QString &outside) {
             server.script(
                 "GET", "/chats",
                 {{.body = R"([{"id":"g","type":"group","my_role":"member","title":)" +
                           jsonText(outside) + R"(,"last_message":)" + jsonText(outside) + "}]"}});
         },
         [](Program &app, const QString &) {
             return QTest::qWaitFor([&] { return app.find("titleLine") != nullptr; });
         },
         [](Program &app, const QString &outside) {
             return QList<std::pair<QQuickItem *, QString>>{{app.find("titleLine"), outside},
                                                            {app.find("previewLine"), outside}};
         }},
        // 3: the conversation's header.
        {true,
         [](ScriptedHttpServer &server, const QString &outside) {
             server.script("GET", "/chats", {{.body = "[]"}});
             server.script("GET", "/chats/g",
                           {{.body = R"({"id":"g","type":"group","my_role":"member","title":)" +
                                     jsonText(outside) + "}"}});
             server.script("GET", "/chats/g/messages", {{.body = "[]"}});
         },
         [](Program &app, const QString &outside) {
             app.router().push(QStringLiteral("/chat/g"));
             return QTest::qWaitFor([&] {
                 auto *title = app.find("headerTitle");
                 return title && title->property("text") == outside;
             });
         },
         [](Program &app, const QString &outside) {
             return QList<std::pair<QQuickItem *, QString>>{{app.find("headerTitle"), outside}};
         }},
        // 4: the profile's name, username, e-mail and virtual number.
        {true,
         [](ScriptedHttpServer &server, const QString &outside) {
             server.script("GET", "/chats", {{.body = "[]"}});
             server.script(
                 "GET", "/api/v1/users/me",
                 {{.body = R"({"user":{"display_name":)" + jsonText(outside) + R"(,"email":)" +
                           jsonText(outside) + R"(},"usernames":[{"username":)" +
                           jsonText(outside) + R"(,"is_primary":true}]})"}});
             server.script("GET", "/api/v1/billing/status",
                           {{.body = R"({"anon_active":true,"plan":"one_time","anon_phone":)" +
                                     jsonText(outside) + "}"}});
         },
         [](Program &app, const QString &outside) {
             app.router().push(QStringLiteral("/profile"));
             return QTest::qWaitFor([&] {
                 auto *number = app.find("activeNumberText");
                 return number && number->property("text") == outside && app.find("username_0") &&
                        app.find("displayName")->property("text") == outside;
             });
         },
         [](Program &app, const QString &outside) {
             return QList<std::pair<QQuickItem *, QString>>{
                 {app.find("displayName"), outside},
                 {inside(app.find("username_0"), "usernameText"), "@" + outside},
                 {inside(app.find("emailTile"), "value"), outside},
                 {app.find("activeNumberText"), outside}};
         }},
        // 5: a server's message in place of a view that could not load.
        {true,
         [](ScriptedHttpServer &server, const QString &outside) {
             server.script("GET", "/chats", {{.body = "[]"}});
             server.script("GET", "/api/v1/users/me",
                           {{.status = 500, .body = R"({"message":)" + jsonText(outside) + "}"}});
             server.script("GET", "/api/v1/billing/status", {{.status = 500, .body = "{}"}});
         },
         [](Program &app, const QString &) {
             app.router().push(QStringLiteral("/profile"));
             return QTest::qWaitFor([&] {
                 auto *error = app.find("errorMessage");
                 return error && error->isVisible();
             });
         },
         [](Program &app, const QString &outside) {
             return QList<std::pair<QQuickItem *, QString>>{
                 {inside(app.find("errorMessage"), "mainLine"), outside}};
         }},
    };
}

} // namespace

class OutsideTextTest : public QObject {
    Q_OBJECT

private slots:
    void outsideTextIsDrawnAsWritten_data() {
        QTest::addColumn<int>("place");
        QTest::newRow("a refusal's message in a notice") << 0;
        QTest::newRow("the address on the code view") << 1;
        QTest::newRow("a group's title and preview in the list") << 2;
        QTest::newRow("the conversation's title") << 3;
        QTest::newRow("the profile's name, username, e-mail and number") << 4;
        QTest::newRow("a server's message for a view that failed") << 5;
    }
    void outsideTextIsDrawnAsWritten() {
        QFETCH(int, place);
        const Place shown = places().at(place);

        Watch watch;
        QVERIFY(watch.server.isListening());
        const QString outside = hostile(watch);
        ScriptedHttpServer server;
        shown.script(server, outside);
        Program app(server, shown.signedIn);
        QVERIFY(app.start());
        QVERIFY(shown.show(app, outside));
        for (const auto &[label, text] : shown.labels(app, outside)) {
            QVERIFY(label);
            const QString drawn = label->property("text").toString();
            QVERIFY2(drawn.contains(text), qPrintable(label->objectName() + ": " + drawn));
            const QString wrong = misdrawn(label);
            QVERIFY2(wrong.isEmpty(), qPrintable(label->objectName() + ": " + wrong));
        }

        // The same text set as markup does fetch its image: once that fetch has come, none
        // made by the labels above could still be on its way unseen.
        QmlScene markup(*app.app.engine());
        QVERIFY(markup.load(
            "import QtQuick\nText { textFormat: Text.StyledText }",
            {{QStringLiteral("text"), outside},
             {QStringLiteral("parent"), QVariant::fromValue(app.window->contentItem())}}));
        QTRY_VERIFY_WITH_TIMEOUT(watch.connections() > 0, 10000);
        QCOMPARE(watch.connections(), 1);
    }
};

QTEST_MAIN(OutsideTextTest)
#include "test_outside_text.moc"
