/*
 * Exercises a running server over HTTP: storing and fetching media, voice messages that point at
 * an upload, and the two ways a payment completes. Each test builds its own TestServer, with
 * options where the case needs them, so nothing has to be undone between tests. An upload answers
 * with a path on the server, and the later download or voice message uses that path. Payments are
 * judged by reading the billing status before and after.
 */
#include "test_server.h"

#include <QRegularExpression>
#include <QTest>

using namespace olvista::test;

class TstServerMediaBilling : public QObject {
    Q_OBJECT

private slots:
    void uploadThenDownloadSameBytes();
    void voiceMessageRefersToUpload();
    void uploadRefusals();
    void downloadRefusals_data();
    void downloadRefusals();
    void instantPayment();
    void linkPaymentCompletesOnTheServersPage();
};

namespace {

// 7 and 256 share no factor, so the values i * 7 % 256 run through all 256 byte values before
// repeating: 0, 7, 14, and at i = 37 259 % 256 = 3. Zero bytes and line ends are therefore in the
// data, and a transfer that treats it as text would change it. At 70000 bytes it is also longer
// than 65536.
QByteArray sampleBytes() {
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 7 % 256));
    return bytes;
}

} // namespace

void TstServerMediaBilling::uploadThenDownloadSameBytes() {
    TestServer server;
    QVERIFY(server.started());
    const Session ann = server.signIn("ann@example.com");
    const QByteArray bytes = sampleBytes();

    // Of the client's file name only the ".m4a" ending may come back in the url, and the content
    // type of the download is expected to match that ending.
    const HttpReply uploaded = server.upload(bytes, "ov_voice_1700000000000.m4a", ann.access);
    QCOMPARE(uploaded.status, 201);
    const QString url = text(uploaded.json["url"]);
    // The stored name is the server's own, never the client's.
    QVERIFY2(QRegularExpression("^/media/[0-9a-f]{32}\\.m4a$").match(url).hasMatch(),
             qPrintable(url));

    // No token is passed here, so the url alone must be enough to fetch the file.
    const HttpReply downloaded = server.get(url);
    QCOMPARE(downloaded.status, 200);
    QCOMPARE(downloaded.contentType, QByteArray("audio/mp4"));
    QCOMPARE(downloaded.body, bytes);

    // A name with folder steps and an unlisted ending is still accepted, but neither may show in
    // the url. The download is declared as plain bytes, not as text/html, so a browser has no
    // cause to show an uploaded page as one.
    const HttpReply unknownType = server.upload("plain", "../../notes.html", ann.access);
    QCOMPARE(unknownType.status, 201);
    const QString plain = text(unknownType.json["url"]);
    QVERIFY(!plain.contains("notes") && !plain.contains(".."));
    QCOMPARE(server.get(plain).contentType, QByteArray("application/octet-stream"));
}

void TstServerMediaBilling::voiceMessageRefersToUpload() {
    TestServer server;
    QVERIFY(server.started());
    const Session ann = server.signIn("ann@example.com");
    // A group needs no member list; its creator alone can post to it.
    const QString chat = text(server.post("/chats", {{"type", "group"}}, ann.access).json["id"]);
    const QString url = text(server.upload(sampleBytes(), "a.m4a", ann.access).json["url"]);

    // The upload may be named by its bare path or with the server's origin in front. Both forms
    // must come back as the bare path, since both answers are compared with url.
    for (const QString &reference : {url, server.origin() + url}) {
        const HttpReply sent = server.post("/chats/" + chat + "/messages",
                                           {{"content", ""},
                                            {"type", "voice"},
                                            {"media_url", reference.toStdString()},
                                            {"media_duration", 1500}},
                                           ann.access);
        QCOMPARE(sent.status, 201);
        QCOMPARE(text(sent.json["type"]), QStringLiteral("voice"));
        QCOMPARE(text(sent.json["media_url"]), url);
        // Comparing the JSON text checks the type too: a duration returned as a string would carry
        // quotes.
        QCOMPARE(dumped(sent.json["media_duration"]), "1500");
    }
    const Json list = server.get("/chats", ann.access).json;
    // The message has empty content, so the chat list has to put a fixed text in its place.
    QCOMPARE(text(list[0]["last_message"]), QStringLiteral("Voice message"));
}

