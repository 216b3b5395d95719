#include "test_server.h"

#include <QTest>

using namespace olvista::test;

class TstServerUsers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void profileUpdateShowsEverywhere();
    void usernameRule_data();
    void usernameRule();
    void usernamesAreUniqueIgnoringCase();
    void regularAccountHoldsOneOwnerSeveral();
    void searchByUsername_data();
    void searchByUsername();

private:
    std::unique_ptr<TestServer> m_server;
    Session m_ann;
};

void TstServerUsers::init() {
    m_server = std::make_unique<TestServer>(QStringList{"--owner-email", "boss@example.com"});
    QVERIFY(m_server->started());
    // Signed in without a username, so that each test starts with none taken by ann.
    m_ann = m_server->signIn("ann@example.com");
    QVERIFY(!m_ann.access.isEmpty());
}

void TstServerUsers::cleanup() {
    // The old server ends here and not during the next init, where it would still be alive while
    // its successor starts.
    m_server.reset();
}

void TstServerUsers::profileUpdateShowsEverywhere() {
    // The blanks around the display name and the leading "@" are dropped, while the capitals of
    // the username are kept: "@AnnLee" becomes "AnnLee".
    const HttpReply updated =
        m_server->patch("/api/v1/users/me",
                        {{"display_name", "  Ann Lee "}, {"username", "@AnnLee"}}, m_ann.access);
    QCOMPARE(updated.status, 200);
    QCOMPARE(text(updated.json["user"]["display_name"]), QStringLiteral("Ann Lee"));
    QCOMPARE(text(updated.json["user"]["username"]), QStringLiteral("AnnLee"));

    const HttpReply me = m_server->get("/api/v1/users/me", m_ann.access);
    // The whole list is compared as text, so a second entry or a changed order of the keys would
    // fail too.
    QCOMPARE(dumped(me.json["usernames"]), R"([{"username":"AnnLee","is_primary":true}])");
    // A new sign-in carries the profile in its "user".
    const Session again = m_server->signIn("ann@example.com");
    QCOMPARE(text(again.user["username"]), QStringLiteral("AnnLee"));
    QCOMPARE(text(again.user["display_name"]), QStringLiteral("Ann Lee"));

    // Setting the username again replaces it rather than adding one.
    QCOMPARE(m_server
                 ->patch("/api/v1/users/me", {{"display_name", "Ann"}, {"username", "ann_lee"}},
                         m_ann.access)
                 .status,
             200);
    QCOMPARE(dumped(m_server->get("/api/v1/users/me", m_ann.access).json["usernames"]),
             R"([{"username":"ann_lee","is_primary":true}])");
    // Three blanks are trimmed to nothing, and an empty display name is refused.
    QCOMPARE(m_server->patch("/api/v1/users/me", {{"display_name", "   "}}, m_ann.access).status,
             400);
}

// The rows mark the edges of the rule: 4 to 30 characters, an ASCII letter first, then letters,
// digits or underscores. A leading "@" does not count, so "@abc_1" is checked as "abc_1".
void TstServerUsers::usernameRule_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("four characters") << "abcd" << true;
    QTest::newRow("thirty characters") << QString("a").repeated(30) << true;
    QTest::newRow("with @") << "@abc_1" << true;
    QTest::newRow("three characters") << "abc" << false;
    QTest::newRow("thirty-one characters") << QString("a").repeated(31) << false;
    QTest::newRow("starts with a digit") << "1abcd" << false;
    QTest::newRow("starts with an underscore") << "_abcd" << false;
    QTest::newRow("contains a point") << "ab.cd" << false;
    QTest::newRow("contains a hyphen") << "ab-cd" << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("abcdé") << false;
}

