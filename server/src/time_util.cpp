/*
 * Supplies the clock in epoch milliseconds, strictly increasing event times, and conversion to and
 * from ISO 8601 text.
 */
#include "time_util.h"

#include <QDateTime>
#include <algorithm>

namespace olvista::server {

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 nextEventMs(qint64 notBefore) {
    static qint64 last = 0;
    // With last at 1000 and the clock still at 1000 this gives 1001; a notBefore of 5000 lifts it
    // to 5000, and the next call gives at least 5001.
    last = std::max({nowMs(), last + 1, notBefore});
    return last;
}

QString isoFromMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

std::optional<qint64> msFromIso(const QString &text) {
    QString normalized = text.trimmed();
    // Index 10 is the separator after a yyyy-MM-dd date; a blank there is turned into the "T" the
    // ISO parser is given.
    if (normalized.size() > 10 && normalized.at(10) == QLatin1Char(' '))
        normalized[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(normalized, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Text without a zone parses as local time. Changing the spec keeps the clock reading, so
    // 12:00 becomes 12:00 UTC and is not shifted.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeSpec(Qt::UTC);
    return parsed.toMSecsSinceEpoch();
}

} // namespace olvista::server
