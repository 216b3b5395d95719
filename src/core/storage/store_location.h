#pragma once

#include <QString>

// Where one user's local data lives under a base folder. The user id comes from outside, so the
// folder is named by the hex of its SHA-256: no id, however written, reaches outside the base.
struct StoreLocation {
    QString folder;

    static StoreLocation of(const QString &base, const QString &userId);

    QString databaseFile() const;
    // Voice notes waiting to be sent.
    QString voiceFolder() const;
};

// The folder made if missing and, where the file system has such rights, readable by its owner
// only. On Windows the base is under the user's profile, which is private already.
bool makeOwnerOnlyFolder(const QString &path);
