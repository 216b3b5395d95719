#include "features/chat/recording_file.h"

#include "core/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <utility>

namespace {
const QString namePattern = QStringLiteral("ov_voice_*.m4a");
}

QString RecordingFile::folder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/voice");
}

RecordingFile RecordingFile::create() {
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        qCDebug(logMedia) << "the recordings folder could not be made";
        return {};
    }
    // Other local users must not read what was said. On Windows the folder sits in the user's
    // own profile, whose rights already keep others out; these bits only reach the owner's.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Made here, empty and for the owner only, so that the name is this recording's alone.
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    QString path;
    for (;;) {
        path = dir + QStringLiteral("/ov_voice_%1.m4a").arg(stamp++);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFile::ReadOwner | QFile::WriteOwner))
            break;
        if (!file.exists()) {
            qCDebug(logMedia) << "a recording file could not be made";
            return {};
        }
    }
    return RecordingFile(QDir::toNativeSeparators(path));
}

void RecordingFile::removeLeftovers() {
    QDir dir(folder());
    for (const QString &name : dir.entryList({namePattern}, QDir::Files))
        dir.remove(name);
}

RecordingFile::RecordingFile(RecordingFile &&other) noexcept
    : m_path(std::exchange(other.m_path, QString())) {}

RecordingFile &RecordingFile::operator=(RecordingFile &&other) noexcept {
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, QString());
    }
    return *this;
}

RecordingFile::~RecordingFile() {
    remove();
}

void RecordingFile::remove() {
    if (!m_path.isEmpty() && QFile::exists(m_path) && !QFile::remove(m_path))
        qCDebug(logMedia) << "a recording could not be removed";
    m_path.clear();
}
