/*
 * Checks how chat messages and their instants are read from JSON text, and how changed copies of a
 * message and of the chat state are made. read() passes text through the parser into
 * ChatMessage::fromJson, while micros() works out expected instants with Qt's own date arithmetic,
 * apart from the code under test. The tables draw one line throughout: a missing member or an
 * unparsable time falls back to a default, but a member of the wrong JSON kind makes the reading
 * throw.
 */
#include "features/chat/chat_message.h"
#include "features/chat/chat_state.h"

#include <QTest>
#include <limits>

namespace QTest {
// Lets a failed QCOMPARE print the status by name. Qt Test frees the returned text with delete[],
// so it must be a copy from qstrdup; the buffer behind qPrintable is gone once the statement ends.
// It must stand before the first comparison of statuses.
template <> inline char *toString(const ReceiptStatus &status) {
    return qstrdup(qPrintable(textForm(status)));
}
} // namespace QTest

namespace {

ChatMessage read(const char *json) {
    return ChatMessage::fromJson(Json::parse(json));
}

// QDateTime holds no more than milliseconds, so the last three digits come separately: .123456 s
// is 123 ms in the QTime plus 456 here.
qint64 micros(const QDateTime &dateTime, int extraMicros = 0) {
    return dateTime.toMSecsSinceEpoch() * 1000 + extraMicros;
}

} // namespace

class TestChatMessage : public QObject {
    Q_OBJECT

private slots:
    void onlyAnIdGivesTheDefaults();
    void membersAreRead();
    void readAndDuration_data();
    void readAndDuration();
    void instants_data();
    void instants();
    void refusedInstants_data();
    void refusedInstants();
    void wrongKindsFailTheReading_data();
    void wrongKindsFailTheReading();
    void copyWithTellsNotGivenFromNone();
};

void TestChatMessage::onlyAnIdGivesTheDefaults() {
    // With no created_at the message takes the current time. Readings taken before and after
    // enclose it, so no tolerance is needed.
    const qint64 before = Instant::nowLocal().microsSinceEpoch;
    const ChatMessage message = read(R"({"id":"m1"})");
    const qint64 after = Instant::nowLocal().microsSinceEpoch;
    QCOMPARE(message.id, QStringLiteral("m1"));
    QCOMPARE(message.chatId, QString());
    QCOMPARE(message.senderId, QString());
    QCOMPARE(message.content, QString());
    QVERIFY(!message.createdAt.utc);
    QVERIFY(message.createdAt.microsSinceEpoch >= before &&
            message.createdAt.microsSinceEpoch <= after);
    QCOMPARE(message.editedAt, std::nullopt);
    QCOMPARE(message.status, ReceiptStatus::sent);
    QCOMPARE(message.kind, MessageKind::text);
    QVERIFY(!message.isVoice());
    QCOMPARE(message.mediaUrl, std::nullopt);
    QCOMPARE(message.mediaDuration, std::nullopt);
}

// Also covers input that must be tolerated: a null read flag counts as not read, and the unknown
// member "extra" is ignored.
void TestChatMessage::membersAreRead() {
    const ChatMessage message =
        read(R"({"id":"m2","chat_id":"c1","sender_id":"u1","content":"","type":"voice",
                 "media_url":"/media/a.m4a","media_duration":2000,"read":null,
                 "created_at":"2024-03-01T10:00:00Z","edited_at":"2024-03-01T10:05:00Z",
                 "extra":[1]})");
    QCOMPARE(message.chatId, QStringLiteral("c1"));
    QCOMPARE(message.senderId, QStringLiteral("u1"));
    QVERIFY(message.isVoice());
    QCOMPARE(message.mediaUrl, QStringLiteral("/media/a.m4a"));
    QCOMPARE(message.mediaDuration, 2000);
    QCOMPARE(message.status, ReceiptStatus::sent);
    QVERIFY(message.editedAt && message.editedAt->utc);
    // 10:00 to 10:05 is 300 s, or 300,000,000 microseconds.
    QCOMPARE(message.editedAt->microsSinceEpoch - message.createdAt.microsSinceEpoch,
             qint64(300'000'000));
    QCOMPARE(message.copyWith(ReceiptStatus::read).status, ReceiptStatus::read);
    QCOMPARE(message.copyWith(ReceiptStatus::read).id, QStringLiteral("m2"));
}

