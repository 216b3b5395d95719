/*
 * Tests chats, messages, roles and read marks over HTTP as seen by different users. Before each
 * test, and before each row of a table, init() starts a new server and signs in Ann, Bob and Cat;
 * cleanup() ends that server. Ann creates the chats unless a test says otherwise, Bob is usually
 * her fellow member, and Cat is the outsider or plain reader. Tests go through createChat() and
 * send() where they can, and call the server directly when they need the full reply or a malformed
 * body.
 */
#include "test_server.h"

#include <QSet>
#include <QTest>

using namespace olvista::test;

class TstServerChats : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void directChatIsOnePerPair();
    void groupAndChannelListFields();
    void listFollowsTheOrderOfEventsWithinOneMillisecond();
    void createRefusals_data();
    void createRefusals();
    void outsidersSeeNothing();
    void channelPostingNeedsOwnerOrAdmin();
    void pagingWithBeforeAndLimit();
    void readFlagFollowsOtherMembers();
    void editAndDeleteBySenderOnly();
    void sendRefusals_data();
    void sendRefusals();

private:
    QString createChat(const Session &who, const Json &body);
    HttpReply send(const Session &who, const QString &chatId, const Json &body);

    // Held by pointer because a TestServer cannot be copied or assigned, while each test needs a
    // new one.
    std::unique_ptr<TestServer> m_server;
    Session m_ann;
    Session m_bob;
    Session m_cat;
};

// When a check in here fails, Qt Test skips the test function, so the tests can rely on three
// usable sessions.
void TstServerChats::init() {
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->started());
    m_ann = m_server->signIn("ann@example.com", "ann_a");
    m_bob = m_server->signIn("bob@example.com", "bob_b");
    m_cat = m_server->signIn("cat@example.com", "cat_c");
    QVERIFY(!m_ann.access.isEmpty() && !m_bob.access.isEmpty() && !m_cat.access.isEmpty());
}

void TstServerChats::cleanup() {
    m_server.reset();
}

// The status is not checked: an error object without an "id" gives an empty string. Tests that
// care about the status post to the server themselves.
QString TstServerChats::createChat(const Session &who, const Json &body) {
    return text(m_server->post("/chats", body, who.access).json["id"]);
}

HttpReply TstServerChats::send(const Session &who, const QString &chatId, const Json &body) {
    return m_server->post("/chats/" + chatId + "/messages", body, who.access);
}

void TstServerChats::directChatIsOnePerPair() {
    const Json withBob{{"type", "direct"}, {"member_ids", {m_bob.userId.toStdString()}}};
    const HttpReply created = m_server->post("/chats", withBob, m_ann.access);
    QCOMPARE(created.status, 201);
    const QString id = text(created.json["id"]);
    QVERIFY(!id.isEmpty());
    // The name depends on who asks: Ann sees Bob's name, and further down Bob sees Ann's for the
    // same chat.
    QCOMPARE(text(created.json["participant_name"]), QStringLiteral("BOB_B"));

    // Asking again for the same pair returns the existing chat. The status tells the cases apart:
    // 201 for the new chat, 200 when Bob asks for the one that is already there.
    QCOMPARE(createChat(m_ann, withBob), id);
    const Json withAnn{{"type", "direct"}, {"member_ids", {m_ann.userId.toStdString()}}};
    const HttpReply fromBob = m_server->post("/chats", withAnn, m_bob.access);
    QCOMPARE(fromBob.status, 200);
    QCOMPARE(text(fromBob.json["id"]), id);
    QCOMPARE(text(fromBob.json["participant_name"]), QStringLiteral("ANN_A"));
    QCOMPARE(m_server->get("/chats", m_ann.access).json.size(), size_t(1));
}

void TstServerChats::groupAndChannelListFields() {
    const QString group = createChat(
        m_ann,
        {{"type", "group"}, {"member_ids", {m_bob.userId.toStdString()}}, {"title", "Weekend"}});
    const QString channel = createChat(
        m_ann,
        {{"type", "channel"}, {"member_ids", {m_bob.userId.toStdString()}}, {"title", "News"}});
    // The channel was created after the group, so without this message it would be the newer of
    // the two. The group can lead the list only because messages count as activity.
    QCOMPARE(send(m_ann, group, {{"content", "see you"}}).status, 201);

    const HttpReply list = m_server->get("/chats", m_bob.access);
    QCOMPARE(list.status, 200);
    QVERIFY(list.json.is_array());
    QCOMPARE(list.json.size(), size_t(2));
    // The chat with the latest message comes first.
    const Json first = list.json[0];
    QCOMPARE(text(first["id"]), group);
    QCOMPARE(text(first["type"]), QStringLiteral("group"));
    QCOMPARE(text(first["title"]), QStringLiteral("Weekend"));
    QCOMPARE(text(first["last_message"]), QStringLiteral("see you"));
    QCOMPARE(text(first["my_role"]), QStringLiteral("member"));
    QCOMPARE(text(list.json[1]["id"]), channel);
    QCOMPARE(text(list.json[1]["type"]), QStringLiteral("channel"));
    // An empty string and null both pass, since text() gives "" for anything that is not a string.
    QCOMPARE(text(list.json[1]["last_message"]), QString());

    const HttpReply mine = m_server->get("/chats/" + channel, m_ann.access);
    QCOMPARE(mine.status, 200);
    QCOMPARE(text(mine.json["my_role"]), QStringLiteral("owner"));
    QCOMPARE(text(mine.json["title"]), QStringLiteral("News"));
}

