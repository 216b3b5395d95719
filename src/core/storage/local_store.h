#pragma once

#include "core/json.h"
#include "core/storage/store_location.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlError>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QSqlDatabase;

// A message the user sent that the server has not accepted yet, as the store keeps it.
struct StoredOutgoing {
    enum class State { waiting = 0, failed = 1 };

    QString chatId;
    QString localId;
    // The place in the conversation's queue: smaller goes first.
    qint64 position = 0;
    // Microseconds since the epoch.
    qint64 createdAtMicros = 0;
    State state = State::waiting;
    QString text;
    // A voice note's recording, from newVoiceFilePath(); empty for a text.
    QString voicePath;
    qint64 durationMs = 0;
    // Kept once uploaded, so that a repeated send does not upload the note again.
    std::optional<QString> mediaUrl;

    friend bool operator==(const StoredOutgoing &, const StoredOutgoing &) = default;
};

// A server's message record with what orders it; the record is read back as it was given.
struct StoredMessage {
    QString id;
    // Microseconds since the epoch; ties are ordered by id.
    qint64 createdAtMicros = 0;
    Json record;
};

// One signed-in user's local data: the conversations list, the newest messages of the
// conversations opened, drafts and the outbox, in a SQLite file of the user's own folder under
// a base folder.
//
// Everything read is answered from memory, which writes change at once; writes reach the file
// in one transaction per batch, a short moment later or at flush(). What the file holds is read
// at open() (a conversation's messages when first used).
//
// When the file cannot be used the store keeps working from memory for the rest of its life:
// open() or a failing write says so once through failed() and one log line. A file that is
// unreadable, corrupt or of a newer version is moved aside (kept) and a fresh one made; the
// caller fills it again from the server.
//
// Changes made before open() stay in memory only.
//
// One thread: the store's, which must be the thread that opens it.
class LocalStore : public QObject {
    Q_OBJECT

public:
    enum class OpenOutcome {
        // The file was read.
        opened,
        // The file was new, or was moved aside and is new now: everything comes from the server.
        fresh,
        // No file could be used; the store works from memory.
        memoryOnly,
    };

    // How many messages of a conversation are kept.
    static constexpr int messagesKept = 200;
    // How many more the file may hold before the oldest are deleted: a live event then costs
    // one row, not a search of the conversation's rows as well.
    static constexpr int trimSlack = 50;

    // The application's local data folder: on Windows it stays on this machine, out of the
    // roaming profile.
    static QString defaultBase();
    // Loads the database driver so that a later open() does not wait for it. Safe on any thread;
    // a start calls it on a worker while the interface starts.
    static void loadDriver();

    LocalStore(const QString &base, const QString &userId, QObject *parent = nullptr);
    // Writes what is queued.
    ~LocalStore() override;

    // Connect failed() first: a file that cannot be used is reported from here.
    OpenOutcome open();
    // Whether writes still reach the file.
    bool persists() const { return !m_connection.isEmpty(); }
    // The user whose data this is.
    const QString &userId() const { return m_userId; }

    // The conversations list, replaced whole, in its order.
    void replaceChats(const QList<Json> &records);
    const QList<Json> &chats() const { return m_chats; }

    // Adds or replaces by id; only the newest messagesKept of the conversation are kept.
    void upsertMessages(const QString &chatId, const QList<StoredMessage> &messages);
    void removeMessage(const QString &chatId, const QString &messageId);
    // The newest `count` records, oldest first.
    QList<Json> newestMessages(const QString &chatId, int count = messagesKept);

    // Empty text clears the draft.
    void setDraft(const QString &chatId, const QString &text);
    QString draft(const QString &chatId) const { return m_drafts.value(chatId); }

    // Adds or replaces by chat and local id: a change of state, media URL or place in the queue
    // is written by putting the message again.
    void putOutgoing(const StoredOutgoing &message);
    // Also deletes the message's voice file.
    void removeOutgoing(const QString &chatId, const QString &localId);
    // In queue order.
    QList<StoredOutgoing> outgoing(const QString &chatId) const;
    // The conversations with something in the outbox, to resume at a start.
    QStringList chatsWithOutgoing() const;

    // A new file name in the user's voice folder, which is made if missing; the file is the
    // caller's to write. Empty when the folder cannot be made.
    QString newVoiceFilePath(const QString &suffix = QStringLiteral("m4a")) const;

    // Writes what is queued now, in one transaction.
    void flush();

    // Removes the user's file, its companions and the user's folder with the voice notes: at
    // sign-out. Only once that user's store is gone, or through eraseFiles().
    static void erase(const QString &base, const QString &userId);
    // Closes the file, forgets everything and erases it.
    void eraseFiles();

signals:
    // The file cannot be used; emitted once. Carries nothing private.
    void failed();

private:
    // A queued write; an invalid error when it went through.
    using Write = std::function<QSqlError(QSqlDatabase &)>;
    enum class Attempt { done, busy, broken, cannotCreate };

    Attempt attemptOpen();
    QSqlError load(QSqlDatabase &db);
    void moveAside() const;
    void close();
    void queue(Write write);
    QSqlError writePending();
    void fail(const char *what, const QSqlError &error = {});
    std::vector<StoredMessage> &messagesOf(const QString &chatId);
    void removeVoiceFile(const QString &path) const;
    void removeStrayVoiceFiles() const;

    QString m_userId;
    StoreLocation m_location;
    QString m_connection;
    bool m_failed = false;

    QList<Json> m_chats;
    QHash<QString, std::vector<StoredMessage>> m_messages;
    QHash<QString, QString> m_drafts;
    QHash<QString, QList<StoredOutgoing>> m_outgoing;

    QList<Write> m_pending;
    // At most this many rows of each conversation read so far are in the file.
    QHash<QString, int> m_rowsInFile;
    QStringList m_trimPending;
    // Voice files of removed messages, deleted once their rows are gone from the file.
    QStringList m_voiceFilesPending;
    QTimer m_flushTimer;
};