// These objects carry no id, so reading must not depend on one.
void TestChatMessage::readAndDuration_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<ReceiptStatus>("status");
    QTest::addColumn<std::optional<qint64>>("duration");
    QTest::newRow("read true") << R"({"read":true})" << ReceiptStatus::read
                               << std::optional<qint64>();
    QTest::newRow("read false") << R"({"read":false})" << ReceiptStatus::sent
                                << std::optional<qint64>();
    QTest::newRow("fraction truncated")
        << R"({"media_duration":1500.9})" << ReceiptStatus::sent << std::optional<qint64>(1500);
    // Rounding down would give -3; the fraction is cut toward zero instead.
    QTest::newRow("negative fraction toward zero")
        << R"({"media_duration":-2.7})" << ReceiptStatus::sent << std::optional<qint64>(-2);
    // Casting a double outside the range of qint64 is undefined in C++, so such values must be
    // clamped before the cast.
    QTest::newRow("duration beyond the largest integer")
        << R"({"media_duration":1e300})" << ReceiptStatus::sent
        << std::optional<qint64>(std::numeric_limits<qint64>::max());
    // The largest qint64 is 2^63 - 1, which as a double rounds up to 2^63. A check for "greater
    // than the largest" would let this value through to the cast.
    QTest::newRow("duration of exactly 2^63")
        << R"({"media_duration":9223372036854775808.0})" << ReceiptStatus::sent
        << std::optional<qint64>(std::numeric_limits<qint64>::max());
    QTest::newRow("duration below the smallest integer")
        << R"({"media_duration":-1e300})" << ReceiptStatus::sent
        << std::optional<qint64>(std::numeric_limits<qint64>::min());
    QTest::newRow("null duration")
        << R"({"media_duration":null})" << ReceiptStatus::sent << std::optional<qint64>();
}

void TestChatMessage::readAndDuration() {
    QFETCH(QString, json);
    QFETCH(ReceiptStatus, status);
    QFETCH(std::optional<qint64>, duration);
    const ChatMessage message = read(json.toUtf8().constData());
    QCOMPARE(message.status, status);
    QCOMPARE(message.mediaDuration, duration);
}

void TestChatMessage::instants_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<bool>("utc");
    const QDate day(2024, 3, 1);
    QTest::newRow("Z with microseconds")
        << "2024-03-01T10:00:00.123456Z"
        << micros(QDateTime(day, QTime(10, 0, 0, 123), Qt::UTC), 456) << true;
    QTest::newRow("same text without zone is local wall-clock time")
        << "2024-03-01T10:00:00.123456"
        << micros(QDateTime(day, QTime(10, 0, 0, 123), Qt::LocalTime), 456) << false;
    // 12:30 less 2:30 is 10:00 UTC. The seventh digit is cut, so .1234567 stays at 123456
    // microseconds. A text with an offset counts as UTC.
    QTest::newRow("offset, space separator, extra digits dropped")
        << "2024-03-01 12:30:00.1234567+02:30"
        << micros(QDateTime(day, QTime(10, 0, 0, 123), Qt::UTC), 456) << true;
    // A negative offset is added back: 05:00 plus five hours is 10:00 UTC.
    QTest::newRow("negative offset without colon, no seconds")
        << "2024-03-01T05:00-0500" << micros(QDateTime(day, QTime(10, 0), Qt::UTC)) << true;
    QTest::newRow("date only") << "2024-03-01" << micros(QDateTime(day, QTime(0, 0), Qt::LocalTime))
                               << false;
    const qint64 tenUtc = micros(QDateTime(day, QTime(10, 0), Qt::UTC));
    QTest::newRow("basic format") << "20240301T100000Z" << tenUtc << true;
    QTest::newRow("basic format, hours and minutes, basic offset")
        << "20240301T1230+0230" << tenUtc << true;
    QTest::newRow("hour only, local")
        << "2024-03-01T10" << micros(QDateTime(day, QTime(10, 0), Qt::LocalTime)) << false;
    QTest::newRow("hour-only offset") << "2024-03-01T12:00:00+02" << tenUtc << true;
    QTest::newRow("comma as decimal sign")
        << "2024-03-01T10:00:00,5Z" << micros(QDateTime(day, QTime(10, 0, 0, 500), Qt::UTC))
        << true;
    // The fraction belongs to the last unit written: 0.25 of an hour is 15 minutes, and below,
    // half a minute is 30 seconds.
    QTest::newRow("fraction of an hour")
        << "2024-03-01T10.25Z" << micros(QDateTime(day, QTime(10, 15), Qt::UTC)) << true;
    QTest::newRow("fraction of a minute")
        << "2024-03-01T10:00,5Z" << micros(QDateTime(day, QTime(10, 0, 30), Qt::UTC)) << true;
    // 31 days of January and 29 of February make 60 in this leap year, so day 61 is 1 March.
    QTest::newRow("ordinal date") << "2024-061T10:00Z" << tenUtc << true;
    // Week 1 of 2024 starts on Monday 1 January, so week 9 starts on 26 February and its fifth day
    // is Friday 1 March.
    QTest::newRow("week date") << "2024-W09-5T10:00Z" << tenUtc << true;
    QTest::newRow("week date, basic") << "2024W095T10Z" << tenUtc << true;
    QTest::newRow("24:00 ends the day")
        << "2024-02-29T24:00Z" << micros(QDateTime(day, QTime(0, 0), Qt::UTC)) << true;
    // Second 60 runs on into the next midnight, the same instant as 24:00 in the row above.
    QTest::newRow("leap second") << "2024-02-29T23:59:60Z"
                                 << micros(QDateTime(day, QTime(0, 0), Qt::UTC)) << true;
}

