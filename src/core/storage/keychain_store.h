#pragma once

#include "core/storage/async_mutex.h"
#include "core/storage/secure_store.h"

#include <QJsonObject>

// The platform keychain. All of the program's entries live in one keychain item, a JSON object
// of key/value texts, so that deleteAll() removes keys written by any version of the program and
// nothing belonging to other programs, and a whole session is read in one round trip.
class KeychainStore : public SecureStore {
public:
    explicit KeychainStore(QString serviceName = QStringLiteral("app.olvista.client"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<QMap<QString, QString>> readMany(QStringList keys) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> deleteAll() override;

    // The item's key, unique to this program and service on every platform: the Windows
    // credential store names an item by its key alone and ignores the service.
    static QString itemKey(const QString &serviceName);
    // Where earlier versions kept the item; read once, moved to itemKey() and deleted.
    static QString legacyItemKey();

private:
    QCoro::Task<QJsonObject> readItem();
    QCoro::Task<std::optional<QJsonObject>> takeLegacyItem();
    QCoro::Task<void> writeItem(QJsonObject item);

    QString m_service;
    AsyncMutex m_mutex;
    bool m_legacyChecked = false;
};
