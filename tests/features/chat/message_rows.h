/*
 * Gives tests one comparable row that can be made from a ChatMessage or read through the model's
 * roles, and a mirror that collects rows read the second way.
 */
#pragma once

#include "features/chat/message_list_model.h"
#include "support/row_mirror.h"

#include <QStringList>

// One row of the message list as a view reads it.
struct MessageRow {
    QString id;
    QString content;
    QString status;
    bool sendFailed = false;

    friend bool operator==(const MessageRow &, const MessageRow &) = default;

    // The status is turned into text because read() takes it from StatusRole as a string. A field
    // added to one of the two functions must be added to the other, or equal messages compare
    // unequal.
    static MessageRow of(const ChatMessage &message) {
        return MessageRow{message.id, message.content, textForm(message.status),
                          message.sendFailed};
    }
    // A role without a value gives an empty string or false, not an error.
    static MessageRow read(const QModelIndex &index) {
        return MessageRow{index.data(MessageListModel::IdRole).toString(),
                          index.data(MessageListModel::ContentRole).toString(),
                          index.data(MessageListModel::StatusRole).toString(),
                          index.data(MessageListModel::SendFailedRole).toBool()};
    }
};

class MessageRowMirror : public RowMirror<MessageRow> {
public:
    explicit MessageRowMirror(const MessageListModel &model)
        : RowMirror(model, &MessageRow::read) {}

    QStringList ids() const {
        QStringList ids;
        for (const MessageRow &row : rows())
            ids.append(row.id);
        return ids;
    }
    QStringList contents() const {
        QStringList contents;
        for (const MessageRow &row : rows())
            contents.append(row.content);
        return contents;
    }
};