// Chats created and posted to in quick succession share milliseconds; the list still shows the
// latest activity first.
void TstServerChats::listFollowsTheOrderOfEventsWithinOneMillisecond() {
    QStringList created;
    for (int i = 0; i < 12; ++i) {
        // Prepending keeps the expected list newest first, so after the loop it runs from g11 down
        // to g0.
        created.prepend(createChat(m_ann, {{"type", "group"},
                                           {"member_ids", {m_bob.userId.toStdString()}},
                                           {"title", "g" + std::to_string(i)}}));
    }
    // The last entry is g0, the oldest chat. Its message must lift it to the top, and the move
    // below makes the same change to the expected list: g0, g11, g10 and so on down to g1.
    QCOMPARE(send(m_ann, created.last(), {{"content", "first one again"}}).status, 201);
    created.move(created.size() - 1, 0);

    const HttpReply list = m_server->get("/chats", m_bob.access);
    QCOMPARE(list.status, 200);
    QStringList listed;
    for (const Json &chat : list.json)
        listed.append(text(chat["id"]));
    QCOMPARE(listed, created);
}

void TstServerChats::createRefusals_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("unknown type") << QByteArray(R"({"type":"room","member_ids":[]})");
    QTest::newRow("type missing") << QByteArray(R"({"member_ids":[]})");
    QTest::newRow("members not an array") << QByteArray(R"({"type":"group","member_ids":"x"})");
    QTest::newRow("member id a number") << QByteArray(R"({"type":"group","member_ids":[7]})");
    QTest::newRow("unknown member") << QByteArray(R"({"type":"group","member_ids":["nobody"]})");
    // A title made of spaces counts as no title, which a channel may not have. A group may go
    // without one, as other tests here do.
    QTest::newRow("channel without title")
        << QByteArray(R"({"type":"channel","member_ids":[],"title":"   "})");
    QTest::newRow("direct without a partner") << QByteArray(R"({"type":"direct","member_ids":[]})");
    QTest::newRow("title a number") << QByteArray(R"({"type":"group","title":5})");
}

void TstServerChats::createRefusals() {
    QFETCH(QByteArray, body);
    // The bytes are sent as they stand in the table, so each row controls the exact JSON.
    const HttpReply reply = m_server->request("POST", "/chats", body, m_ann.access);
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.isErrorBody());
    // Ann has no chats on the new server, so zero shows that the refused request left none behind.
    QCOMPARE(m_server->get("/chats", m_ann.access).json.size(), size_t(0));
}

void TstServerChats::outsidersSeeNothing() {
    const QString chat = createChat(
        m_ann,
        {{"type", "group"}, {"member_ids", {m_bob.userId.toStdString()}}, {"title", "Private"}});
    QCOMPARE(send(m_ann, chat, {{"content", "secret"}}).status, 201);
    const QString messages = "/chats/" + chat + "/messages";

    // Cat is not a member and gets 404 for reading, posting and marking as read. A member who
    // merely lacks the right gets 403 instead, as the channel test shows.
    const QList<HttpReply> refused{
        m_server->get("/chats/" + chat, m_cat.access),
        m_server->get(messages, m_cat.access),
        send(m_cat, chat, {{"content", "let me in"}}),
        m_server->request("PUT", "/chats/" + chat + "/read", {}, m_cat.access),
    };
    for (const HttpReply &reply : refused) {
        QCOMPARE(reply.status, 404);
        QVERIFY(reply.isErrorBody());
        QVERIFY(!reply.body.contains("secret"));
    }
    QCOMPARE(m_server->get("/chats", m_cat.access).json.size(), size_t(0));
    // Bob still finds exactly one message, so Cat's refused post was not stored.
    QCOMPARE(m_server->get(messages, m_bob.access).json.size(), size_t(1));
}

