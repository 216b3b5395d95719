// The client signed in against a running reference server, measured from inside: the time to
// the conversations list drawn, idle CPU with the list and with a conversation shown, opening
// a conversation, and scrolling back through its whole history (frame times, memory per loaded
// message). Prints "name value" lines; bench/desktop/run.py reads them.
//
//   bench_desktop_probe --origin URL --access TOKEN --refresh TOKEN --user ID --chat ID
//                       [--idle-seconds N] [--no-scroll] [--save-session | --stored-session]
#include "app/olvista_app.h"
#include "core/router.h"
#include "core/storage/keychain_store.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "features/chat/chat_screen.h"
#include "features/chats/chats_list_screen.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

qint64 rssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const auto &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void print(const char *name, double value) {
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

// Runs the event loop until `done` holds or the time is up; sleeps between events. The probe
// runs outside any event loop's exec(), so objects left to deleteLater() (list rows scrolled
// away) are deleted here explicitly, as a running event loop would.
bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void sleepIdle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts swapped frames and keeps the time of the last one, read on the render thread.
class FrameClock : public QObject {
    Q_OBJECT

public:
    explicit FrameClock(QQuickWindow *window) {
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                m_last = nowNs();
                ++m_count;
                emit swapped();
            },
            Qt::DirectConnection);
    }
    qint64 count() const { return m_count; }
    qint64 last() const { return m_last; }

signals:
    // Reaches the GUI thread queued, and so wakes its event loop.
    void swapped();

private:
    std::atomic<qint64> m_count = 0;
    std::atomic<qint64> m_last = 0;
};

