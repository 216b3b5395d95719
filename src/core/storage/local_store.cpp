// The store's memory, which answers every read, and the writes each change queues.
#include "core/storage/local_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>

namespace {

QString textOf(const Json &record) {
    // A record read from outside is valid UTF-8; one built here might not be, and must not throw.
    return QString::fromStdString(record.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Runs one statement with its values in order.
QSqlError run(QSqlDatabase &db, const QString &sql, const QVariantList &values) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        return query.lastError();
    for (const QVariant &value : values) {
        // The driver writes a null string as NULL; an empty text is still a text.
        const bool nullText = !value.isNull() &&
                              value.metaType() == QMetaType::fromType<QString>() &&
                              value.toString().isNull();
        query.addBindValue(nullText ? QVariant(QStringLiteral("")) : value);
    }
    if (!query.exec())
        return query.lastError();
    return {};
}

bool comesBefore(const StoredMessage &a, const StoredMessage &b) {
    return a.createdAtMicros != b.createdAtMicros ? a.createdAtMicros < b.createdAtMicros
                                                  : a.id < b.id;
}

} // namespace

void LocalStore::replaceChats(const QList<Json> &records) {
    m_chats = records;
    QStringList texts;
    QSet<QString> listed;
    texts.reserve(records.size());
    for (const Json &record : records) {
        texts.append(textOf(record));
        if (const auto id = record.is_object() ? record.find("id") : record.end();
            id != record.end() && id->is_string())
            listed.insert(toQt(id->get<std::string>()));
    }
    // A conversation the user left or that was deleted keeps no messages here. What the user
    // wrote stays: its draft (the list may have been asked for before the conversation began)
    // and what waits in its outbox, to fail where the user sees it.
    const auto unlisted = [listed](const QString &chatId) { return !listed.contains(chatId); };
    m_messages.removeIf([&](const auto &kept) { return unlisted(kept.key()); });
    m_rowsInFile.removeIf([&](const auto &count) { return unlisted(count.key()); });
    queue([texts, unlisted](QSqlDatabase &db) {
        if (QSqlError error = run(db, QStringLiteral("DELETE FROM chats"), {}); error.isValid())
            return error;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (QSqlError error =
                    run(db, QStringLiteral("INSERT INTO chats (position, record) VALUES (?, ?)"),
                        {qint64(i), texts[i]});
                error.isValid())
                return error;
        }
        QSqlQuery kept(db);
        kept.setForwardOnly(true);
        if (!kept.exec(QStringLiteral("SELECT DISTINCT chat_id FROM messages")))
            return kept.lastError();
        QStringList gone;
        while (kept.next()) {
            if (const QString chatId = kept.value(0).toString(); unlisted(chatId))
                gone.append(chatId);
        }
        for (const QString &chatId : std::as_const(gone)) {
            if (QSqlError error =
                    run(db, QStringLiteral("DELETE FROM messages WHERE chat_id = ?"), {chatId});
                error.isValid())
                return error;
        }
        return QSqlError();
    });
    // Written at once: a conversation read later from the file must not bring the rows back.
    flush();
}

void LocalStore::upsertMessages(const QString &chatId, const QList<StoredMessage> &messages) {
    std::vector<StoredMessage> &kept = messagesOf(chatId);
    QList<QVariantList> rows;
    int added = 0;
    for (const StoredMessage &message : messages) {
        if (std::erase_if(kept, [&](const StoredMessage &old) { return old.id == message.id; }) ==
            0)
            ++added;
        kept.insert(std::upper_bound(kept.begin(), kept.end(), message, comesBefore), message);
        rows.append(
            QVariantList{chatId, message.id, message.createdAtMicros, textOf(message.record)});
    }
    if (kept.size() > size_t(messagesKept))
        kept.erase(kept.begin(), kept.end() - messagesKept);
    if (!persists())
        return;
    // A message that left memory may still be in the file, so the count only grows until a trim.
    int &inFile = m_rowsInFile[chatId];
    inFile += added;
    if (inFile > messagesKept + trimSlack) {
        if (!m_trimPending.contains(chatId))
            m_trimPending.append(chatId);
        inFile = messagesKept;
    }
    queue([rows](QSqlDatabase &db) {
        for (const QVariantList &row : rows) {
            if (QSqlError error =
                    run(db,
                        QStringLiteral("INSERT OR REPLACE INTO messages (chat_id, id, "
                                       "created_at, record) VALUES (?, ?, ?, ?)"),
                        row);
                error.isValid())
                return error;
        }
        return QSqlError();
    });
}