void TstServerChats::channelPostingNeedsOwnerOrAdmin() {
    const QString channel =
        createChat(m_ann, {{"type", "channel"},
                           {"member_ids", {m_bob.userId.toStdString(), m_cat.userId.toStdString()}},
                           {"title", "News"}});
    // Bob is a plain member at this point. He may read the channel but not post until Ann raises
    // his role below.
    const HttpReply refused = send(m_bob, channel, {{"content", "hello"}});
    QCOMPARE(refused.status, 403);
    QVERIFY(refused.isErrorBody());
    QCOMPARE(send(m_ann, channel, {{"content", "first post"}}).status, 201);

    const QString bobRole = "/chats/" + channel + "/members/" + m_bob.userId;
    // Cat, a plain member, may not hand out roles; the same request succeeds when the owner sends
    // it.
    QCOMPARE(m_server->patch(bobRole, {{"role", "admin"}}, m_cat.access).status, 403);
    QCOMPARE(m_server->patch(bobRole, {{"role", "admin"}}, m_ann.access).status, 200);
    // The new role takes effect with the session Bob already has, without another login. Cat's
    // refusal right after shows that the change applies to Bob alone.
    QCOMPARE(send(m_bob, channel, {{"content", "admin post"}}).status, 201);
    QCOMPARE(send(m_cat, channel, {{"content", "reader post"}}).status, 403);
    QCOMPARE(text(m_server->get("/chats/" + channel, m_bob.access).json["my_role"]),
             QStringLiteral("admin"));
}

void TstServerChats::pagingWithBeforeAndLimit() {
    const QString chat =
        createChat(m_ann, {{"type", "group"}, {"member_ids", {m_bob.userId.toStdString()}}});
    // With 50 messages a page, 120 give pages of 50, 50 and 20, then an empty page that ends the
    // loop.
    const int total = 120;
    for (int i = 0; i < total; ++i)
        QCOMPARE(send(i % 2 ? m_bob : m_ann, chat, {{"content", std::to_string(i)}}).status, 201);

    // Follow the pages as a client does: each asks for what came before the oldest so far.
    QStringList contents;
    QSet<QString> ids;
    QString before;
    QList<size_t> pageSizes;
    // Four requests are enough, so the limit of five only matters when the cursor fails to
    // advance; the loop then ends and the page sizes below report it.
    while (pageSizes.size() < 5) {
        QString path = "/chats/" + chat + "/messages?";
        if (!before.isEmpty())
            path += "before=" + QString::fromLatin1(QUrl::toPercentEncoding(before)) + "&";
        const HttpReply page = m_server->get(path + "limit=50", m_bob.access);
        QCOMPARE(page.status, 200);
        pageSizes.append(page.json.size());
        if (page.json.empty())
            break;
        // Until the page is finished, the cursor still holds the oldest time of the page before.
        // Each message must be strictly older, compared as text, which relies on timestamps whose
        // text order is their time order.
        for (const Json &message : page.json) {
            if (!before.isEmpty())
                QVERIFY(text(message["created_at"]) < before);
            ids.insert(text(message["id"]));
            contents.append(text(message["content"]));
        }
        // Messages come newest first, so the last one on the page is the oldest and becomes the
        // next cursor.
        before = text(page.json.back()["created_at"]);
    }
    // This check also protects the index loop below: the sizes add up to 120, so contents has an
    // entry for each index from 0 to 119.
    QCOMPARE(pageSizes, (QList<size_t>{50, 50, 20, 0}));
    // The cursor is a time and excludes its own value, so two messages sharing a timestamp across
    // a page border would lose one. A full count of distinct ids rules out both gaps and repeats.
    QCOMPARE(ids.size(), total);
    for (int i = 0; i < total; ++i)
        QCOMPARE(contents[i], QString::number(total - 1 - i));

    const HttpReply small = m_server->get("/chats/" + chat + "/messages?limit=7", m_ann.access);
    QCOMPARE(small.json.size(), size_t(7));
    QCOMPARE(text(small.json[0]["content"]), QString::number(total - 1));
    // A time before all messages is a valid question with an empty answer, unlike the malformed
    // values below, which get 400. A limit of 0 counts as malformed too.
    const HttpReply future = m_server->get(
        "/chats/" + chat + "/messages?before=2000-01-01T00:00:00Z&limit=50", m_ann.access);
    QCOMPARE(future.status, 200);
    QCOMPARE(future.json.size(), size_t(0));
    for (const char *query : {"before=yesterday&limit=50", "limit=lots", "limit=0"})
        QCOMPARE(m_server->get("/chats/" + chat + "/messages?" + query, m_ann.access).status, 400);
}

