// The client signed in against a running reference server, measured from inside: the time to
// the conversations list drawn, idle CPU with the list and with a conversation shown, opening
// a conversation, and scrolling back through its whole history (frame times, memory per loaded
// message). Prints "name value" lines; bench/desktop/run.py reads them.
//
//   bench_desktop_probe --origin URL --access TOKEN --refresh TOKEN --user ID --chat ID
//                       [--idle-seconds N] [--no-scroll] [--save-session | --stored-session]
//                       [--frame-log FILE] [--local-store DIR [--fill-store]]
//
// --local-store keeps the user's local data under DIR; --fill-store only fills it (the list and
// the conversation's newest messages, as many as are kept) and ends.
// --frame-log writes one line per scroll frame: where its time went and the rows that arrived.
#include "app/olvista_app.h"
#include "core/router.h"
#include "core/storage/keychain_store.h"
#include "core/storage/local_store.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_view_model.h"
#include "features/chats/chats_list_view_model.h"

#include <QAbstractItemModel>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// CPU time of the calling thread: a frame's cost without the waits for a loaded machine.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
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

// Where the time of one scroll frame went: stamps of its phases, taken on whichever thread
// reaches them, and the rows the model took in meanwhile.
class FrameLog : public QObject {
public:
    FrameLog(QQuickWindow *window, QAbstractItemModel *model, const QString &path) : m_file(path) {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return;
        m_file.write("frame_ms\twait_ms\tpolish_ms\tsync_ms\trender_ms\tswap_ms\t"
                     "inserted\tinsert_ms\trows\tgui_cpu_ms\n");
        window->installEventFilter(this);
        const auto stamp = [window, this](auto signal, std::atomic<qint64> &into) {
            connect(
                window, signal, this, [&into] { into = nowNs(); }, Qt::DirectConnection);
        };
        stamp(&QQuickWindow::afterAnimating, m_polished);
        stamp(&QQuickWindow::afterSynchronizing, m_synced);
        stamp(&QQuickWindow::afterRendering, m_rendered);
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this] { m_insertStarted = nowNs(); });
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) {
                    m_inserted += last - first + 1;
                    m_insertNs += nowNs() - m_insertStarted;
                });
    }

    void moved(qint64 at) {
        m_moved = at;
        m_movedCpu = threadCpuNs();
        m_updateRequested = m_polished = m_synced = m_rendered = 0;
    }

    void swapped(qint64 at, int rows) {
        if (!m_file.isOpen())
            return;
        const auto ms = [](qint64 from, qint64 to) {
            return from && to ? static_cast<double>(to - from) / 1e6 : -1.0;
        };
        m_file.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\t%10\n")
                         .arg(ms(m_moved, at), 0, 'f', 2)
                         .arg(ms(m_moved, m_updateRequested), 0, 'f', 2)
                         .arg(ms(m_updateRequested, m_polished), 0, 'f', 2)
                         .arg(ms(m_polished, m_synced), 0, 'f', 2)
                         .arg(ms(m_synced, m_rendered), 0, 'f', 2)
                         .arg(ms(m_rendered, at), 0, 'f', 2)
                         .arg(m_inserted)
                         .arg(static_cast<double>(m_insertNs) / 1e6, 0, 'f', 2)
                         .arg(rows)
                         .arg(static_cast<double>(threadCpuNs() - m_movedCpu) / 1e6, 0, 'f', 2)
                         .toUtf8());
        m_inserted = 0;
        m_insertNs = 0;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::UpdateRequest && !m_updateRequested)
            m_updateRequested = nowNs();
        return QObject::eventFilter(watched, event);
    }

private:
    QFile m_file;
    qint64 m_moved = 0;
    qint64 m_movedCpu = 0;
    std::atomic<qint64> m_updateRequested = 0;
    std::atomic<qint64> m_polished = 0;
    std::atomic<qint64> m_synced = 0;
    std::atomic<qint64> m_rendered = 0;
    qint64 m_insertStarted = 0;
    qint64 m_insertNs = 0;
    int m_inserted = 0;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// Scrolls towards the oldest message a fixed distance per frame until the whole history is
