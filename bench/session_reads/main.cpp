/*
 * Measures what reading the saved session costs against the real keychain, in round trips and in
 * milliseconds. run() saves a sample session through a CountingStore wrapped around the keychain,
 * then reads it back key by key, through load() and as part of an HTTP request, setting the shared
 * counter to zero before each count. It then times the first two ways over repeated runs and hands
 * the samples to report(). main() starts that coroutine and keeps the event loop going until it
 * delivers the exit status.
 */
#include "core/http/http_client.h"
#include "core/storage/keychain_store.h"
#include "core/storage/session_storage.h"
#include "support/scripted_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// Must stay above zero: report() reads the middle element and divides by the number of samples.
constexpr int kLoads = 50;

// Passes every operation to the keychain and counts them: each one is one D-Bus round trip.
class CountingStore : public SecureStore {
public:
    explicit CountingStore(std::shared_ptr<SecureStore> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++roundTrips;
        co_return co_await m_inner->read(std::move(key));
    }
    // Counts once however many keys are asked for, which is what sets it apart from a loop over
    // read().
    QCoro::Task<QMap<QString, QString>> readMany(QStringList keys) override {
        ++roundTrips;
        co_return co_await m_inner->readMany(std::move(keys));
    }
    QCoro::Task<void> write(QString key, QString value) override {
        ++roundTrips;
        co_await m_inner->write(std::move(key), std::move(value));
    }
    QCoro::Task<void> deleteAll() override {
        ++roundTrips;
        co_await m_inner->deleteAll();
    }

    int roundTrips = 0;

private:
    std::shared_ptr<SecureStore> m_inner;
};

// Built outside the coroutines: g++ 12 mishandles braced lists inside coroutine bodies.
SessionFields someSession() {
    return SessionFields{.accessToken = "access",
                         .anonPhone = "+999 1",
                         .displayName = "Ada",
                         .email = "ada@example.org",
                         .isAdmin = false,
                         .phone = "+1 555",
                         .refreshToken = "refresh",
                         .userId = "u1",
                         .username = "ada"};
}

HttpRequest profileRequest() {
    return HttpRequest{.path = QStringLiteral("/api/v1/users/me")};
}

void scriptProfile(ScriptedHttpServer &server) {
    server.script("GET", "/api/v1/users/me", {{.status = 200, .body = "{}"}});
}

// The session's keys, read one at a time: how load() read the session before it used readMany.
const QStringList perKeyReads{"access_token", "refresh_token",     "user_id",  "phone",
                              "email",        "anon_phone",        "username", "is_admin",
                              "display_name", "profile_setup_done"};

// The store is held by reference across every suspension, so the caller must keep it alive until
// the task ends; run() does so by awaiting at once.
QCoro::Task<void> readKeyByKey(SecureStore &store) {
    for (const QString &key : perKeyReads)
        co_await store.read(key);
}

// Takes the samples by value because it sorts them. With 50 runs the median is ms[25], the 26th
// smallest; for an even count the two middle values are not averaged.
void report(const char *what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const double total = std::accumulate(ms.begin(), ms.end(), 0.0);
    std::printf("%-48s median %7.2f ms, mean %7.2f ms (%zu runs)\n", what, ms[ms.size() / 2],
                total / double(ms.size()), ms.size());
}

QCoro::Task<int> run() {
    auto keychain = std::make_shared<KeychainStore>(QStringLiteral("olvista.bench.session"));
    auto store = std::make_shared<CountingStore>(keychain);
    SessionStorage storage(store);
    // Entries left under this service name by an interrupted run would otherwise mix with the
    // sample session.
    co_await storage.clear();
    co_await storage.saveSession(someSession());
    co_await storage.saveProfile(2, QStringLiteral("Ada"), QStringLiteral("ada"));

    // Clearing and saving went through the same counter, so it has to start again here. The ten
    // keys in perKeyReads then give a count of 10.
    store->roundTrips = 0;
    co_await readKeyByKey(*store);
    std::printf("keychain round trips, one read per key:          %d\n", store->roundTrips);
    store->roundTrips = 0;
    co_await storage.load();
    std::printf("keychain round trips per load():                 %d\n", store->roundTrips);

    ScriptedHttpServer server;
    scriptProfile(server);
    HttpClient client(storage, server.url());
    co_await client.send(profileRequest()); // warm-up
    // Leaves out whatever the warm-up request read, so the printed number belongs to a single
    // request.
    store->roundTrips = 0;
    co_await client.send(profileRequest());
    std::printf("keychain round trips per HTTP request:           %d\n", store->roundTrips);

    std::vector<double> keyByKeyMs;
    std::vector<double> loadMs;
    QElapsedTimer timer;
    // Both ways are timed within each pass, so a slow spell of the machine falls on both and not
    // on one series alone.
    for (int i = 0; i < kLoads; ++i) {
        timer.start();
        co_await readKeyByKey(*store);
        keyByKeyMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        co_await storage.load();
        loadMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("the session read key by key (Secret Service):", keyByKeyMs);
    report("load() (Secret Service):", loadMs);

    co_await storage.clear();
    co_return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "needs the Secret Service: scripts/session-services.sh -- %s\n",
                     argv[0]);
        return 2;
    }
    // Stays 1 unless the coroutine delivers a result.
    int status = 1;
    // The callback writes to a local of main(), which is still alive because main() is inside
    // exec() then. The loop's own exit code is ignored; the captured status is what main()
    // returns.
    QCoro::connect(run(), &app, [&status](int result) {
        status = result;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    return status;
}
