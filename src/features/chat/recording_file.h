#pragma once

#include <QString>

// The file of one recorded voice note, in a folder only its user can read. The file goes when
// its last owner lets go of it: the recording was cancelled or too short, the server accepted
// the note, or the user deleted it after a failed send. Nothing else deletes a recording.
class RecordingFile {
public:
    // A new file name "ov_voice_<ms>.m4a" in the recordings folder, which is created first.
    // Empty when the folder cannot be made.
    static RecordingFile create();
    // Removes what an earlier run left behind (a crash, a killed process).
    static void removeLeftovers();
    // Under the application's data location; owner-only where the file system has such rights.
    static QString folder();

    RecordingFile() = default;
    explicit RecordingFile(QString path) : m_path(std::move(path)) {}
    RecordingFile(RecordingFile &&other) noexcept;
    RecordingFile &operator=(RecordingFile &&other) noexcept;
    RecordingFile(const RecordingFile &) = delete;
    RecordingFile &operator=(const RecordingFile &) = delete;
    ~RecordingFile();

    const QString &path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }

private:
    void remove();

    QString m_path;
};