void TstServerMediaBilling::uploadRefusals() {
    TestServer server({"--upload-limit", "1024"});
    QVERIFY(server.started());
    const Session ann = server.signIn("ann@example.com");

    // The limit is inclusive and counts the file, not the multipart wrapping around it: 1025 bytes
    // are refused, while 1024 pass although the whole request is longer than that.
    const HttpReply tooLarge = server.upload(QByteArray(1025, 'x'), "big.m4a", ann.access);
    QCOMPARE(tooLarge.status, 413);
    QVERIFY(tooLarge.isErrorBody());
    QCOMPARE(server.upload(QByteArray(1024, 'x'), "fits.m4a", ann.access).status, 201);

    // 4 MiB is 4096 times the limit. Even then the client must receive a complete 413 answer with
    // an error body, not a broken connection.
    const HttpReply farTooLarge =
        server.upload(QByteArray(4 * 1024 * 1024, 'x'), "huge.m4a", ann.access);
    QCOMPARE(farTooLarge.status, 413);
    QVERIFY(farTooLarge.isErrorBody());

    // From here on the size is fine and the form of the request is wrong: first a body that is not
    // multipart, then one whose boundary is opened but never closed.
    const HttpReply notMultipart = server.request("POST", "/api/v1/media", "just bytes", ann.access,
                                                  "application/octet-stream");
    QCOMPARE(notMultipart.status, 400);
    QVERIFY(notMultipart.isErrorBody());
    const HttpReply broken = server.request("POST", "/api/v1/media", "--b\r\nno end", ann.access,
                                            "multipart/form-data; boundary=b");
    QCOMPARE(broken.status, 400);
    QVERIFY(broken.isErrorBody());
    // This body is well-formed multipart, but its only part is named "photo". The 400 shows that
    // the server looks for its own field name and does not take whichever file comes first.
    const QByteArray otherPart = "--b\r\nContent-Disposition: form-data; name=\"photo\"; "
                                 "filename=\"a.png\"\r\n\r\nxyz\r\n--b--\r\n";
    QCOMPARE(server
                 .request("POST", "/api/v1/media", otherPart, ann.access,
                          "multipart/form-data; boundary=b")
                 .status,
             400);
    QCOMPARE(server.upload("x", "a.m4a", QString()).status, 401);
    // Asked last, so that it covers the oversized and the broken bodies above.
    QVERIFY(server.running());
}

// Every row expects the same 404, so a path that tries to leave the media folder is answered just
// like a file that does not exist. The "unknown name" row has the form of a stored name, 32 hex
// digits and an ending, but nothing was uploaded to this server.
void TstServerMediaBilling::downloadRefusals_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("parent folder, encoded") << QStringLiteral("/media/..%2F..%2Fetc%2Fpasswd");
    QTest::newRow("parent folder") << QStringLiteral("/media/../server.sqlite");
    QTest::newRow("unknown name") << QStringLiteral("/media/0123456789abcdef0123456789abcdef.m4a");
    QTest::newRow("not a stored name") << QStringLiteral("/media/olvista.sqlite");
    QTest::newRow("nothing") << QStringLiteral("/media/");
}

void TstServerMediaBilling::downloadRefusals() {
    QFETCH(QString, path);
    TestServer server;
    QVERIFY(server.started());
    const HttpReply reply = server.get(path);
    QCOMPARE(reply.status, 404);
    QVERIFY(reply.isErrorBody());
}

