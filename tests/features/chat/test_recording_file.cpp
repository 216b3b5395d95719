/*
 * Exercises RecordingFile, the move-only style owner of a recording's path: where it puts
 * recordings, how it names them and when it deletes them. Files are written by the tests
 * themselves, since what matters is which paths exist as ownership moves and ends. The folder
 * lives under the test mode's standard paths and is removed before each test.
 */
#include "features/chat/recording_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {
void touch(const QString &path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("audio");
}

QStringList filesInFolder() {
    return QDir(RecordingFile::folder()).entryList(QDir::Files);
}
} // namespace

class RecordingFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QDir(RecordingFile::folder()).removeRecursively(); }

    // Other local users cannot list or read what was recorded.
    void recordingsGoIntoAFolderOnlyTheUserCanRead() {
        const RecordingFile first = RecordingFile::create();
        // Made right after the first, so the names must differ even when two recordings begin
        // close together.
        const RecordingFile second = RecordingFile::create();
        QVERIFY(!first.isEmpty());
        QCOMPARE(QFileInfo(first.path()).absolutePath(),
                 QFileInfo(RecordingFile::folder()).absoluteFilePath());
        QVERIFY(QRegularExpression("^ov_voice_\\d{13}\\.m4a$")
                    .match(QFileInfo(first.path()).fileName())
                    .hasMatch());
#ifndef Q_OS_WIN
        // Masks out the owner's bits and expects nothing to remain: a single group or other
        // permission fails the comparison.
        QCOMPARE(QFileInfo(RecordingFile::folder()).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                      QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
#endif
        touch(first.path());
        QVERIFY(second.path() != first.path());
    }

    // Handed on, the file is removed once, by its last owner.
    void theLastOwnerRemovesTheFile() {
        RecordingFile made = RecordingFile::create();
        const QString path = made.path();
        touch(path);
        {
            RecordingFile taken(std::move(made));
            QVERIFY(made.isEmpty());
            QVERIFY(QFile::exists(path));
            RecordingFile later;
            // Ownership has now gone from made to taken to later. When the block ends, later is
            // destroyed and removes the file; the emptied taken must do nothing.
            later = std::move(taken);
            QVERIFY(QFile::exists(path));
        }
        QVERIFY(!QFile::exists(path));
    }

    void leftoversOfAnEarlierRunAreRemoved() {
        // The temporary owner is gone at the end of this statement, so the file written next has
        // no owner, like one left by a run that ended early.
        const QString leftover = RecordingFile::create().path();
        touch(leftover);
        const QString other = RecordingFile::folder() + QStringLiteral("/notes.txt");
        touch(other);
        RecordingFile::removeLeftovers();
        // The text file survives because the cleanup is limited to recordings and does not empty
        // the folder.
        QCOMPARE(filesInFolder(), QStringList{"notes.txt"});
    }
};

QTEST_MAIN(RecordingFileTest)
#include "test_recording_file.moc"
