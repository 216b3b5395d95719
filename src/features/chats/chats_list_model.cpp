#include "features/chats/chats_list_model.h"

#include <QHash>

ChatsListModel::ChatsListModel(QObject *parent) : QAbstractListModel(parent) {}

// Rows whose chat is gone are removed first; then each position takes the row of the wanted id:
// kept in place (changed if its content differs), moved up from further down (a conversation
// with news rising to the top), or inserted. What is left below the new length goes.
void ChatsListModel::apply(const QList<ChatRow> &next) {
    removeRowsNotIn(next);
    for (qsizetype at = 0; at < next.size(); ++at) {
        const qsizetype found = findId(next[at].id, at);
        if (found < 0) {
            beginInsertRows({}, int(at), int(at));
            m_rows.insert(at, next[at]);
            endInsertRows();
            continue;
        }
        if (found > at) {
            beginMoveRows({}, int(found), int(found), {}, int(at));
            m_rows.move(found, at);
            endMoveRows();
        }
        if (m_rows[at] != next[at]) {
            m_rows[at] = next[at];
            emit dataChanged(index(int(at)), index(int(at)));
        }
    }
    if (m_rows.size() > next.size()) {
        beginRemoveRows({}, int(next.size()), int(m_rows.size() - 1));
        m_rows.remove(next.size(), m_rows.size() - next.size());
        endRemoveRows();
    }
}

// A chat id the server sends twice keeps as many rows as it has in `next`.
void ChatsListModel::removeRowsNotIn(const QList<ChatRow> &next) {
    QHash<QString, int> wanted;
    for (const auto &row : next)
        wanted[row.id] += 1;
    qsizetype at = 0;
    while (at < m_rows.size()) {
        auto &left = wanted[m_rows[at].id];
        if (left > 0) {
            left -= 1;
            ++at;
            continue;
        }
        qsizetype end = at + 1;
        while (end < m_rows.size() && wanted.value(m_rows[end].id) == 0)
            ++end;
        beginRemoveRows({}, int(at), int(end - 1));
        m_rows.remove(at, end - at);
        endRemoveRows();
    }
}

int ChatsListModel::rowOf(const QString &chatId) const {
    return int(findId(chatId, 0));
}

qsizetype ChatsListModel::findId(const QString &id, qsizetype from) const {
    for (qsizetype at = from; at < m_rows.size(); ++at) {
        if (m_rows[at].id == id)
            return at;
    }
    return -1;
}

int ChatsListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatsListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatRow &row = m_rows.at(index.row());
    switch (role) {
    case ChatIdRole:
        return row.id;
    case KindRole:
        return int(row.kind);
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case AvatarLetterRole:
        return row.avatarLetter;
    case PreviewRole:
        return row.preview;
    case OwnedRole:
        return row.owned;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatsListModel::roleNames() const {
    return {
        {ChatIdRole, "chatId"},   {KindRole, "kind"},
        {TitleRole, "title"},     {AvatarLetterRole, "avatarLetter"},
        {PreviewRole, "preview"}, {OwnedRole, "owned"},
    };
}
