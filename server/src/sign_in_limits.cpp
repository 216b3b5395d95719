/*
 * Limits sign-in attempts by keeping, per key, a list of event times in milliseconds and refusing
 * once a list holds its limit. Each check and each record goes through recent(), which trims the
 * list to the window first. admitCodeRequest checks and records in one step; admitCodeFor and
 * admitVerification only check, so the caller must report the outcome through sent() or
 * wrongCode().
 */
#include "sign_in_limits.h"

#include "api_error.h"

namespace olvista::server {

namespace {
[[noreturn]] void refuse() {
    throw ApiError(429, QStringLiteral("Too many attempts, try again later"));
}

// A limit of 0 or less switches that check off.
bool full(const QList<qint64> &times, int limit) {
    return limit > 0 && times.size() >= limit;
}
} // namespace

SignInLimits::SignInLimits(const SignInLimitsConfig &config) : m_config(config) {}

QList<qint64> &SignInLimits::recent(Times &times, const QString &key, qint64 now) {
    // Must run before the reference below is taken, since it may erase entries from the same map.
    forgetIdle(now);
    auto &list = times[key];
    const qint64 windowStart = now - m_config.windowSeconds * 1000;
    // Times are appended in order, so the expired ones are all at the front. With a 60 s window
    // and now at 100000, a time of 40000 is dropped and 40001 stays.
    while (!list.isEmpty() && list.first() <= windowStart)
        list.removeFirst();
    return list;
}

// Addresses nobody has tried for a whole window are dropped, so that many addresses tried once
// each do not pile up.
void SignInLimits::forgetIdle(qint64 now) {
    const qint64 windowMs = m_config.windowSeconds * 1000;
    // Sweeps all three maps at most once per window, so the full scan is not paid on every call.
    if (now - m_lastSweepMs < windowMs)
        return;
    m_lastSweepMs = now;
    for (Times *times : {&m_codesSent, &m_wrongCodes, &m_clientAttempts}) {
        times->removeIf([&](Times::iterator entry) {
            return entry.value().isEmpty() || entry.value().last() <= now - windowMs;
        });
    }
}

void SignInLimits::admitCodeRequest(const QString &client, qint64 now) {
    auto &attempts = recent(m_clientAttempts, client, now);
    if (full(attempts, m_config.clientAttemptsPerWindow))
        refuse();
    // Only admitted requests are recorded, so being refused does not prolong the refusal.
    attempts.append(now);
}

void SignInLimits::admitCodeFor(const QString &email, qint64 now) {
    const auto &sent = recent(m_codesSent, email, now);
    if (full(sent, m_config.codesPerWindow))
        refuse();
    // Besides the count per window, two codes to one address must lie at least the configured
    // interval apart; an interval of 0 never refuses here.
    if (!sent.isEmpty() && now - sent.last() < m_config.codeIntervalSeconds * 1000)
        refuse();
}

void SignInLimits::sent(const QString &email, qint64 now) {
    recent(m_codesSent, email, now).append(now);
}

void SignInLimits::admitVerification(const QString &email, const QString &client, qint64 now) {
    if (full(recent(m_wrongCodes, email, now), m_config.wrongCodesPerWindow) ||
        full(recent(m_clientAttempts, client, now), m_config.clientAttemptsPerWindow))
        refuse();
}

void SignInLimits::wrongCode(const QString &email, const QString &client, qint64 now) {
    recent(m_wrongCodes, email, now).append(now);
    recent(m_clientAttempts, client, now).append(now);
}

} // namespace olvista::server
