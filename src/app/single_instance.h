#pragma once

#include <QCoro/QCoroTask>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <chrono>

// One client per user: two would share the one stored session. The first start holds a lock
// file and listens on a local socket beside it; a later start asks that one to come to the
// front and then ends. A lock left by a client that crashed is taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        primary,   // this process runs the client
        secondary, // the running client was asked to come to the front: this one ends
        failed,    // another process holds the lock but did not answer in time
    };

    // `folder` is private to the user (the runtime folder); `key` names the lock and socket.
    SingleInstance(const QString &folder, const QString &key, QObject *parent = nullptr);

    QCoro::Task<Role> claim(std::chrono::milliseconds patience = std::chrono::seconds(10));

signals:
    void activationRequested();

private:
    void answer(QLocalSocket *socket);

    QString m_serverName;
    QLockFile m_lock;
    QLocalServer m_server;
};

// The folder private to the user that holds the lock and the socket.
QString singleInstanceFolder();
