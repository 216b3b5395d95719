#include "keychain_store.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {
const QString itemKey = QStringLiteral("store");

template <typename Job> std::unique_ptr<Job, void (*)(Job *)> makeJob(const QString &service) {
    auto job =
        std::unique_ptr<Job, void (*)(Job *)>(new Job(service), [](Job *j) { j->deleteLater(); });
    job->setAutoDelete(false);
    job->setKey(itemKey);
    return job;
}

template <typename Job> QCoro::Task<void> run(Job &job) {
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

SecureStoreError failure(const QKeychain::Job &job) {
    return SecureStoreError(QStringLiteral("keychain: ") + job.errorString());
}
} // namespace

KeychainStore::KeychainStore(QString serviceName) : m_service(std::move(serviceName)) {}

QCoro::Task<QJsonObject> KeychainStore::readItem() {
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service);
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return QJsonObject{};
    if (job->error() != QKeychain::NoError)
        throw failure(*job);
    const auto document = QJsonDocument::fromJson(job->binaryData());
    // An item this program cannot read is treated as empty rather than blocking every start.
    co_return document.isObject() ? document.object() : QJsonObject{};
}

QCoro::Task<void> KeychainStore::writeItem(QJsonObject item) {
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service);
    job->setBinaryData(QJsonDocument(item).toJson(QJsonDocument::Compact));
    co_await run(*job);
    if (job->error() != QKeychain::NoError)
        throw failure(*job);
}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key) {
    const auto lock = co_await m_mutex.lock();
    const auto item = co_await readItem();
    const auto value = item.value(key);
    if (!value.isString())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<void> KeychainStore::write(QString key, QString value) {
    const auto lock = co_await m_mutex.lock();
    auto item = co_await readItem();
    item.insert(key, value);
    co_await writeItem(item);
}

QCoro::Task<void> KeychainStore::deleteAll() {
    const auto lock = co_await m_mutex.lock();
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure(*job);
}
