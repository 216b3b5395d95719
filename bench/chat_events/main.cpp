/*
 * Measures what a stream of chat events costs a ChatController and the MessageListModel attached
 * to it, in time and memory. Each run lets the first load end, seeds a generated conversation,
 * then delivers events prepared beforehand straight to the controller and times each call. It runs
 * first without a local store and then with one, whose flushes are timed apart from the event
 * handling. A wrong final message count makes the program exit with 1.
 */
#include "core/http/api_client.h"
#include "core/http/http_client.h"
#include "core/storage/local_store.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "features/chat/chat_controller.h"
#include "features/chat/message_list_model.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

// Seeds the state and delivers events the way the connection would, without a socket.
struct ChatControllerProbe {
    // Builds on the controller's current state and swaps in the messages, so it belongs after the
    // first load has ended.
    static void seed(ChatController &controller, MessageList messages) {
        controller.replaceState(controller.state().copyWith({.messages = std::move(messages)}));
    }
    static void deliver(ChatController &controller, const WsEvent &event) {
        controller.onWsEvent(event);
    }
};

namespace {

constexpr int kMessages = 10'000;
constexpr int kEvents = 10'000;

Json messageJson(int number, const char *sender) {
    return Json{{"id", "m" + std::to_string(number)},
                {"chat_id", "c1"},
                {"sender_id", sender},
                {"content", "message number " + std::to_string(number)},
                {"created_at", "2024-03-01T10:00:00.250Z"},
                {"read", false}};
}

QByteArray statusLine(const char *name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "unknown";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed();
    }
    return "unknown";
}

// Resident memory in kB.
long residentKb() {
    // Takes the number before the unit, 5120 from "5120 kB"; the word "unknown" does not parse and
    // gives 0.
    return statusLine("VmRSS:").split(' ').first().toLong();
}

// One run over a fresh conversation; with `kept`, the conversation's newest messages are written
// to it as they change. False when the run went wrong.
bool measure(LocalStore *kept) {
    auto store = std::make_shared<MemoryStore>();
    store->setEntry(QStringLiteral("access_token"), QStringLiteral("tok"));
    store->setEntry(QStringLiteral("user_id"), QStringLiteral("me"));
    SessionStorage storage(store);
    // Nothing listens on port 1: the first page and read marks fail at once, as they may.
    HttpClient client(storage, QUrl(QStringLiteral("http://127.0.0.1:1")));
    ApiClient api(client);
    ChatController controller(api, QStringLiteral("c1"), storage, {}, nullptr, kept);
    MessageListModel model;
    // Attached before the seeding, so the model's rows are part of both the memory reading and the
    // cost of each event.
    model.setController(&controller);

    const QDeadlineTimer deadline(10'000);
    // The first load should end before the state is seeded, or its outcome could be handled in the
    // midst of the measurement. After ten seconds the run goes on regardless.
    while (controller.state().initialLoading && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    const long residentBefore = residentKb();
    MessageList messages;
    // Newest first: m9999 goes in at index 0 and m0 last. Even numbers are the user's own messages
    // and odd ones come from u2, which the edits and read marks below rely on.
    for (int i = kMessages - 1; i >= 0; --i) {
        messages.append(std::make_shared<const ChatMessage>(
            ChatMessage::fromJson(messageJson(i, i % 2 == 0 ? "me" : "u2"))));
    }
    ChatControllerProbe::seed(controller, std::move(messages));
    const long loadedKb = residentKb() - residentBefore;

    // New messages from others, edits of loaded ones and read marks of own ones, in turn.
    std::mt19937 random(7);
    // The fixed seed gives both runs the same events. A draw of 4999 becomes m9999 (2n + 1) for an
    // edit and m9998 (2n) for a read mark. Draws can repeat, so one message may be hit several
    // times.
    std::uniform_int_distribution<int> loaded(0, kMessages / 2 - 1);
    QList<WsEvent> events;
    for (int i = 0; i < kEvents; ++i) {
        switch (i % 3) {
        case 0:
            events.append({QStringLiteral("message.new"), messageJson(kMessages + i, "u2")});
            break;
        case 1: {
            Json edited = messageJson(loaded(random) * 2 + 1, "u2");
            edited["content"] = "edited";
            events.append({QStringLiteral("message.edited"), edited});
            break;
        }
        default:
            events.append({QStringLiteral("message.read"),
                           Json{{"chat_id", "c1"},
                                {"message_id", "m" + std::to_string(loaded(random) * 2)},
                                {"user_id", "u2"}}});
        }
    }

    // Writes out what the seeding may have queued, so that it is not charged to the events.
    if (kept)
        kept->flush();
    qint64 handlingNs = 0;
    qint64 byKind[3] = {0, 0, 0};
    qint64 writingNs = 0;
    QElapsedTimer clock;
    for (int i = 0; i < kEvents; ++i) {
        clock.start();
        ChatControllerProbe::deliver(controller, events[i]);
        const qint64 spent = clock.nsecsElapsed();
        handlingNs += spent;
        byKind[i % 3] += spent;
        // The read marks that new messages start are served between frames, as in the app, and
        // the store's batches are written there.
        if (i % 100 == 99) {
            clock.start();
            if (kept)
                kept->flush();
            writingNs += clock.nsecsElapsed();
            QCoreApplication::processEvents();
        }
    }
    // The loop's last flush comes at event 9999, before that round's processEvents. This one takes
    // whatever was queued after it, and the tail if kEvents is no multiple of 100.
    clock.start();
    if (kept)
        kept->flush();
    writingNs += clock.nsecsElapsed();

    std::printf("%s\n", kept ? "with the local store, 100 events per transaction"
                             : "without a local store");
    std::printf("messages at start: %d, events: %d, messages at end: %lld, model rows: %d\n",
                kMessages, kEvents, static_cast<long long>(controller.state().messages.size()),
                model.rowCount());
    std::printf("mean cost per event (state + model): %.1f us\n",
                double(handlingNs) / kEvents / 1000.0);
    std::printf("by kind: new %.1f us, edited %.1f us, read %.1f us\n",
                double(byKind[0]) / ((kEvents + 2) / 3) / 1000.0,
                double(byKind[1]) / ((kEvents + 1) / 3) / 1000.0,
                double(byKind[2]) / (kEvents / 3) / 1000.0);
    // The second run reuses the memory the first one gave back.
    if (!kept)
        std::printf("memory per loaded message (state + model rows): %.0f bytes\n",
                    double(loadedKb) * 1024.0 / kMessages);
    if (kept)
        std::printf("store writes per event, amortised: %.1f us; merged and written: %.1f us\n",
                    double(writingNs) / kEvents / 1000.0,
                    double(handlingNs + writingNs) / kEvents / 1000.0);
    std::printf("peak memory (VmHWM): %s\n\n", statusLine("VmHWM:").constData());
    // Only new messages lengthen the list: 10,000 + 3333 + 1 = 13,334. The added 1 is right only
    // while kEvents is no multiple of 3.
    return controller.state().messages.size() == kMessages + kEvents / 3 + 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (!measure(nullptr))
        return 1;
    QTemporaryDir folder;
    // Made for the same user id as the session in measure. Declared after the folder, so it is
    // destroyed before the directory is removed.
    LocalStore kept(folder.path(), QStringLiteral("me"));
    if (kept.open() != LocalStore::OpenOutcome::fresh)
        return 1;
    return measure(&kept) ? 0 : 1;
}