// loaded and shown; the time from each move to its frame swapped is one frame time.
void scrollThroughHistory(FrameClock &clock, QQuickItem *list, ChatViewModel &chat, FrameLog *log) {
    constexpr qreal step = 240;
    const int startRows = list->property("count").toInt();
    const qint64 startRss = rssKb();
    std::vector<double> frameMs;
    std::vector<double> frameCpuMs;
    bool stalled = false;
    const qint64 began = nowNs();
    for (;;) {
        const qreal newest = list->property("newestContentY").toReal();
        const qreal extent = list->property("maxExtent").toReal();
        const qreal current = list->property("contentY").toReal();
        const qreal target = std::max(newest - extent, current - step);
        if (target >= current - 0.5) {
            if (!chat.hasMore())
                break;
            // At the oldest row laid out: wait for room above it. A page that arrived after
            // the last layout already made room, so the list is laid out before each look.
            // The room is read from the view's own top, not from a grown extent: the new rows
            // re-estimate the heights of those not laid out, and the extent can even shrink.
            const auto roomAbove = [&] {
                QMetaObject::invokeMethod(list, "forceLayout");
                const qreal top = list->property("newestContentY").toReal() -
                                  list->property("maxExtent").toReal();
                return top < list->property("contentY").toReal() - 0.5 || !chat.hasMore();
            };
            if (!waitUntil(roomAbove, 20000)) {
                stalled = true;
                break;
            }
            continue;
        }
        const qint64 moved = nowNs();
        const qint64 movedCpu = threadCpuNs();
        if (log)
            log->moved(moved);
        list->setProperty("contentY", target);
        const qint64 end = nextFrameEnd(clock);
        if (end == 0)
            break;
        if (log)
            log->swapped(end, list->property("count").toInt());
        frameMs.push_back(static_cast<double>(end - moved) / 1e6);
        frameCpuMs.push_back(static_cast<double>(threadCpuNs() - movedCpu) / 1e6);
    }
    const int rows = list->property("count").toInt();
    // A wait for older rows that ran out: whether the client still had a page on its way.
    if (stalled)
        print("scroll-stalled-loading", chat.controller().state().loadingOlder ? 1 : 0);
    print("scroll-seconds", static_cast<double>(nowNs() - began) / 1e9);
    print("scroll-frames", static_cast<double>(frameMs.size()));
    print("scroll-rows", rows);
    print("scroll-frame-median-ms", percentile(frameMs, 0.5));
    print("scroll-frame-p99-ms", percentile(frameMs, 0.99));
    print("scroll-frame-max-ms", percentile(frameMs, 1.0));
    // The interface thread's CPU time per frame (all of a software frame): what the frame
    // costs, without the waits a loaded machine adds.
    print("scroll-frame-cpu-median-ms", percentile(frameCpuMs, 0.5));
    print("scroll-frame-cpu-p99-ms", percentile(frameCpuMs, 0.99));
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
    const QCommandLineOption frameLog(QStringLiteral("frame-log"), QString(),
                                      QStringLiteral("file"));
    const QCommandLineOption localStore(QStringLiteral("local-store"), QString(),
                                        QStringLiteral("dir"));
    const QCommandLineOption fillStore(QStringLiteral("fill-store"));
    parser.addOptions({origin, access, refresh, user, chat, idleSeconds, noScroll, saveSession,
                       storedSession, frameLog, localStore, fillStore});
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
    // Its own settings, kept between its runs as the client's are: a start after the first one
    // draws from what the last run noted of the session.
    QSettings settings(QStringLiteral("Olvista"), QStringLiteral("OlvistaBenchProbe"));
    OlvistaApp olvista(&settings);
    QCoro::waitFor(
        olvista.start(storage, Registry::Overrides{.baseUrl = QUrl(parser.value(origin)),
                                                   .localStoreBase = parser.value(localStore)}));
    auto *window = qobject_cast<QQuickWindow *>(olvista.window());
    if (!window)
        return 1;
    FrameClock clock(window);
    auto &router = olvista.registry()->router();

    // The list is drawn in the first frame that ends after its rows arrived.
    const auto listShown = [&] {
        auto *list = qobject_cast<ChatsListViewModel *>(router.currentViewModel());
        return list && list->body() == LoadState::Ready;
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
    // The view is built within the push; the rest is the frame that draws it.
    const qint64 built = nowNs();
    QPointer screen = qobject_cast<ChatViewModel *>(router.currentViewModel());
    if (!screen || !waitUntil([&] { return !screen || screen->body() == LoadState::Ready; }, 20000))
        return 3;
    if (parser.isSet(fillStore)) {
        const auto filled = [&] {
            const auto &state = screen->controller().state();
            if (state.messages.size() >= LocalStore::messagesKept || !state.hasMore)
                return true;
            QCoro::waitFor(screen->controller().loadOlder());
            return false;
        };
        return waitUntil(filled, 60000) ? 0 : 5;
    }
    print("chat-open-ms", static_cast<double>(nextFrameEnd(clock) - opening) / 1e6);
    print("chat-build-ms", static_cast<double>(built - opening) / 1e6);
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
        std::unique_ptr<FrameLog> log;
        if (parser.isSet(frameLog))
            log = std::make_unique<FrameLog>(window, screen->messages(), parser.value(frameLog));
        scrollThroughHistory(clock, list, *screen, log.get());
    }
    return 0;
}

#include "probe.moc"