void TestChatMessage::instants() {
    QFETCH(QString, text);
    // Hides the helper function micros() inside this slot; the name has to match the column's.
    QFETCH(qint64, micros);
    QFETCH(bool, utc);
    const auto parsed = Instant::parse(text);
    // A failed QVERIFY returns from the slot, so the optional is read below only when it holds a
    // value.
    QVERIFY(parsed);
    QCOMPARE(parsed->microsSinceEpoch, micros);
    QCOMPARE(parsed->utc, utc);

    // Through a message, and an unparsable text gives the current local time.
    const ChatMessage message =
        ChatMessage::fromJson(Json{{"created_at", toStd(text)}, {"edited_at", "yesterday"}});
    QCOMPARE(message.createdAt, *parsed);
    // An unparsable edit time means none, whereas created_at falls back to now.
    QCOMPARE(message.editedAt, std::nullopt);
    const qint64 now = Instant::nowLocal().microsSinceEpoch;
    // The shape is right, but month 13, day 45 and hour 99 are out of range. The reading may be at
    // most five seconds from the clock value taken just before.
    const ChatMessage garbled = read(R"({"created_at":"2024-13-45T99:00:00Z"})");
    QVERIFY(!garbled.createdAt.utc);
    QVERIFY(qAbs(garbled.createdAt.microsSinceEpoch - now) < 5'000'000);
}

void TestChatMessage::refusedInstants_data() {
    QTest::addColumn<QString>("text");
    // Mostly near misses: 2023 has no day 366, ordinal days and weeks start at 1, hour 24 is
    // allowed only as exactly 24:00, a zone needs a time before it, a decimal point needs digits
    // after it, and an hour needs two.
    for (const char *text :
         {"yesterday", "2024-13-01", "2024-02-30", "2023-366", "2024-000", "2024-W54-1",
          "2024-W00-1", "2024-03-01T25:00Z", "2024-03-01T24:00:01Z", "2024-03-01T10:60Z",
          "2024-03-01T10:00+24:00", "2024-03-01Z", "2024-03-01T10:00:00.Z", "2024-03-01T1"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestChatMessage::refusedInstants() {
    QFETCH(QString, text);
    QVERIFY(!Instant::parse(text).has_value());
}

// The rows are well-formed JSON, so the exception comes from reading the members, not from
// parsing. Values are not converted between kinds: neither "true" nor 1 passes as a read flag, and
// a boolean is no duration.
void TestChatMessage::wrongKindsFailTheReading_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("numeric id") << R"({"id":7})";
    QTest::newRow("text read flag") << R"({"id":"m","read":"true"})";
    QTest::newRow("numeric read flag") << R"({"id":"m","read":1})";
    QTest::newRow("numeric created_at") << R"({"id":"m","created_at":1700000000})";
    QTest::newRow("text duration") << R"({"id":"m","media_duration":"1500"})";
    QTest::newRow("boolean duration") << R"({"id":"m","media_duration":true})";
    QTest::newRow("not an object") << R"(["m"])";
}

void TestChatMessage::wrongKindsFailTheReading() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(Json::exception, read(json.toUtf8().constData()));
}

void TestChatMessage::copyWithTellsNotGivenFromNone() {
    // C++ requires the named members in the order they are declared, and those left out count as
    // not given.
    const ChatState failed = ChatState::initial().copyWith({.initialLoading = false,
                                                            .typingUserId = QStringLiteral("u2"),
                                                            .error = QStringLiteral("e")});
    const ChatState kept = failed.copyWith({.loadingOlder = true});
    QCOMPARE(kept.typingUserId, QStringLiteral("u2"));
    QCOMPARE(kept.error, QStringLiteral("e"));
    QVERIFY(kept.loadingOlder);
    QVERIFY(!kept.initialLoading);

    // Naming the member with nullopt clears it, while leaving it out, as the copy above did, keeps
    // the old value.
    const ChatState cleared = kept.copyWith({.error = std::nullopt});
    QCOMPARE(cleared.error, std::nullopt);
    QCOMPARE(cleared.typingUserId, QStringLiteral("u2"));
    // The shared initial record is untouched.
    QVERIFY(ChatState::initial().initialLoading);
    // The first copy was made from this record, so a copyWith() that wrote in place would leave
    // "e" here.
    QCOMPARE(ChatState::initial().error, std::nullopt);
}

QTEST_GUILESS_MAIN(TestChatMessage)
#include "test_chat_message.moc"
