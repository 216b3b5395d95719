/*
 * Checks the requests that ApiClient's operations put on the wire and the JSON they hand back,
 * against a scripted HTTP server. A table row carries a Call, a function that starts one operation
 * on the client it is given, so one test body can drive many operations. A test scripts the
 * server's answers first, awaits the call, then compares what the server recorded: method, target,
 * body and headers. Further tests cover refused chat ids, file uploads and the repeat of a request
 * after a token refresh.
 */
#include "http_fixture.h"
#include "support/await.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

namespace {

using Call = std::function<QCoro::Task<Json>(ApiClient &)>;

// markChatRead yields nothing; null stands for that.
QCoro::Task<Json> markRead(ApiClient &api, QString chatId) {
    // An exception from the call passes through this coroutine into the task it returns, so
    // callers see the same failure as with a direct call.
    co_await api.markChatRead(std::move(chatId));
    co_return Json();
}

// Takes everything after the marker up to the end of the header, so the boundary must be the last
// parameter; quotes are dropped. A type ending in boundary="ab" gives ab, and one without a
// boundary, such as JSON, gives an empty array.
QByteArray boundaryOf(const ScriptedHttpServer::Request &request) {
    const auto type = request.header("content-type");
    const QByteArray marker = "boundary=";
    const auto at = type.indexOf(marker);
    return at < 0 ? QByteArray() : type.mid(at + marker.size()).replace('"', "");
}

// The one part of a multipart form: its head lines and its bytes.
std::pair<QByteArray, QByteArray> onlyPart(const ScriptedHttpServer::Request &request) {
    const auto delimiter = "--" + boundaryOf(request);
    const auto start = request.body.indexOf(delimiter + "\r\n");
    const auto end = request.body.indexOf("\r\n" + delimiter + "--");
    // One part means exactly two delimiters, the opening one at byte 0 and the closing one; a
    // second part would add a third. Anything else yields an empty pair, which fails the caller's
    // comparisons.
    if (start != 0 || end < 0 || request.body.count(delimiter) != 2)
        return {};
    // Skips the opening delimiter and its line break. With a 10-byte delimiter and the closing
    // line break at 50, the part starts at 12 and is 38 bytes long, so neither line break belongs
    // to it.
    const auto part = request.body.mid(delimiter.size() + 2, end - delimiter.size() - 2);
    const auto headEnd = part.indexOf("\r\n\r\n");
    // The first blank line ends the head, so blank lines inside the file's bytes stay content. The
    // 4 is the length of the two line breaks.
    return {part.left(headEnd), part.mid(headEnd + 4)};
}

} // namespace

