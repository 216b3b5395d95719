#pragma once

#include "features/chat/message_list.h"

#include <QAbstractListModel>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class ChatController;

// The messages of a conversation as list rows, newest first. Each new state reaches the view as
// row inserts, removals and changes matched by message id, never as a reset, so a list that is
// shown keeps its scroll position and its delegates.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the conversation view's state")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ChatIdRole,
        SenderIdRole,
        ContentRole,
        CreatedAtRole,
        EditedAtRole,
        StatusRole,
        // The server's text, or none while the user's own note uploads.
        MediaUrlRole,
        // Where the note plays from; empty when it has none or points where the client does not
        // fetch from.
        MediaSourceRole,
        MediaDurationRole,
        IsVoiceRole,
        // The time of day shown in the bubble, formatted here once rather than per binding.
        TimeTextRole,
        // An own message the server did not take; it waits for "Retry" or "Delete".
        SendFailedRole,
        // An own message that waits for the network to come back.
        WaitingForNetworkRole,
    };

    explicit MessageListModel(QObject *parent = nullptr);

    // What a relative media URL is resolved against: the server's address.
    void setMediaBaseUrl(const QUrl &baseUrl);
    // Follows the controller's state from now on; none empties the list.
    void setController(ChatController *controller);
    // Brings the rows to these messages.
    void apply(const MessageList &messages);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void applyMiddle(qsizetype first, qsizetype oldCount, const MessageList &next,
                     qsizetype newCount);
    void insertRun(qsizetype at, const MessageList &next, qsizetype from, qsizetype count);
    void removeRun(qsizetype at, qsizetype count);

    QPointer<ChatController> m_controller;
    QMetaObject::Connection m_subscription;
    MessageList m_rows;
    QUrl m_mediaBaseUrl;
};
