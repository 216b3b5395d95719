// The session as read back from the secure store, whose items another program may have
// written. The input holds the stored texts, separated by NUL bytes, in the order of the keys.
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "fuzz_input.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

namespace {

const char *const storedKeys[] = {"access_token", "refresh_token",     "user_id",  "phone",
                                  "email",        "anon_phone",        "username", "is_admin",
                                  "display_name", "profile_setup_done"};

QCoreApplication &application() {
    static int argc = 1;
    static char name[] = "fuzz_session_item";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    application();
    auto store = std::make_shared<MemoryStore>();
    const auto values = bytesOf(data, size).split('\0');
    for (qsizetype i = 0; i < values.size() && i < qsizetype(std::size(storedKeys)); ++i)
        store->setEntry(QLatin1String(storedKeys[i]), QString::fromUtf8(values[i]));
    SessionStorage storage(store);
    const auto session = QCoro::waitFor(storage.load());
    const auto accessToken = store->entries().value(QStringLiteral("access_token"));
    require(session.has_value() == !accessToken.isEmpty(),
            "a session is read exactly when an access token is stored");
    return 0;
}