// Lets a Call be stored in a data column and fetched again. The macro specializes a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class TestApiClient : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test; the "file" row of the repeat test uploads what
    // it leaves in m_dir.
    void initTestCase() {
        QFile file(m_dir.filePath(QStringLiteral("ov_voice_1.m4a")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("voice bytes") > 0);
    }

    void operationsSendTheirRequestAndDefaultEmptyAnswers_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("emptyAnswer");

        // A streamed value must have its column's exact type: the Call parameter turns the lambdas
        // into std::function, and the char pointers become QByteArray here.
        const auto row = [](const char *name, Call call, const char *method, const char *target,
                            const char *body, const char *emptyAnswer) {
            QTest::newRow(name) << call << QByteArray(method) << QByteArray(target)
                                << QByteArray(body) << QByteArray(emptyAnswer);
        };
        const auto text = [](const char *value) { return QString::fromUtf8(value); };

        row(
            "requestCode",
            [=](ApiClient &api) { return api.requestCode(text("ann@example.org"), "register"); },
            "POST", "/api/v1/auth/request-code",
            "{\"email\":\"ann@example.org\",\"mode\":\"register\"}", "{}");
        row(
            "verifyCode",
            [=](ApiClient &api) { return api.verifyCode(text("ann@example.org"), "123456"); },
            "POST", "/api/v1/auth/verify-code",
            "{\"email\":\"ann@example.org\",\"code\":\"123456\"}", "{}");
        row(
            "me", [](ApiClient &api) { return api.me(); }, "GET", "/api/v1/users/me", "", "{}");
        // An empty name is sent as an empty string, unlike the empty title of createChat, which is
        // left out of the body.
        row(
            "updateProfile keeps an empty name",
            [=](ApiClient &api) { return api.updateProfile(QString(), text("ann")); }, "PATCH",
            "/api/v1/users/me", "{\"display_name\":\"\",\"username\":\"ann\"}", "{}");
        row(
            "addUsername", [=](ApiClient &api) { return api.addUsername(text("ann_2")); }, "POST",
            "/api/v1/users/usernames", "{\"username\":\"ann_2\"}", "{}");
        // A raw & or # would cut the value short and a raw + could be read as a space, so all
        // three are escaped; é becomes its two UTF-8 bytes, C3 A9.
        row(
            "searchUser encodes the query value",
            [=](ApiClient &api) { return api.searchUser(text("a b+c&d=é#")); }, "GET",
            "/api/v1/users/search?q=a%20b%2Bc%26d%3D%C3%A9%23", "", "{}");
        row(
            "listChats", [](ApiClient &api) { return api.listChats(); }, "GET", "/chats", "", "[]");
        // The slash must become %2F, or the id would turn into two path segments. The id's own
        // percent sign becomes %25, so it is not taken for an escape.
        row(
            "getChat keeps the id one segment",
            [=](ApiClient &api) { return api.getChat(text("a/b?c#d%e")); }, "GET",
            "/chats/a%2Fb%3Fc%23d%25e", "", "{}");
        row(
            "createChat without a title",
            [=](ApiClient &api) {
                return api.createChat({text("u1"), text("u2")}, ChatKind::Group, QString());
            },
            "POST", "/chats", "{\"type\":\"group\",\"member_ids\":[\"u1\",\"u2\"]}", "{}");
        row(
            "createChat without members",
            [=](ApiClient &api) { return api.createChat({}, ChatKind::Channel, text("News")); },
            "POST", "/chats", "{\"type\":\"channel\",\"member_ids\":[],\"title\":\"News\"}", "{}");
        row(
            "listMessages without a cursor",
            [=](ApiClient &api) { return api.listMessages(text("c1")); }, "GET",
            "/chats/c1/messages?limit=50", "", "[]");
        // An empty cursor must give the same target as no cursor at all, not an empty before
        // parameter.
        row(
            "listMessages with an empty cursor",
            [=](ApiClient &api) { return api.listMessages(text("c1"), QString()); }, "GET",
            "/chats/c1/messages?limit=50", "", "[]");
        row(
            "listMessages with a cursor",
            [=](ApiClient &api) {
                return api.listMessages(text("c 1"), text("2024-05-01T10:00:00+02:00"));
            },
            "GET", "/chats/c%201/messages?before=2024-05-01T10%3A00%3A00%2B02%3A00&limit=50", "",
            "[]");
        row(
            "sendMessage",
            [=](ApiClient &api) { return api.sendMessage(text("c1"), text("say \"hi\"")); }, "POST",
            "/chats/c1/messages", "{\"content\":\"say \\\"hi\\\"\"}", "{}");
        row(
            "sendVoiceMessage",
            [=](ApiClient &api) {
                return api.sendVoiceMessage(text("c1"), 4200, text("/media/v.m4a"));
            },
            "POST", "/chats/c1/messages",
            "{\"content\":\"\",\"type\":\"voice\",\"media_url\":\"/media/"
            "v.m4a\",\"media_duration\":4200}",
            "{}");
        // The null in the last column comes from markRead, not from the server's answer.
        row(
            "markChatRead", [=](ApiClient &api) { return markRead(api, text("c1")); }, "PUT",
            "/chats/c1/read", "", "null");
        row(
            "billingStatus", [](ApiClient &api) { return api.billingStatus(); }, "GET",
            "/api/v1/billing/status", "", "{}");
        row(
            "createPayment", [=](ApiClient &api) { return api.createPayment(text("monthly")); },
            "POST", "/api/v1/billing/payment", "{\"plan\":\"monthly\"}", "{}");
    }
    void operationsSendTheirRequestAndDefaultEmptyAnswers() {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, emptyAnswer);
        HttpFixture fixture;
        // The server is scripted by path alone, so /chats/c1/messages?limit=50 is registered as
        // /chats/c1/messages. The empty body makes the operation fall back to its default answer.
        fixture.server.script(method, target.split('?').first(), {jsonAnswer(200, "")});

        const auto answer = await(call(fixture.api));

        // Has to come before first(), which needs a non-empty list; a failed QCOMPARE leaves the
        // test here.
        QCOMPARE(fixture.server.received().size(), 1);
        const auto request = fixture.server.received().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.body, body);
        // A request without a body must not announce a content type either.
        QCOMPARE(request.header("content-type"),
                 body.isEmpty() ? QByteArray() : QByteArray("application/json"));
        QCOMPARE(dumped(answer), emptyAnswer);
    }

    void answersArePassedOnAsDecoded() {
        HttpFixture fixture;
        const QByteArray chats = "[{\"id\":\"c1\",\"type\":\"group\",\"title\":\"T\"}]";
        fixture.server.script("GET", "/chats", {jsonAnswer(200, chats)});
        fixture.server.script("GET", "/api/v1/users/me", {jsonAnswer(200, "{\"user\":{}}")});

        QCOMPARE(dumped(await(fixture.api.listChats())), chats);
        QCOMPARE(dumped(await(fixture.api.me())), QByteArray("{\"user\":{}}"));
    }

    void unusableChatIdsSendNothing_data() {
        QTest::addColumn<QString>("chatId");
        // Each of these would change the path instead of naming a chat: resolving the dots turns
        // /chats/../messages into /messages, and an empty id leaves a segment with nothing in it.
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }
    void unusableChatIdsSendNothing() {
        QFETCH(QString, chatId);
        HttpFixture fixture;

        // QCoro tasks start running when they are created and keep an exception until they are
        // awaited, so all three can be collected first and checked in one loop.
        std::vector<QCoro::Task<Json>> tasks;
        tasks.push_back(fixture.api.getChat(chatId));
        tasks.push_back(fixture.api.listMessages(chatId));
        tasks.push_back(markRead(fixture.api, chatId));
        for (auto &task : tasks) {
            try {
                (void)await(std::move(task));
                QFAIL("an unusable chat id was accepted");
            } catch (const RequestError &error) {
                QCOMPARE(toString(error.kind), toString(RequestErrorKind::other));
            }
        }
        // Keeps the event loop running, so that a request sent by mistake has time to reach the
        // server before the count.
        QTest::qWait(20);
        QVERIFY(fixture.server.received().isEmpty());
    }

    void uploadSendsOneFilePart_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("partType");
        // A plain literal is stored in a row as QString, which suits fileName; partType has to be
        // spelled out as QByteArray.
        QTest::newRow("voice note") << "ov_voice_1714550400000.m4a" << QByteArray("audio/mp4");
        QTest::newRow("unknown extension")
            << "notes.zzqx" << QByteArray("application/octet-stream");
        QTest::newRow("no extension") << "recording" << QByteArray("application/octet-stream");
    }
    void uploadSendsOneFilePart() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, partType);
        QTemporaryDir dir;
        // The explicit length is needed because the data starts with a zero byte, where a C string
        // would end. The line break followed by two dashes looks like the start of a delimiter and
        // must still arrive as content.
        const QByteArray bytes("\x00\x01voice\r\n--bytes", 15);
        QFile file(dir.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Flushes the bytes to disk before the client opens the file by name.
        file.close();
        HttpFixture fixture;
        fixture.server.script("POST", "/api/v1/media", {jsonAnswer(200, "{\"url\":\"/m/1\"}")});

        const auto answer = await(fixture.api.uploadMedia(file.fileName()));

        QCOMPARE(dumped(answer), QByteArray("{\"url\":\"/m/1\"}"));
        const auto request = fixture.server.received().first();
        QVERIFY(request.header("content-type").startsWith("multipart/form-data; boundary="));
        const auto [head, content] = onlyPart(request);
        QCOMPARE(content, bytes);
        QVERIFY(head.contains("Content-Disposition: form-data; name=\"file\"; filename=\"" +
                              fileName.toUtf8() + "\""));
        QVERIFY(head.contains("Content-Type: " + partType));
    }

    void uploadOfAMissingFileSendsNothing() {
        HttpFixture fixture;
        QTemporaryDir dir;

        try {
            (void)await(fixture.api.uploadMedia(dir.filePath(QStringLiteral("gone.m4a"))));
            QFAIL("a missing file was uploaded");
        } catch (const RequestError &error) {
            QCOMPARE(toString(error.kind), toString(RequestErrorKind::other));
        }
        QVERIFY(fixture.server.received().isEmpty());
    }

    // One row for each way a request carries its data: in the query, as JSON, and as a form built
    // from a file.
    void repeatAfterRefreshSendsTheSameRequest_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("query") << Call([](ApiClient &api) {
            return api.listMessages(QStringLiteral("c1"), QStringLiteral("2024-05-01"));
        }) << QByteArray("GET") << QByteArray("/chats/c1/messages");
        QTest::newRow("JSON body") << Call([](ApiClient &api) {
            return api.sendVoiceMessage(QStringLiteral("c1"), 900, QStringLiteral("/m/1"));
        }) << QByteArray("POST") << QByteArray("/chats/c1/messages");
        QTest::newRow("file") << Call([this](ApiClient &api) {
            return api.uploadMedia(m_dir.filePath(QStringLiteral("ov_voice_1.m4a")));
        }) << QByteArray("POST")
                              << QByteArray("/api/v1/media");
    }
    void repeatAfterRefreshSendsTheSameRequest() {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        HttpFixture fixture;
        fixture.signIn();
        // The first attempt is refused and the second accepted, which forces one refresh in
        // between.
        fixture.server.script(method, path,
                              {jsonAnswer(401, "{\"message\":\"expired\"}"), jsonAnswer(200, "")});
        fixture.server.script(
            "POST", "/api/v1/auth/refresh",
            {jsonAnswer(200, "{\"access_token\":\"access-2\",\"refresh_token\":\"refresh-2\"}")});

        (void)await(call(fixture.api));

        const auto attempts = fixture.server.received(method, path);
        QCOMPARE(attempts.size(), 2);
        QCOMPARE(attempts[1].target, attempts[0].target);
        QCOMPARE(attempts[1].header("authorization"), QByteArray("Bearer access-2"));
        // A form is built afresh for the repeat, so only its boundary may differ.
        auto first = attempts[0].body;
        auto second = attempts[1].body;
        if (!boundaryOf(attempts[0]).isEmpty()) {
            first.replace(boundaryOf(attempts[0]), "BOUNDARY");
            second.replace(boundaryOf(attempts[1]), "BOUNDARY");
        }
        // Two empty bodies would compare equal and prove nothing, so an empty one is allowed for
        // the GET row alone.
        QVERIFY(!first.isEmpty() || method == "GET");
        QCOMPARE(second, first);
    }

private:
    // Lives as long as the test object, since the "file" row reads from it long after initTestCase
    // has returned; the directory is removed with it.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
