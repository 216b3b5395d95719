#pragma once

#include "features/chats/chat_row.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The rows of the conversations list. A reload reaches the view as row removals, moves, inserts
// and changes matched by chat id, never as a reset, so the current row and the scroll position of
// a shown list survive it.
class ChatsListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the conversations list's view model")

public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1,
        KindRole,
        TitleRole,
        AvatarLetterRole,
        PreviewRole,
        OwnedRole,
    };

    explicit ChatsListModel(QObject *parent = nullptr);

    // Brings the rows to `next`, in its order.
    void apply(const QList<ChatRow> &next);
    const QList<ChatRow> &rows() const { return m_rows; }
    // The first row of this chat, or -1.
    Q_INVOKABLE int rowOf(const QString &chatId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void removeRowsNotIn(const QList<ChatRow> &next);
    qsizetype findId(const QString &id, qsizetype from) const;

    QList<ChatRow> m_rows;
};
