/*
 * Checks how JSON chat records become rows for the list and how typed text becomes a list of
 * members. Each `_data` method fills a table, and Qt Test runs the method of the same name once
 * per table row, where `QFETCH` reads the columns by name and type. The parsing functions are
 * called directly on literals, so no server, model or application object is needed.
 */
#include "features/chats/chat_row.h"
#include "features/chats/member_list.h"

#include <QTest>

class ChatRowsTest : public QObject {
    Q_OBJECT

private slots:
    // The title is the participant's name, else the chat's title, else "Chat". A null counts as
    // missing, but an empty string is taken as it is and gives "?" for the letter. The letter is
    // the first character as a reader sees it, in upper case.
    void titleAndAvatarLetter_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("letter");

        QTest::newRow("neither name nor title") << QByteArray(R"({"id":"1"})") << "Chat"
                                                << "C";
        QTest::newRow("both null")
            << QByteArray(R"({"participant_name":null,"title":null})") << "Chat"
            << "C";
        QTest::newRow("name before title")
            << QByteArray(R"({"participant_name":"Bob","title":"Old"})") << "Bob"
            << "B";
        QTest::newRow("null name, title")
            << QByteArray(R"({"participant_name":null,"title":"Book club"})") << "Book club"
            << "B";
        QTest::newRow("empty name counts as present")
            << QByteArray(R"({"participant_name":"","title":"Book club"})") << ""
            << "?";
        QTest::newRow("empty title counts as present") << QByteArray(R"({"title":""})") << ""
                                                       << "?";
        QTest::newRow("lower-case first letter")
            << QByteArray(R"({"title":"weekend"})") << "weekend"
            << "W";
        // The raw literal leaves the escapes for the JSON parser, which joins the two surrogates
        // into one code point. Taking one `QChar` as the letter would cut the emoji in half.
        QTest::newRow("emoji outside the BMP")
            << QByteArray(R"({"title":"\ud83d\ude00 party"})") << QString::fromUtf8("😀 party")
            << QString::fromUtf8("😀");
        // Two regional indicators make one visible flag, four UTF-16 units in all, so taking the
        // first code point would not be enough either.
        QTest::newRow("flag of two code points")
            << QByteArray(R"({"title":"\ud83c\uddeb\ud83c\uddf7 Paris"})")
            << QString::fromUtf8("🇫🇷 Paris") << QString::fromUtf8("🇫🇷");
        // The accent is a code point of its own and has to stay with its letter when that is put
        // in upper case.
        QTest::newRow("letter with a combining accent")
            << QByteArray(R"({"title":"e\u0301clair"})") << QString::fromUtf8("e\u0301clair")
            << QString::fromUtf8("E\u0301");
    }
    void titleAndAvatarLetter() {
        QFETCH(QByteArray, record);
        QFETCH(QString, title);
        QFETCH(QString, letter);

        const ChatRow row = chatRowFrom(Json::parse(record.toStdString()));
        QCOMPARE(row.title, title);
        QCOMPARE(row.avatarLetter, letter);
    }

    // `owned` needs both the "owner" role and a group or channel. A type that is missing or
    // unknown falls back to direct, so such a record gets no star even with the owner role. A
    // missing or null last message gives an empty preview.
    void kindsStarsAndPreview_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<ChatKind>("kind");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<QString>("preview");

        QTest::newRow("owned group")
            << QByteArray(R"({"type":"group","my_role":"owner","last_message":"hi"})")
            << ChatKind::Group << true << "hi";
        QTest::newRow("owned direct has no star")
            << QByteArray(R"({"type":"direct","my_role":"owner"})") << ChatKind::Direct << false
            << "";
        QTest::newRow("channel without a role")
            << QByteArray(R"({"type":"channel"})") << ChatKind::Channel << false << "";
        QTest::newRow("owned channel") << QByteArray(R"({"type":"channel","my_role":"owner"})")
                                       << ChatKind::Channel << true << "";
        QTest::newRow("admin is no owner") << QByteArray(R"({"type":"group","my_role":"admin"})")
                                           << ChatKind::Group << false << "";
        QTest::newRow("an unknown type is direct")
            << QByteArray(R"({"type":"broadcast","my_role":"owner"})") << ChatKind::Direct << false
            << "";
        QTest::newRow("no type is direct, even owned")
            << QByteArray(R"({"my_role":"owner","last_message":null})") << ChatKind::Direct << false
            << "";
    }
    void kindsStarsAndPreview() {
        QFETCH(QByteArray, record);
        QFETCH(ChatKind, kind);
        QFETCH(bool, owned);
        QFETCH(QString, preview);

        const ChatRow row = chatRowFrom(Json::parse(record.toStdString()));
        QCOMPARE(row.kind, kind);
        QCOMPARE(row.owned, owned);
        QCOMPARE(row.preview, preview);
    }

    // One bad record refuses the whole answer, even after a good one, as with the string "2"
    // behind a valid object. A title may be missing or null, but a value of another type is an
    // error.
    void malformedAnswersAreRefused_data() {
        QTest::addColumn<QByteArray>("answer");

        QTest::newRow("an object instead of a list") << QByteArray(R"({"chats":[]})");
        QTest::newRow("a record that is no object") << QByteArray(R"([{"id":"1"},"2"])");
        QTest::newRow("a numeric title") << QByteArray(R"([{"id":"1","title":7}])");
        QTest::newRow("a numeric id") << QByteArray(R"([{"id":1}])");
    }
    void malformedAnswersAreRefused() {
        QFETCH(QByteArray, answer);
        // Every answer here is valid JSON, so parsing succeeds and the type error comes from
        // `chatRowsFrom`. A syntax error would throw a different exception type and fail the
        // check.
        QVERIFY_THROWS_EXCEPTION(Json::type_error, chatRowsFrom(Json::parse(answer.toStdString())));
    }

    // The ids are neither ascending nor descending, so sorting them either way would be noticed.
    void rowsKeepTheServersOrder() {
        const auto rows = chatRowsFrom(Json::parse(R"([{"id":"b"},{"id":"a"},{"id":"c"}])"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].id, QString("b"));
        QCOMPARE(rows[1].id, QString("a"));
        QCOMPARE(rows[2].id, QString("c"));
    }

    // Commas, semicolons and newlines separate; other blanks are only trimmed from the ends of a
    // piece, and pieces left empty are dropped.
    void membersAreSplitTrimmedAndKeptInOrder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("members");

        // Splits into "@ann", " bob", "", "  ", " cat" and "", of which three are left after
        // trimming.
        QTest::newRow("each separator, a blank piece between two")
            << "@ann, bob;\n  ; cat\n"
            << QStringList{"@ann", "bob", "cat"};
        QTest::newRow("repeats kept") << "bob,bob" << QStringList{"bob", "bob"};
        QTest::newRow("only separators") << " ,;\n, " << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks inside a piece stay") << " +1 234 ;x" << QStringList{"+1 234", "x"};
        // The newline splits and leaves "ann\r", whose carriage return goes with the trimming.
        QTest::newRow("carriage returns trimmed") << "ann\r\nbob" << QStringList{"ann", "bob"};
    }
    void membersAreSplitTrimmedAndKeptInOrder() {
        QFETCH(QString, text);
        QFETCH(QStringList, members);
        QCOMPARE(parseMemberList(text), members);
    }
};

QTEST_APPLESS_MAIN(ChatRowsTest)
#include "test_chat_rows.moc"
