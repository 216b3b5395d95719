#pragma once

#include <QString>
#include <optional>

namespace olvista::server {

qint64 nowMs();
// The time of a new chat or message: now, but after every such time handed out before (and at
// least `notBefore`), so that ordering by latest activity never meets a tie.
qint64 nextEventMs(qint64 notBefore = 0);
// ISO 8601 in UTC with milliseconds and "Z": the form every time in the API takes.
QString isoFromMs(qint64 ms);
// Accepts ISO 8601 with or without fraction and zone (no zone means UTC).
std::optional<qint64> msFromIso(const QString &text);

} // namespace olvista::server