// Without the --payments option a payment is confirmed in the same answer that creates it. The
// steps depend on their order: the status must be inactive first, and the 409 needs the monthly
// plan to be active already.
void TstServerMediaBilling::instantPayment() {
    TestServer server;
    QVERIFY(server.started());
    const Session ann = server.signIn("ann@example.com");
    const HttpReply before = server.get("/api/v1/billing/status", ann.access);
    QCOMPARE(before.status, 200);
    QCOMPARE(dumped(before.json["anon_active"]), "false");

    // An unknown plan is refused and must leave nothing behind, or the monthly payment that
    // follows could not succeed.
    QCOMPARE(server.post("/api/v1/billing/payment", {{"plan", "yearly"}}, ann.access).status, 400);
    const HttpReply paid =
        server.post("/api/v1/billing/payment", {{"plan", "monthly"}}, ann.access);
    QCOMPARE(paid.status, 201);
    QCOMPARE(dumped(paid.json["auto_confirmed"]), "true");
    QCOMPARE(text(paid.json["payment"]["status"]), QStringLiteral("succeeded"));

    const HttpReply after = server.get("/api/v1/billing/status", ann.access);
    QCOMPARE(dumped(after.json["anon_active"]), "true");
    QCOMPARE(text(after.json["plan"]), QStringLiteral("monthly"));
    const QString number = text(after.json["anon_phone"]);
    // A virtual number is "+1111" and seven digits, as in +11112345678.
    QVERIFY2(QRegularExpression("^\\+1111\\d{7}$").match(number).hasMatch(), qPrintable(number));
    QCOMPARE(text(server.get("/api/v1/users/me", ann.access).json["user"]["anon_phone"]), number);
    // A different plan is refused as well while one is active.
    QCOMPARE(server.post("/api/v1/billing/payment", {{"plan", "one_time"}}, ann.access).status,
             409);

    // The virtual number finds its owner.
    const Session bob = server.signIn("bob@example.com");
    // The number starts with "+", which a query string may read as a blank; percent-encoding sends
    // it as %2B.
    const HttpReply found =
        server.get("/api/v1/users/search?q=" + QUrl::toPercentEncoding(number), bob.access);
    QCOMPARE(found.status, 200);
    QCOMPARE(text(found.json["id"]), ann.userId);
    // Another user finds the account by its number but must not learn the email behind it.
    QVERIFY(!found.json.contains("email"));
}

// In link mode the payment stays pending until the page behind the link is confirmed. The test
// follows a browser's path: take the link, open the page, check that opening it changed nothing,
// then post the confirmation and read the status again.
void TstServerMediaBilling::linkPaymentCompletesOnTheServersPage() {
    TestServer server({"--payments", "link"});
    QVERIFY(server.started());
    const Session ann = server.signIn("ann@example.com");
    const HttpReply started =
        server.post("/api/v1/billing/payment", {{"plan", "one_time"}}, ann.access);
    QCOMPARE(started.status, 201);
    QCOMPARE(dumped(started.json["auto_confirmed"]), "false");
    QCOMPARE(text(started.json["payment"]["status"]), QStringLiteral("pending"));
    const QString link = text(started.json["payment_url"]);
    QVERIFY2(link.startsWith(server.origin() + "/pay/"), qPrintable(link));
    // The link is absolute while the request helpers take a path, so the origin is cut off the
    // front.
    const QString path = link.mid(server.origin().size());

    const HttpReply page = server.get(path);
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    QVERIFY(page.body.contains("action=\"" + path.toUtf8() + "/confirm\""));
    // Loading the page must not confirm the payment, otherwise a mere preview of the link would
    // complete it.
    QCOMPARE(dumped(server.get("/api/v1/billing/status", ann.access).json["anon_active"]), "false");

    // Sent without ann's token, as the page's form would send it; the path alone tells the server
    // which payment is meant.
    QCOMPARE(server.request("POST", path + "/confirm", {}).status, 200);
    const HttpReply status = server.get("/api/v1/billing/status", ann.access);
    QCOMPARE(dumped(status.json["anon_active"]), "true");
    QCOMPARE(text(status.json["plan"]), QStringLiteral("one_time"));
    QCOMPARE(server.get("/pay/0123456789abcdef0123456789abcdef").status, 404);
}

QTEST_GUILESS_MAIN(TstServerMediaBilling)
#include "tst_server_media_billing.moc"
