/*
 * Derives a user's paths from the id, whose hash gives a folder name of 64 hex digits; only
 * makeOwnerOnlyFolder touches the disk.
 */
#include "core/storage/store_location.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

StoreLocation StoreLocation::of(const QString &base, const QString &userId) {
    const QByteArray key =
        QCryptographicHash::hash(userId.toUtf8(), QCryptographicHash::Sha256).toHex();
    return {QDir(base).filePath(QString::fromLatin1(key))};
}

QString StoreLocation::databaseFile() const {
    return QDir(folder).filePath(QStringLiteral("store.sqlite"));
}

QString StoreLocation::voiceFolder() const {
    return QDir(folder).filePath(QStringLiteral("voice"));
}

bool makeOwnerOnlyFolder(const QString &path) {
    if (!QDir().mkpath(path))
        return false;
    // mkpath also succeeds for a folder that was already there, so its rights are set again on
    // each call.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}
