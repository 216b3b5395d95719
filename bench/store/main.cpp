/*
 * Measures the local message store on a temporary database: its size on disk, the time to open and
 * read it, and the cost of storing live events. fill() must run first, since the other steps
 * expect kChats conversations of kMessagesPerChat messages each. Each step opens its own
 * LocalStore on the same folder, so data passes between them through the database and not through
 * memory. liveEvents() comes last because it writes to the database that the size and read figures
 * describe.
 */
#include "core/storage/local_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kChats = 50;
// Fills each conversation with exactly as many messages as the store's own constant names, and
// openAndRead() expects that same number back.
constexpr int kMessagesPerChat = LocalStore::messagesKept;
constexpr int kRuns = 20;
// Spread over 50 chats this is 40 events each, and it divides evenly by the batch sizes 1, 10 and
// 100.
constexpr int kEvents = 2000;
const QString kUser = QStringLiteral("bench-user");

QString chatId(int chat) {
    // Pads the number to 12 decimal digits, so chat 7 ends in 000000000007 and the id keeps the
    // length of a UUID.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(chat, 12, 10, QLatin1Char('0'));
}

// Shaped like the server's records, with a sentence of text.
Json chatRecord(int chat) {
    return Json{{"id", toStd(chatId(chat))},
                {"type", "direct"},
                {"title", "Conversation " + std::to_string(chat)},
                {"last_message", "See you tomorrow at the station, I will bring the tickets."},
                {"last_message_at", "2026-12-16T20:00:00.000000Z"},
                {"unread_count", chat % 4},
                {"member_count", 2}};
}

StoredMessage message(int chat, int n) {
    // Four digits of chat and eight of message keep ids distinct across conversations: chat 3,
    // message 41 ends in 000300000041.
    const QString id = QStringLiteral("10000000-0000-4000-8000-%1%2")
                           .arg(chat, 4, 10, QLatin1Char('0'))
                           .arg(n, 8, 10, QLatin1Char('0'));
    // Messages lie one second apart in microseconds, so a higher n is newer. Live events number
    // from kMessagesPerChat upwards and therefore sort after all that fill() wrote.
    const qint64 micros = 1'765'000'000'000'000 + qint64(n) * 1'000'000;
    return {id, micros,
            Json{{"id", toStd(id)},
                 {"chat_id", toStd(chatId(chat))},
                 {"sender_id", "20000000-0000-4000-8000-000000000001"},
                 {"content", "See you tomorrow at the station, I will bring the tickets."},
                 {"created_at", "2026-12-16T20:00:00.000000Z"},
                 {"type", "text"},
                 {"read", n % 2 == 0}}};
}

double median(std::vector<double> values) {
    // For the 20 runs this picks index 10, the 11th smallest. The list must not be empty.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

void fill(const QString &base) {
    LocalStore store(base, kUser);
    store.open();
    QList<Json> chats;
    for (int chat = 0; chat < kChats; ++chat) {
        chats.append(chatRecord(chat));
        QList<StoredMessage> page;
        for (int n = 0; n < kMessagesPerChat; ++n)
            page.append(message(chat, n));
        store.upsertMessages(chatId(chat), page);
    }
    store.replaceChats(chats);
}

void openAndRead(const QString &base) {
    std::vector<double> openMs;
    std::vector<double> firstReadMs;
    std::vector<double> againMs;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A new store object in each run keeps an earlier run's objects from answering the first
        // read. The system's file cache does stay warm between runs.
        LocalStore store(base, kUser);
        store.open();
        const qsizetype listed = store.chats().size();
        openMs.push_back(msSince(timer));
        timer.start();
        // With 20 runs and 50 chats, each run reads a different conversation.
        const qsizetype read = store.newestMessages(chatId(run % kChats)).size();
        firstReadMs.push_back(msSince(timer));
        timer.start();
        store.newestMessages(chatId(run % kChats));
        againMs.push_back(msSince(timer));
        // Guards the timings: a short list or page would look fast while measuring less work.
        if (listed != kChats || read != kMessagesPerChat)
            std::printf("unexpected: %lld chats, %lld messages\n", qint64(listed), qint64(read));
    }
    std::printf("open and read the list of %d:               median %7.3f ms (%d runs)\n", kChats,
                median(openMs), kRuns);
    std::printf("read %d messages of one conversation, file: median %7.3f ms\n", kMessagesPerChat,
                median(firstReadMs));
    std::printf("read them again, memory:                    median %7.3f ms\n", median(againMs));
}

void liveEvents(const QString &base, int batch) {
    LocalStore store(base, kUser);
    store.open();
    // Reads every conversation before the clock starts, so the cost of the first read does not
    // count towards the events.
    for (int chat = 0; chat < kChats; ++chat)
        store.newestMessages(chatId(chat));
    QElapsedTimer timer;
    timer.start();
    for (int event = 0; event < kEvents; ++event) {
        const int chat = event % kChats;
        store.upsertMessages(chatId(chat), {message(chat, kMessagesPerChat + event)});
        if ((event + 1) % batch == 0)
            store.flush();
    }
    // Inside the timed span, so events left over from an incomplete batch would be paid for too.
    store.flush();
    // Milliseconds become microseconds per event: 500 ms over 2000 events prints 250 us.
    std::printf("live event at %d stored, %3d per transaction: %7.1f us each\n",
                kChats * kMessagesPerChat, batch, msSince(timer) * 1000.0 / kEvents);
}

void bytesPerMessage(const QString &base) {
    const QString file = StoreLocation::of(base, kUser).databaseFile();
    // SQLite's write-ahead log can hold committed pages that are not yet in the main file, so both
    // count. QFileInfo gives size 0 if there is no log.
    const qint64 bytes = QFileInfo(file).size() + QFileInfo(file + "-wal").size();
    const qint64 recordBytes = qint64(message(0, 0).record.dump().size());
    std::printf("file bytes per stored message:              %7.0f (a record is %lld bytes)\n",
                double(bytes) / (kChats * kMessagesPerChat), recordBytes);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Deletes the folder when main() returns; by then each step has destroyed its own store.
    QTemporaryDir dir;
    fill(dir.path());
    bytesPerMessage(dir.path());
    openAndRead(dir.path());
    for (int batch : {1, 10, 100})
        liveEvents(dir.path(), batch);
    return 0;
}
