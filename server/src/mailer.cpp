/*
 * Prints each sign-in mail to standard output and, when an outbox folder is set, saves it there as
 * a file. sendCode() first clears out expired mails through removeExpired(), which reads a mail's
 * age from its file name, so the two must agree on the name format.
 */
#include "mailer.h"

#include "time_util.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>

namespace olvista::server {

DevMailer::DevMailer(const QString &outboxDir, qint64 codeLifetimeMs)
    : m_outboxDir(outboxDir), m_codeLifetimeMs(codeLifetimeMs) {
    if (!m_outboxDir.isEmpty())
        QDir().mkpath(m_outboxDir);
}

void DevMailer::removeExpired(qint64 now) {
    if (m_outboxDir.isEmpty())
        return;
    // Must match the names sendCode() builds; other .txt files in the folder are left alone.
    static const QRegularExpression mailName(QStringLiteral("^(\\d{13})-\\d{6}\\.txt$"));
    QDir outbox(m_outboxDir);
    for (const QString &name : outbox.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        const auto match = mailName.match(name);
        // With a lifetime of 600000 ms, a mail named 1700000000000 goes once now reaches
        // 1700000600000.
        if (match.hasMatch() && match.captured(1).toLongLong() + m_codeLifetimeMs <= now)
            outbox.remove(name);
    }
}

void DevMailer::sendCode(const QString &email, const QString &mode, const QString &code) {
    removeExpired(nowMs());
    // The three-argument arg() fills the places in one pass, so a "%2" inside the address is not
    // replaced.
    const QString text = QStringLiteral("To: %1\nSubject: Your Olvista sign-in code\nMode: %2\n\n"
                                        "Your Olvista code is:\n%3\n\n"
                                        "It expires in 10 minutes.\n")
                             .arg(email, mode, code);
    const QByteArray bytes = text.toUtf8();
    std::fputs("----- mail -----\n", stdout);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputs("----------------\n", stdout);
    std::fflush(stdout);

    if (m_outboxDir.isEmpty())
        return;
    // The counter separates mails sent within the same millisecond.
    const QString name = QStringLiteral("%1-%2.txt")
                             .arg(nowMs(), 13, 10, QLatin1Char('0'))
                             .arg(++m_counter, 6, 10, QLatin1Char('0'));
    // QSaveFile puts the file under its final name at commit(), so a reader polling the folder
    // does not find half a mail.
    QSaveFile file(QDir(m_outboxDir).filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        if (!file.commit())
            std::fputs("mailer: could not write to the outbox\n", stderr);
    }
}

} // namespace olvista::server