void TstServerUsers::usernameRule() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const HttpReply added =
        m_server->post("/api/v1/users/usernames", {{"username", name.toStdString()}}, m_ann.access);
    QCOMPARE(added.status, accepted ? 200 : 400);
    if (accepted)
        QCOMPARE(text(added.json["status"]), QStringLiteral("ok"));
    else
        QVERIFY(added.isErrorBody());
    // For an accepted name this sets what ann already holds from the request above, so her own
    // name must not be reported as taken. The display name is valid in every row, which leaves the
    // username as the only cause of a 400.
    const HttpReply profile =
        m_server->patch("/api/v1/users/me",
                        {{"display_name", "Ann"}, {"username", name.toStdString()}}, m_ann.access);
    QCOMPARE(profile.status, accepted ? 200 : 400);
}

void TstServerUsers::usernamesAreUniqueIgnoringCase() {
    QCOMPARE(m_server->post("/api/v1/users/usernames", {{"username", "Shared_Name"}}, m_ann.access)
                 .status,
             200);
    const Session bob = m_server->signIn("bob@example.com");
    // Differs from ann's "Shared_Name" only in case, so it counts as the same name.
    const HttpReply added =
        m_server->post("/api/v1/users/usernames", {{"username", "shared_name"}}, bob.access);
    QCOMPARE(added.status, 409);
    QVERIFY(added.isErrorBody());
    QCOMPARE(m_server
                 ->patch("/api/v1/users/me", {{"display_name", "Bob"}, {"username", "SHARED_NAME"}},
                         bob.access)
                 .status,
             409);
    // Neither refused request may leave a name behind for bob.
    QCOMPARE(m_server->get("/api/v1/users/me", bob.access).json["usernames"].size(), size_t(0));
}

void TstServerUsers::regularAccountHoldsOneOwnerSeveral() {
    QCOMPARE(
        m_server->post("/api/v1/users/usernames", {{"username", "first"}}, m_ann.access).status,
        200);
    // Adding is what a regular account may not do twice. The answer is 403 and not 409, since the
    // name itself is free.
    const HttpReply second =
        m_server->post("/api/v1/users/usernames", {{"username", "second"}}, m_ann.access);
    QCOMPARE(second.status, 403);
    QVERIFY(second.isErrorBody());

    const Session boss = m_server->signIn("boss@example.com");
    for (const char *name : {"boss", "chief", "head"})
        QCOMPARE(
            m_server->post("/api/v1/users/usernames", {{"username", name}}, boss.access).status,
            200);
    // The first name added becomes the primary one, and the list keeps the order in which the
    // names were added.
    QCOMPARE(dumped(m_server->get("/api/v1/users/me", boss.access).json["usernames"]),
             R"([{"username":"boss","is_primary":true},{"username":"chief","is_primary":false},)"
             R"({"username":"head","is_primary":false}])");
}

// A search ignores case, surrounding blanks and a leading "@", but otherwise needs the full name:
// "bob" does not find "bob_b". The number in the last row has the form of a virtual number that
// nobody holds here.
void TstServerUsers::searchByUsername_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    QTest::newRow("plain") << "bob_b" << true;
    QTest::newRow("with @") << "@bob_b" << true;
    QTest::newRow("other case") << "BOB_B" << true;
    QTest::newRow("blanks around") << "  @bob_b " << true;
    QTest::newRow("prefix only") << "bob" << false;
    QTest::newRow("unknown number") << "+11112345678" << false;
}

void TstServerUsers::searchByUsername() {
    QFETCH(QString, query);
    QFETCH(bool, found);
    const Session bob = m_server->signIn("bob@example.com", "bob_b");
    // The blanks, "@" and "+" in the queries have to be percent-encoded; a bare "+" could reach
    // the server as a blank.
    const HttpReply reply = m_server->get("/api/v1/users/search?q=" +
                                              QString::fromLatin1(QUrl::toPercentEncoding(query)),
                                          m_ann.access);
    QCOMPARE(reply.status, found ? 200 : 404);
    if (found) {
        QCOMPARE(text(reply.json["id"]), bob.userId);
        // The answer gives the name as it was registered, even when the query was "BOB_B".
        QCOMPARE(text(reply.json["username"]), QStringLiteral("bob_b"));
    } else {
        QVERIFY(reply.isErrorBody());
    }
}

QTEST_GUILESS_MAIN(TstServerUsers)
#include "tst_server_users.moc"