void TstServerChats::readFlagFollowsOtherMembers() {
    const QString chat =
        createChat(m_ann, {{"type", "group"}, {"member_ids", {m_bob.userId.toStdString()}}});
    QCOMPARE(send(m_ann, chat, {{"content", "one"}}).status, 201);
    const QString read = "/chats/" + chat + "/read";
    const QString messages = "/chats/" + chat + "/messages";

    // The sender's own read mark does not count.
    QCOMPARE(m_server->request("PUT", read, {}, m_ann.access).status, 200);
    QCOMPARE(dumped(m_server->get(messages, m_ann.access).json[0]["read"]), "false");

    // Bob's mark is the one that matters to Ann's message, so the flag turns true only now.
    QCOMPARE(m_server->request("PUT", read, {}, m_bob.access).status, 200);
    QCOMPARE(dumped(m_server->get(messages, m_ann.access).json[0]["read"]), "true");

    // Sent after Bob's mark, so this message starts unread. The list is newest first: index 0 is
    // "two" with false, index 1 is "one" and keeps true.
    QCOMPARE(send(m_ann, chat, {{"content", "two"}}).status, 201);
    const Json list = m_server->get(messages, m_ann.access).json;
    QCOMPARE(dumped(list[0]["read"]), "false");
    QCOMPARE(dumped(list[1]["read"]), "true");
}

void TstServerChats::editAndDeleteBySenderOnly() {
    const QString chat =
        createChat(m_ann, {{"type", "group"}, {"member_ids", {m_bob.userId.toStdString()}}});
    const HttpReply sent = send(m_ann, chat, {{"content", "draft"}});
    const QString message = "/chats/" + chat + "/messages/" + text(sent.json["id"]);
    // A message that was not edited has no "edited_at" key at all; the edit below adds it as a
    // string.
    QVERIFY(!sent.json.contains("edited_at"));

    // Bob belongs to the chat and can see the message, so he gets 403 rather than the 404 of an
    // outsider.
    QCOMPARE(m_server->patch(message, {{"content", "hijack"}}, m_bob.access).status, 403);
    const HttpReply edited = m_server->patch(message, {{"content", "final"}}, m_ann.access);
    QCOMPARE(edited.status, 200);
    QCOMPARE(text(edited.json["content"]), QStringLiteral("final"));
    QVERIFY(edited.json["edited_at"].is_string());
    // Reading the message back as Bob shows that the edit was stored and not merely echoed in the
    // reply to Ann.
    QCOMPARE(text(m_server->get("/chats/" + chat + "/messages", m_bob.access).json[0]["content"]),
             QStringLiteral("final"));

    QCOMPARE(m_server->request("DELETE", message, {}, m_bob.access).status, 403);
    QCOMPARE(m_server->request("DELETE", message, {}, m_ann.access).status, 200);
    QCOMPARE(m_server->get("/chats/" + chat + "/messages", m_bob.access).json.size(), size_t(0));
    // Even the sender gets 404 now, because the first delete removed the message.
    const HttpReply again = m_server->request("DELETE", message, {}, m_ann.access);
    QCOMPARE(again.status, 404);
    QVERIFY(again.isErrorBody());
}

void TstServerChats::sendRefusals_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("blank text") << QByteArray(R"({"content":"   "})");
    QTest::newRow("content a number") << QByteArray(R"({"content":42})");
    QTest::newRow("unknown type") << QByteArray(R"({"content":"x","type":"sticker"})");
    // This and the next row carry a duration, so the refusal concerns the media address: one names
    // another host, the other starts under /media but climbs out with "..".
    QTest::newRow("voice with a foreign url")
        << QByteArray(R"({"content":"","type":"voice","media_url":"http://evil.example/a.m4a",)"
                      R"("media_duration":1000})");
    QTest::newRow("voice with a path outside media")
        << QByteArray(R"({"content":"","type":"voice","media_url":"/media/../etc/passwd",)"
                      R"("media_duration":1000})");
    // The 5000 characters are placed between the two halves of the JSON, which keeps the body well
    // formed and leaves its length as the reason for the refusal.
    QTest::newRow("text too long")
        << QByteArray(R"({"content":")") + QByteArray(5000, 'x') + QByteArray(R"("})");
}

void TstServerChats::sendRefusals() {
    QFETCH(QByteArray, body);
    // No member_ids are given, so Ann is alone in the group and, as its member, is allowed to
    // post. The 400 must then come from the body.
    const QString chat = createChat(m_ann, {{"type", "group"}});
    const HttpReply reply =
        m_server->request("POST", "/chats/" + chat + "/messages", body, m_ann.access);
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.isErrorBody());
    QCOMPARE(m_server->get("/chats/" + chat + "/messages", m_ann.access).json.size(), size_t(0));
}

QTEST_GUILESS_MAIN(TstServerChats)
#include "tst_server_chats.moc"
