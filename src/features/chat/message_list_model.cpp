#include "features/chat/message_list_model.h"

#include "features/chat/chat_controller.h"
#include "features/chat/chat_format.h"

#include <QSet>

MessageListModel::MessageListModel(QObject *parent) : QAbstractListModel(parent) {}

void MessageListModel::setMediaBaseUrl(const QUrl &baseUrl) {
    if (baseUrl == m_mediaBaseUrl)
        return;
    m_mediaBaseUrl = baseUrl;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {MediaSourceRole});
}

void MessageListModel::setController(ChatController *controller) {
    disconnect(m_subscription);
    m_controller = controller;
    if (!controller) {
        apply({});
        return;
    }
    m_subscription =
        connect(controller, &ChatController::stateChanged, this,
                [this](const ChatState &, const ChatState &next) { apply(next.messages); });
    apply(controller->state().messages);
}

// Rows kept by pointer at both ends are untouched; only the span between them is compared, by
// id. A new message, an edit, a read mark or a deletion is thus one insert, change or removal
// whatever the length of the list, and the shared runs at both ends are skipped whole.
void MessageListModel::apply(const MessageList &next) {
    const qsizetype oldSize = m_rows.size();
    const qsizetype newSize = next.size();
    const qsizetype shorter = std::min(oldSize, newSize);
    const qsizetype prefix = m_rows.sharedPrefix(next);
    const qsizetype suffix = std::min(m_rows.sharedSuffix(next), shorter - prefix);
    applyMiddle(prefix, oldSize - prefix - suffix, next, newSize - prefix - suffix);
    // Every row now holds the same message as `next`; sharing it keeps later diffs cheap.
    m_rows = next;
}

void MessageListModel::applyMiddle(qsizetype first, qsizetype oldCount, const MessageList &next,
                                   qsizetype newCount) {
    if (oldCount == 0 && newCount == 0)
        return;
    // The single-step cases take the new list as it is, with no copy of their own.
    if (oldCount == 0) {
        beginInsertRows({}, int(first), int(first + newCount - 1));
        m_rows = next;
        endInsertRows();
        return;
    }
    if (newCount == 0) {
        beginRemoveRows({}, int(first), int(first + oldCount - 1));
        m_rows = next;
        endRemoveRows();
        return;
    }
    bool sameIds = oldCount == newCount;
    for (qsizetype i = 0; sameIds && i < oldCount; ++i)
        sameIds = m_rows.at(first + i)->id == next.at(first + i)->id;
    if (sameIds) {
        // The ends of the span differ by pointer, so both are changed rows.
        m_rows = next;
        emit dataChanged(index(int(first)), index(int(first + oldCount - 1)));
        return;
    }
    // Rows whose id is gone are removed, the rest are walked in order against the new span: a
    // row of the same id is changed in place, new ids are inserted before it, and old rows left
    // over (moved or doubled ids) are removed at the end.
    QSet<QString> wanted;
    for (qsizetype i = 0; i < newCount; ++i)
        wanted.insert(next.at(first + i)->id);
    for (qsizetype i = first + oldCount - 1; i >= first; --i) {
        if (!wanted.contains(m_rows.at(i)->id)) {
            removeRun(i, 1);
            --oldCount;
        }
    }
    qsizetype row = first;
    qsizetype remainingOld = oldCount;
    qsizetype changedFirst = -1;
    qsizetype changedLast = -1;
    for (qsizetype j = first; j < first + newCount;) {
        if (remainingOld > 0 && m_rows.at(row)->id == next.at(j)->id) {
            if (m_rows.at(row) != next.at(j)) {
                m_rows.replace(row, next.at(j));
                changedFirst = changedFirst < 0 ? row : changedFirst;
                changedLast = row;
            }
            ++row;
            ++j;
            --remainingOld;
            continue;
        }
        qsizetype run = 1;
        while (j + run < first + newCount &&
               !(remainingOld > 0 && m_rows.at(row)->id == next.at(j + run)->id)) {
            ++run;
        }
        insertRun(row, next, j, run);
        row += run;
        j += run;
    }
    if (remainingOld > 0)
        removeRun(row, remainingOld);
    if (changedFirst >= 0)
        emit dataChanged(index(int(changedFirst)), index(int(changedLast)));
}

void MessageListModel::insertRun(qsizetype at, const MessageList &next, qsizetype from,
                                 qsizetype count) {
    beginInsertRows({}, int(at), int(at + count - 1));
    for (qsizetype i = 0; i < count; ++i)
        m_rows.insert(at + i, next.at(from + i));
    endInsertRows();
}

void MessageListModel::removeRun(qsizetype at, qsizetype count) {
    beginRemoveRows({}, int(at), int(at + count - 1));
    m_rows.remove(at, count);
    endRemoveRows();
}

int MessageListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatMessage &message = *m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return message.id;
    case ChatIdRole:
        return message.chatId;
    case SenderIdRole:
        return message.senderId;
    case Qt::DisplayRole:
    case ContentRole:
        return message.content;
    case CreatedAtRole:
        return message.createdAt.toDateTime();
    case EditedAtRole:
        return message.editedAt ? QVariant(message.editedAt->toDateTime()) : QVariant();
    case StatusRole:
        return textForm(message.status);
    case MediaUrlRole:
        return message.mediaUrl ? QVariant(*message.mediaUrl) : QVariant();
    case MediaSourceRole:
        return message.mediaUrl ? absoluteMediaUrl(*message.mediaUrl, m_mediaBaseUrl) : QUrl();
    case MediaDurationRole:
        return message.mediaDuration ? QVariant(*message.mediaDuration) : QVariant();
    case IsVoiceRole:
        return message.isVoice();
    case TimeTextRole:
        return formatTime(message.createdAt.toDateTime());
    case SendFailedRole:
        return message.sendFailed;
    case WaitingForNetworkRole:
        return message.waitingForNetwork;
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const {
    return {
        {IdRole, "messageId"},
        {ChatIdRole, "chatId"},
        {SenderIdRole, "senderId"},
        {ContentRole, "content"},
        {CreatedAtRole, "createdAt"},
        {EditedAtRole, "editedAt"},
        {StatusRole, "status"},
        {MediaUrlRole, "mediaUrl"},
        {MediaSourceRole, "mediaSource"},
        {MediaDurationRole, "mediaDuration"},
        {IsVoiceRole, "isVoice"},
        {TimeTextRole, "timeText"},
        {SendFailedRole, "sendFailed"},
        {WaitingForNetworkRole, "waitingForNetwork"},
    };
}
