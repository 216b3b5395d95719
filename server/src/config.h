#pragma once

#include <QString>

namespace olvista::server {

enum class PaymentMode { Instant, Link };

// Guessing limits of the sign-in codes; a count of 0 lifts that limit.
struct SignInLimitsConfig {
    qint64 windowSeconds = 3600;
    qint64 codeIntervalSeconds = 30;
    int codesPerWindow = 10;
    int wrongCodesPerWindow = 10;
    // Code requests and wrong codes together, from one client address.
    int clientAttemptsPerWindow = 100;
};

struct Config {
    quint16 port = 8765;
    QString dbPath;
    QString outboxDir;
    QString ownerEmail = QStringLiteral("owner@olvista.local");
    int accessTtlSeconds = 900;
    PaymentMode payments = PaymentMode::Instant;
    qint64 uploadLimit = 10 * 1024 * 1024;
    qint64 codeLifetimeSeconds = 600;
    SignInLimitsConfig signInLimits;
};

} // namespace olvista::server