void LocalStore::removeMessage(const QString &chatId, const QString &messageId) {
    std::erase_if(messagesOf(chatId),
                  [&](const StoredMessage &message) { return message.id == messageId; });
    queue([chatId, messageId](QSqlDatabase &db) {
        return run(db, QStringLiteral("DELETE FROM messages WHERE chat_id = ? AND id = ?"),
                   {chatId, messageId});
    });
}

QList<Json> LocalStore::newestMessages(const QString &chatId, int count) {
    const std::vector<StoredMessage> &kept = messagesOf(chatId);
    const auto first = kept.end() - std::clamp<qsizetype>(count, 0, qsizetype(kept.size()));
    QList<Json> records;
    records.reserve(kept.end() - first);
    for (auto it = first; it != kept.end(); ++it)
        records.append(it->record);
    return records;
}

void LocalStore::setDraft(const QString &chatId, const QString &text) {
    if (text.isEmpty()) {
        m_drafts.remove(chatId);
        queue([chatId](QSqlDatabase &db) {
            return run(db, QStringLiteral("DELETE FROM drafts WHERE chat_id = ?"), {chatId});
        });
        return;
    }
    m_drafts.insert(chatId, text);
    queue([chatId, text](QSqlDatabase &db) {
        return run(db,
                   QStringLiteral("INSERT OR REPLACE INTO drafts (chat_id, text) VALUES (?, ?)"),
                   {chatId, text});
    });
}

void LocalStore::putOutgoing(const StoredOutgoing &message) {
    QList<StoredOutgoing> &queued = m_outgoing[message.chatId];
    queued.removeIf([&](const StoredOutgoing &old) { return old.localId == message.localId; });
    const auto place = std::upper_bound(
        queued.begin(), queued.end(), message,
        [](const StoredOutgoing &a, const StoredOutgoing &b) { return a.position < b.position; });
    queued.insert(place, message);
    queue([message](QSqlDatabase &db) {
        return run(db,
                   QStringLiteral("INSERT OR REPLACE INTO outbox (chat_id, local_id, position, "
                                  "created_at, state, text, voice_path, duration_ms, media_url) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {message.chatId, message.localId, message.position, message.createdAtMicros,
                    int(message.state), message.text, message.voicePath, message.durationMs,
                    message.mediaUrl ? QVariant(*message.mediaUrl)
                                     : QVariant(QMetaType::fromType<QString>())});
    });
}

void LocalStore::removeOutgoing(const QString &chatId, const QString &localId) {
    const auto queued = m_outgoing.find(chatId);
    if (queued == m_outgoing.end())
        return;
    QString voicePath;
    queued->removeIf([&](const StoredOutgoing &message) {
        if (message.localId != localId)
            return false;
        voicePath = message.voicePath;
        return true;
    });
    if (queued->isEmpty())
        m_outgoing.erase(queued);
    if (!persists()) {
        removeVoiceFile(voicePath);
        return;
    }
    // The file goes once its row is gone: a stop in between leaves a stray file, which the next
    // open removes, and never a message whose recording is missing.
    m_voiceFilesPending.append(voicePath);
    queue([chatId, localId](QSqlDatabase &db) {
        return run(db, QStringLiteral("DELETE FROM outbox WHERE chat_id = ? AND local_id = ?"),
                   {chatId, localId});
    });
}

QList<StoredOutgoing> LocalStore::outgoing(const QString &chatId) const {
    return m_outgoing.value(chatId);
}

QStringList LocalStore::chatsWithOutgoing() const {
    QStringList chats = m_outgoing.keys();
    chats.sort();
    return chats;
}

QString LocalStore::newVoiceFilePath(const QString &suffix) const {
    const QString folder = m_location.voiceFolder();
    if (!makeOwnerOnlyFolder(folder))
        return {};
    return QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                 QLatin1Char('.') + suffix);
}

void LocalStore::removeVoiceFile(const QString &path) const {
    if (path.isEmpty())
        return;
    // A path read back from the file could point anywhere: only the voice folder's own go.
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(cleaned).absolutePath() == QDir::cleanPath(m_location.voiceFolder()))
        QFile::remove(cleaned);
}
