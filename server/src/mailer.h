#pragma once

#include <QString>

namespace olvista::server {

// The development mailer: nothing leaves the machine. Each mail is printed to standard output
// and, when an outbox folder is set, written there as one file.
//
// Outbox file format: the name is "<milliseconds since epoch, 13 digits>-<counter, 6 digits>.txt",
// so sorting names sorts mails by sending order; the name never contains the address. The
// content is a header block ("To: <address>", "Subject: ...", "Mode: login|register"), a blank
// line, then the body, in which the code stands alone on its own line as six digits.
//
// A mail's file is removed once its code has expired (removeExpired), so the outbox never holds
// a code that still matters longer than needed, nor piles up.
class DevMailer {
public:
    DevMailer(const QString &outboxDir, qint64 codeLifetimeMs);

    void sendCode(const QString &email, const QString &mode, const QString &code);
    void removeExpired(qint64 now);

private:
    QString m_outboxDir;
    qint64 m_codeLifetimeMs;
    int m_counter = 0;
};

} // namespace olvista::server
