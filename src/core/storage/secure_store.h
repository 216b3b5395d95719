#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// Raised by a secure store whose backend refused or failed an operation.
class SecureStoreError : public std::runtime_error {
public:
    explicit SecureStoreError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The platform's secret storage as a key-value map of texts. Every operation completes
// asynchronously and raises SecureStoreError when the backend fails.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Several keys in one round trip to the backend; a key that is not stored is left out.
    virtual QCoro::Task<QMap<QString, QString>> readMany(QStringList keys) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removes every entry this store holds, including keys this build never names.
    virtual QCoro::Task<void> deleteAll() = 0;
};