// The end of the next frame swapped after now; 0 when none comes in time.
qint64 nextFrameEnd(FrameClock &clock, int timeoutMs = 5000) {
    const auto before = clock.count();
    if (!waitUntil([&] { return clock.count() > before; }, timeoutMs))
        return 0;
    return clock.last();
}

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (auto *child : root->childItems()) {
        if (auto *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// CPU used by the whole process over `seconds` of doing nothing, in percent of one core, and
// the frames drawn meanwhile.
void measureIdle(const char *name, FrameClock &clock, int seconds) {
    const auto frames = clock.count();
    const double before = cpuSeconds();
    sleepIdle(seconds * 1000);
    const double used = cpuSeconds() - before;
    print(name, 100.0 * used / seconds);
    std::printf("%s-frames %lld\n", name, static_cast<long long>(clock.count() - frames));
    std::fflush(stdout);
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// Scrolls towards the oldest message a fixed distance per frame until the whole history is
// loaded and shown; the time from each move to its frame swapped is one frame time.
void scrollThroughHistory(FrameClock &clock, QQuickItem *list, ChatScreenState &chat) {
    constexpr qreal step = 240;
    const int startRows = list->property("count").toInt();
    const qint64 startRss = rssKb();
    std::vector<double> frameMs;
    const qint64 began = nowNs();
    for (;;) {
        const qreal newest = list->property("newestContentY").toReal();
        const qreal extent = list->property("maxExtent").toReal();
        const qreal current = list->property("contentY").toReal();
        const qreal target = std::max(newest - extent, current - step);
        if (target >= current - 0.5) {
            if (!chat.hasMore())
                break;
            const int rows = list->property("count").toInt();
            // At the oldest row loaded: the next page is on its way.
            if (!waitUntil(
                    [&] { return list->property("count").toInt() > rows || !chat.hasMore(); },
                    20000))
                break;
            // The new rows count in the extent once the list has laid them out.
            QMetaObject::invokeMethod(list, "forceLayout");
            continue;
        }
        const qint64 moved = nowNs();
        list->setProperty("contentY", target);
        const qint64 end = nextFrameEnd(clock);
        if (end == 0)
            break;
        frameMs.push_back(static_cast<double>(end - moved) / 1e6);
    }
    const int rows = list->property("count").toInt();
    print("scroll-seconds", static_cast<double>(nowNs() - began) / 1e9);
    print("scroll-frames", static_cast<double>(frameMs.size()));
    print("scroll-rows", rows);
    print("scroll-frame-median-ms", percentile(frameMs, 0.5));
    print("scroll-frame-p99-ms", percentile(frameMs, 0.99));
    print("scroll-frame-max-ms", percentile(frameMs, 1.0));
    if (rows > startRows)
        print("rss-per-message-kb",
              static_cast<double>(rssKb() - startRss) / static_cast<double>(rows - startRows));
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption origin(QStringLiteral("origin"), QString(), QStringLiteral("url"));
    const QCommandLineOption access(QStringLiteral("access"), QString(), QStringLiteral("token"));
    const QCommandLineOption refresh(QStringLiteral("refresh"), QString(), QStringLiteral("token"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("id"));
    const QCommandLineOption chat(QStringLiteral("chat"), QString(), QStringLiteral("id"));
    const QCommandLineOption idleSeconds(QStringLiteral("idle-seconds"), QString(),
                                         QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption noScroll(QStringLiteral("no-scroll"));
    // The session is written to the secure store by one run and read from there by the next,
    // as the client reads it at start.
    const QCommandLineOption saveSession(QStringLiteral("save-session"));
    const QCommandLineOption storedSession(QStringLiteral("stored-session"));
    parser.addOptions(
        {origin, access, refresh, user, chat, idleSeconds, noScroll, saveSession, storedSession});
    parser.process(app);
    const int idle = parser.value(idleSeconds).toInt();

    std::shared_ptr<SecureStore> store;
    if (parser.isSet(saveSession) || parser.isSet(storedSession)) {
        store = std::make_shared<KeychainStore>();
    } else {
        auto memory = std::make_shared<MemoryStore>();
        memory->setEntry(QStringLiteral("access_token"), parser.value(access));
        memory->setEntry(QStringLiteral("refresh_token"), parser.value(refresh));
        memory->setEntry(QStringLiteral("user_id"), parser.value(user));
        store = memory;
    }
    auto storage = std::make_shared<SessionStorage>(store);
    if (parser.isSet(saveSession)) {
        QCoro::waitFor(storage->saveSession({.accessToken = parser.value(access),
                                             .refreshToken = parser.value(refresh),
                                             .userId = parser.value(user)}));
        return 0;
    }
    OlvistaApp olvista;
    QCoro::waitFor(
        olvista.start(storage, Registry::Overrides{.baseUrl = QUrl(parser.value(origin))}));
    auto *window = qobject_cast<QQuickWindow *>(olvista.window());
    if (!window)
        return 1;
    FrameClock clock(window);
    auto &router = olvista.registry()->routerProvider();

    // The list is drawn in the first frame that ends after its rows arrived.
    const auto listShown = [&] {
        auto *list = qobject_cast<ChatsListScreenState *>(router.currentViewModel());
        return list && list->body() == ChatsListScreenState::Body::List;
    };
    if (!waitUntil(listShown, 20000))
        return 2;
    const qint64 listDrawn = nextFrameEnd(clock);
    std::printf("list-drawn-ns %lld\n", static_cast<long long>(listDrawn));
    std::fflush(stdout);
    sleepIdle(1000);
    measureIdle("idle-list-cpu-percent", clock, idle);

    const qint64 opening = nowNs();
    router.push(QStringLiteral("/chat/") + parser.value(chat));
    QPointer screen = qobject_cast<ChatScreenState *>(router.currentViewModel());
    if (!screen ||
        !waitUntil([&] { return !screen || screen->body() == ChatScreenState::Body::List; }, 20000))
        return 3;
    print("chat-open-ms", static_cast<double>(nextFrameEnd(clock) - opening) / 1e6);
    print("rss-chat-open-kb", static_cast<double>(rssKb()));
    // The first seconds include the caret blinking after the focus came in; then it rests.
    sleepIdle(500);
    measureIdle("idle-chat-first-cpu-percent", clock, idle);
    sleepIdle(1000);
    measureIdle("idle-chat-cpu-percent", clock, idle);

    if (!parser.isSet(noScroll)) {
        auto *stack = window->contentItem();
        auto *list = findItem(stack, QStringLiteral("messageList"));
        if (!list || !screen)
            return 4;
        scrollThroughHistory(clock, list, *screen);
    }
    return 0;
}

#include "probe.moc"
