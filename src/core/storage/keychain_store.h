#pragma once

#include "async_mutex.h"
#include "secure_store.h"

#include <QJsonObject>

// The platform keychain. All of the program's entries live in one keychain item, a JSON object
// of key/value texts under one service name, so that deleteAll() removes keys written by any
// version of the program and nothing belonging to other programs.
class KeychainStore : public SecureStore {
public:
    explicit KeychainStore(QString serviceName = QStringLiteral("app.olvista.client"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> deleteAll() override;

private:
    QCoro::Task<QJsonObject> readItem();
    QCoro::Task<void> writeItem(QJsonObject item);

    QString m_service;
    AsyncMutex m_mutex;
};
