#pragma once

#include <QString>

namespace olvista::server {

enum class PaymentMode { Instant, Link };

struct Config {
    quint16 port = 8765;
    QString dbPath;
    QString outboxDir;
    QString ownerEmail = QStringLiteral("owner@olvista.local");
    int accessTtlSeconds = 900;
    PaymentMode payments = PaymentMode::Instant;
    qint64 uploadLimit = 10 * 1024 * 1024;
};

} // namespace olvista::server
