#pragma once

#include "config.h"

#include <QHash>
#include <QList>
#include <QString>

namespace olvista::server {

// How often codes may be asked for and guessed, per address and per client address, over a
// sliding window. Kept in memory: a restart forgets it. A refusal throws ApiError 429.
class SignInLimits {
public:
    explicit SignInLimits(const SignInLimitsConfig &config);

    // Every code request counts against the client; one that will send a code is also checked
    // against the address, with sent() recording it there.
    void admitCodeRequest(const QString &client, qint64 now);
    void admitCodeFor(const QString &email, qint64 now);
    void sent(const QString &email, qint64 now);

    void admitVerification(const QString &email, const QString &client, qint64 now);
    void wrongCode(const QString &email, const QString &client, qint64 now);

private:
    using Times = QHash<QString, QList<qint64>>;

    // The times of `key` still inside the window, older ones dropped.
    QList<qint64> &recent(Times &times, const QString &key, qint64 now);
    void forgetIdle(qint64 now);

    SignInLimitsConfig m_config;
    Times m_codesSent;
    Times m_wrongCodes;
    Times m_clientAttempts;
    qint64 m_lastSweepMs = 0;
};

} // namespace olvista::server
