/*
 * Keeps all entries as one JSON object in a single keychain item, so changing one entry means
 * reading the whole object and writing it back. Each public operation holds the mutex from its
 * first keychain job to its last, and the private helpers rely on that lock without taking it
 * themselves. The first read that finds no item also looks under the old name and moves a session
 * found there. Keychain errors become SecureStoreError, except where the old item is concerned.
 */
#include "core/storage/keychain_store.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QJsonDocument>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

template <typename Job>
std::unique_ptr<Job, void (*)(Job *)> makeJob(const QString &service, const QString &key) {
    // The coroutine resumes while the job is still emitting finished, so the job is released
    // through deleteLater() and not destroyed under its own signal.
    auto job =
        std::unique_ptr<Job, void (*)(Job *)>(new Job(service), [](Job *j) { j->deleteLater(); });
    // QtKeychain jobs delete themselves after finishing by default; this one must survive, since
    // its error and data are read afterwards.
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

// Returning says only that the job finished, not that it succeeded: the caller must check
// job.error() and keep the job alive until then.
template <typename Job> QCoro::Task<void> run(Job &job) {
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

SecureStoreError failure(const QKeychain::Job &job) {
    return SecureStoreError(
        QCoreApplication::translate("KeychainStore", "keychain: %1").arg(job.errorString()));
}

// Only a JSON object of texts holding an access token is what an earlier version wrote; on
// Windows an item of the old name may belong to another program, which is left alone.
bool looksLikeOurs(const QJsonDocument &document) {
    if (!document.isObject() || !document.object().value(QLatin1String("access_token")).isString())
        return false;
    const QJsonObject item = document.object();
    // One value of another kind rejects the item: {"access_token": "a", "count": 1} is not taken.
    for (auto it = item.constBegin(); it != item.constEnd(); ++it) {
        if (!it.value().isString())
            return false;
    }
    return true;
}

} // namespace

KeychainStore::KeychainStore(QString serviceName) : m_service(std::move(serviceName)) {}

QString KeychainStore::itemKey(const QString &serviceName) {
    return serviceName + QStringLiteral("/session");
}

QString KeychainStore::legacyItemKey() {
    return QStringLiteral("store");
}

QCoro::Task<QJsonObject> KeychainStore::readItem() {
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, itemKey(m_service));
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound) {
        if (m_legacyChecked)
            co_return QJsonObject{};
        // Set before the wait, so the old name is tried once per store object; later misses return
        // an empty object without a second keychain job. A read that fails with another error
        // throws below and leaves the flag unset.
        m_legacyChecked = true;
        co_return (co_await takeLegacyItem()).value_or(QJsonObject{});
    }
    if (job->error() != QKeychain::NoError)
        throw failure(*job);
    m_legacyChecked = true;
    const auto document = QJsonDocument::fromJson(job->binaryData());
    // An item this program cannot read is treated as empty rather than blocking every start.
    if (!document.isObject()) {
        qCDebug(logStorage) << "the keychain item is not a JSON object; read as empty";
        // A following write() builds on this empty object and so replaces the unreadable content.
        co_return QJsonObject{};
    }
    co_return document.object();
}

// A failure here is no failure of the read: the session is then simply not found.
QCoro::Task<std::optional<QJsonObject>> KeychainStore::takeLegacyItem() {
    auto read = makeJob<QKeychain::ReadPasswordJob>(m_service, legacyItemKey());
    co_await run(*read);
    if (read->error() != QKeychain::NoError)
        co_return std::nullopt;
    const auto document = QJsonDocument::fromJson(read->binaryData());
    if (!looksLikeOurs(document)) {
        qCDebug(logStorage) << "an item under the old name is not ours; left alone";
        co_return std::nullopt;
    }
    try {
        // The new item is written before the old one is deleted, so a stop in between leaves two
        // copies and never none. If the write fails, the old item stays and its content still
        // serves this read.
        co_await writeItem(document.object());
    } catch (const SecureStoreError &error) {
        qCDebug(logStorage) << "the session under the old name could not be moved:" << error.what();
        co_return document.object();
    }
    auto remove = makeJob<QKeychain::DeletePasswordJob>(m_service, legacyItemKey());
    co_await run(*remove);
    if (remove->error() != QKeychain::NoError)
        qCDebug(logStorage) << "the item under the old name could not be deleted";
    qCDebug(logStorage) << "moved the session from the old item name";
    co_return document.object();
}

QCoro::Task<void> KeychainStore::writeItem(QJsonObject item) {
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, itemKey(m_service));
    job->setBinaryData(QJsonDocument(item).toJson(QJsonDocument::Compact));
    co_await run(*job);
    if (job->error() != QKeychain::NoError)
        throw failure(*job);
}

// A missing key and a value that is not a string both give none.
QCoro::Task<std::optional<QString>> KeychainStore::read(QString key) {
    const auto lock = co_await m_mutex.lock();
    const auto item = co_await readItem();
    const auto value = item.value(key);
    if (!value.isString())
        co_return std::nullopt;
    co_return value.toString();
}

// All keys are answered from one read of the item, so the values belong to the same moment. Keys
// without a text are left out of the map.
QCoro::Task<QMap<QString, QString>> KeychainStore::readMany(QStringList keys) {
    const auto lock = co_await m_mutex.lock();
    const auto item = co_await readItem();
    QMap<QString, QString> found;
    for (const QString &key : std::as_const(keys)) {
        const auto value = item.value(key);
        if (value.isString())
            found.insert(key, value.toString());
    }
    co_return found;
}

QCoro::Task<void> KeychainStore::write(QString key, QString value) {
    // Held across both the read and the write. Otherwise two writes could both start from {a}, one
    // saving {a, b} and the other {a, c}, and b would be lost.
    const auto lock = co_await m_mutex.lock();
    auto item = co_await readItem();
    item.insert(key, value);
    co_await writeItem(item);
}

QCoro::Task<void> KeychainStore::deleteAll() {
    const auto lock = co_await m_mutex.lock();
    // A session still under the old name would come back at the next read.
    if (!m_legacyChecked)
        co_await readItem();
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, itemKey(m_service));
    co_await run(*job);
    // A missing item counts as success, so clearing an empty store does not fail.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure(*job);
}
