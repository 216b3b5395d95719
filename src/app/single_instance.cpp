#include "app/single_instance.h"

#include "core/logging.h"

#include <QCoroLocalSocket>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

using namespace std::chrono_literals;

namespace {
const QByteArray activateRequest = QByteArrayLiteral("activate\n");
const QByteArray activatedAnswer = QByteArrayLiteral("activated\n");

QString serverNameFor(const QString &folder, const QString &key) {
#ifdef Q_OS_WIN
    // Pipe names are machine-wide: the user's own folder keeps users apart.
    const auto folderHash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
    return key + QLatin1Char('-') + QString::fromLatin1(folderHash.toHex().left(16));
#else
    return QDir(folder).filePath(key + QStringLiteral(".socket"));
#endif
}

std::chrono::milliseconds remaining(const QDeadlineTimer &deadline) {
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1));
}

// True when a running client took the request and answered it before the deadline.
QCoro::Task<bool> askToActivate(QString serverName, QDeadlineTimer deadline) {
    QLocalSocket socket;
    // Refused at once when nobody listens; only a pending connection is waited for.
    socket.connectToServer(serverName);
    if (socket.state() == QLocalSocket::ConnectingState)
        co_await qCoro(socket).waitForConnected(remaining(deadline));
    if (socket.state() != QLocalSocket::ConnectedState)
        co_return false;
    socket.write(activateRequest);
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !co_await qCoro(socket).waitForReadyRead(remaining(deadline)))
            co_return false;
    }
    co_return socket.readLine() == activatedAnswer;
}
} // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &key, QObject *parent)
    : QObject(parent), m_serverName(serverNameFor(folder, key)),
      m_lock(QDir(folder).filePath(key + QStringLiteral(".lock"))) {
    // Held for the whole run, however long: only a dead holder makes it stale.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (auto *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QCoro::Task<SingleInstance::Role> SingleInstance::claim(std::chrono::milliseconds patience) {
    QPointer self(this);
    const QDeadlineTimer deadline(patience);
    while (!deadline.hasExpired()) {
        if (m_lock.tryLock(0)) {
            // A socket file left by a client that crashed would block listening.
            QLocalServer::removeServer(m_serverName);
            if (m_server.listen(m_serverName))
                co_return Role::primary;
            qCDebug(logView) << "single instance: cannot listen:" << m_server.errorString();
            m_lock.unlock();
            co_return Role::failed;
        }
        // The holder may be between taking the lock and listening: ask again shortly.
        const bool answered = co_await askToActivate(m_serverName, deadline);
        if (!self)
            co_return Role::failed;
        if (answered)
            co_return Role::secondary;
        co_await QCoro::sleepFor(50ms);
        if (!self)
            co_return Role::failed;
    }
    qCDebug(logView) << "single instance: the running client did not answer";
    co_return Role::failed;
}

void SingleInstance::answer(QLocalSocket *socket) {
    // Only a short request line is expected; anything else ends the connection.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > activateRequest.size())
            socket->disconnectFromServer();
        return;
    }
    if (socket->readLine() == activateRequest) {
        emit activationRequested();
        socket->write(activatedAnswer);
        socket->flush();
    }
    socket->disconnectFromServer();
}

QString singleInstanceFolder() {
#ifdef Q_OS_WIN
    const auto location = QStandardPaths::AppLocalDataLocation;
#else
    const auto location = QStandardPaths::RuntimeLocation;
#endif
    const auto folder = QStandardPaths::writableLocation(location);
    QDir().mkpath(folder);
    return folder;
}
