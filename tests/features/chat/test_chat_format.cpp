/*
 * Checks the chat's formatting helpers: clock times, voice lengths, bubble widths, waveform bars
 * with their seeds, and media addresses. For a slot with a twin ending in _data, Qt Test runs the
 * twin first to fill a table, then calls the slot once per row, which fetches its columns by name.
 * The rows share the process's time zone, which the clock test changes and cleanup() puts back.
 */
#include "features/chat/chat_format.h"

#include <QTest>
#include <QTimeZone>
#include <ctime>

namespace {
// Local time follows TZ; the zones below have no daylight saving, so every date is alike.
void useZone(const QByteArray &zone) {
    // The variable counts for the whole process. In this POSIX form the number is what is added to
    // local time to reach UTC, so "XYZ-2" means two hours ahead of UTC, not behind.
    qputenv("TZ", zone);
    // Makes the C library read TZ again; without it a zone read earlier could stay in force.
    tzset();
}
} // namespace

class ChatFormatTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, even when a comparison failed
    // and returned early, so no zone leaks into the next row.
    void cleanup() { useZone("UTC0"); }

    void timesAreLocalOnATwentyFourHourClock_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("shown");

        // The seconds are fixed at 30, so the rows also show that they are dropped: 14:07:30 gives
        // "14:07".
        const auto utc = [](int hour, int minute) {
            return QDateTime(QDate(2024, 3, 1), QTime(hour, minute, 30), QTimeZone::utc());
        };
        QTest::newRow("UTC, afternoon") << QByteArray("UTC0") << utc(14, 7) << "14:07";
        QTest::newRow("two hours ahead") << QByteArray("XYZ-2") << utc(14, 7) << "16:07";
        QTest::newRow("evening") << QByteArray("UTC0") << utc(21, 5) << "21:05";
        QTest::newRow("morning, leading zero") << QByteArray("UTC0") << utc(9, 5) << "09:05";
        // 23:30 plus two hours passes midnight and wraps to 01:30, not 25:30.
        QTest::newRow("ahead past midnight") << QByteArray("XYZ-2") << utc(23, 30) << "01:30";
        // Built before useZone() sets this row's zone. It already holds local time, so the two
        // hours must not be added again.
        QTest::newRow("a local wall-clock time is shown as it is")
            << QByteArray("XYZ-2") << QDateTime(QDate(2024, 3, 1), QTime(14, 7), Qt::LocalTime)
            << "14:07";
    }
    void timesAreLocalOnATwentyFourHourClock() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, time);
        QFETCH(QString, shown);

        useZone(zone);
        QCOMPARE(formatTime(time), shown);
    }

    void voiceLengthsAreMinutesAndSeconds_data() {
        // The type must match QFETCH exactly, so the rows spell out the optional; a plain 5000
        // would be an int.
        QTest::addColumn<std::optional<qint64>>("milliseconds");
        QTest::addColumn<QString>("shown");

        QTest::newRow("none") << std::optional<qint64>() << "0:00";
        QTest::newRow("zero") << std::optional<qint64>(0) << "0:00";
        QTest::newRow("5 s") << std::optional<qint64>(5000) << "0:05";
        // Part seconds are cut, not rounded: 59999 ms is 59 whole seconds, and rounding would give
        // "1:00".
        QTest::newRow("59.999 s") << std::optional<qint64>(59999) << "0:59";
        QTest::newRow("65 s") << std::optional<qint64>(65000) << "1:05";
        QTest::newRow("10 min") << std::optional<qint64>(600000) << "10:00";
    }
    void voiceLengthsAreMinutesAndSeconds() {
        QFETCH(std::optional<qint64>, milliseconds);
        QFETCH(QString, shown);

        QCOMPARE(formatVoiceDuration(milliseconds), shown);
    }

    void voiceBubblesWidenForLongNotesWithinTheView_data() {
        QTest::addColumn<std::optional<qint64>>("duration");
        QTest::addColumn<qreal>("viewWidth");
        QTest::addColumn<qreal>("width");

        // The width steps from 180 to 220 somewhere between 59 s and 61 s; a missing duration
        // counts as short.
        QTest::newRow("59 s") << std::optional<qint64>(59000) << 800.0 << 180.0;
        QTest::newRow("61 s") << std::optional<qint64>(61000) << 800.0 << 220.0;
        QTest::newRow("no duration") << std::optional<qint64>() << 800.0 << 180.0;
        QTest::newRow("400 wide keeps 220") << std::optional<qint64>(61000) << 400.0 << 220.0;
        // The three narrowed widths fit three quarters of the view less 24: 300 gives 225 - 24 =
        // 201, 230 gives 148.5 and 200 gives 126. At 400 the same sum is 276, so 220 still fits.
        QTest::newRow("300 wide cuts 220") << std::optional<qint64>(61000) << 300.0 << 201.0;
        QTest::newRow("narrow view keeps the minimum")
            << std::optional<qint64>(1000) << 230.0 << 148.5;
        QTest::newRow("too narrow for the minimum fits the view")
            << std::optional<qint64>(1000) << 200.0 << 126.0;
    }
    void voiceBubblesWidenForLongNotesWithinTheView() {
        QFETCH(std::optional<qint64>, duration);
        QFETCH(qreal, viewWidth);
        QFETCH(qreal, width);

        QCOMPARE(voiceBubbleWidth(duration, viewWidth), width);
    }

    // Fixed figures: the same note must show the same bars in every run and every build.
    void barsAreStableForTheirSeed() {
        // The 24 bars are these eight heights three times over, as the slices at 0, 8 and 16
        // check.
        const QList<int> first8{15, 9, 6, 30, 18, 12, 9, 30};
        const QList<int> bars = voiceBars(QStringLiteral("/media/2f9c1a.m4a"));
        QCOMPARE(bars.size(), 24);
        QCOMPARE(bars.mid(0, 8), first8);
        QCOMPARE(bars.mid(8, 8), first8);
        QCOMPARE(bars.mid(16, 8), first8);
        QVERIFY(voiceBars(QStringLiteral("/media/other.m4a")) != bars);
        // Steps of 3 from 6 to 51 leave sixteen possible heights.
        for (int height : voiceBars(QStringLiteral("x")))
            QVERIFY(height >= 6 && height <= 51 && height % 3 == 0);
    }

    void barSeedsPreferTheUrlThenTheDuration() {
        // The URL wins even when a duration is given too. Without it the duration serves as
        // decimal text, and with neither the fixed "x" still gives a seed.
        QCOMPARE(voiceBarSeed(QStringLiteral("/media/a.m4a"), 1500), QString("/media/a.m4a"));
        QCOMPARE(voiceBarSeed(std::nullopt, 1500), QString("1500"));
        QCOMPARE(voiceBarSeed(std::nullopt, std::nullopt), QString("x"));
    }

    void mediaUrlsAreResolvedAgainstTheServer_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("resolved");

        QTest::newRow("bare path") << "/media/a.m4a"
                                   << "http://127.0.0.1:8765"
                                   << "http://127.0.0.1:8765/media/a.m4a";
        QTest::newRow("no leading slash") << "media/a.m4a"
                                          << "https://chat.example.org"
                                          << "https://chat.example.org/media/a.m4a";
        // Only scheme, host and port are taken from the base; its path and query are dropped.
        QTest::newRow("the base's own path is replaced") << "/media/a.m4a"
                                                         << "https://example.org:8443/api/v1?x=1"
                                                         << "https://example.org:8443/media/a.m4a";
        // Left bare, # would start a fragment and ? a query, cutting the file name short.
        QTest::newRow("characters a path cannot hold")
            << "/media/a b#1?.m4a"
            << "http://127.0.0.1:8765"
            << "http://127.0.0.1:8765/media/a%20b%231%3F.m4a";
        QTest::newRow("absolute https stays") << "https://cdn.example.org/x.m4a?sig=1"
                                              << "http://127.0.0.1:8765"
                                              << "https://cdn.example.org/x.m4a?sig=1";
        // Encoding the percent sign again would give %2520 and name another file.
        QTest::newRow("an escape the server made is kept")
            << "/media/bob%20note.m4a"
            << "http://127.0.0.1:8765"
            << "http://127.0.0.1:8765/media/bob%20note.m4a";
        // Here no two hex digits follow the percent sign, so it is no escape and becomes %25.
        QTest::newRow("a lone percent sign is encoded") << "/media/100%.m4a"
                                                        << "http://127.0.0.1:8765"
                                                        << "http://127.0.0.1:8765/media/100%25.m4a";
        QTest::newRow("absolute http on the server itself") << "http://127.0.0.1:8765/media/a.m4a"
                                                            << "http://127.0.0.1:8765/api"
                                                            << "http://127.0.0.1:8765/media/a.m4a";
        QTest::newRow("absolute https with the default port written out")
            << "https://example.org:443/media/a.m4a"
            << "https://example.org"
            << "https://example.org:443/media/a.m4a";
        // Anything else gives nothing to play.
        QTest::newRow("absolute http elsewhere") << "http://other:81/x.m4a"
                                                 << "https://example.org"
                                                 << "";
        // The host matches, but 9000 is not 8765, so it is not the same server.
        QTest::newRow("absolute http on another port") << "http://127.0.0.1:9000/x.m4a"
                                                       << "http://127.0.0.1:8765"
                                                       << "";
        QTest::newRow("absolute http to the https server's host") << "http://example.org/x.m4a"
                                                                  << "https://example.org"
                                                                  << "";
    }
    void mediaUrlsAreResolvedAgainstTheServer() {
        QFETCH(QString, url);
        QFETCH(QString, base);
        QFETCH(QString, resolved);

        // The encoded form keeps %20 and the like visible to the comparison; an empty QUrl becomes
        // "", which the refused rows expect.
        QCOMPARE(absoluteMediaUrl(url, QUrl(base)).toString(QUrl::FullyEncoded), resolved);
    }
};

QTEST_GUILESS_MAIN(ChatFormatTest)
#include "test_chat_format.moc"
