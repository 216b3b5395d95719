#include "features/chat/instant.h"

#include <QRegularExpression>
#include <chrono>

namespace {

qint64 floorDiv(qint64 value, qint64 divisor) {
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

constexpr qint64 microsPerSecond = 1'000'000;
constexpr qint64 microsPerDay = 86'400 * microsPerSecond;

struct DateParts {
    int year = 0;
    std::optional<std::pair<int, int>> monthDay; // calendar date
    std::optional<int> dayOfYear;                // ordinal date
    std::optional<std::pair<int, int>> weekDay;  // ISO week and weekday, Monday = 1
};

std::optional<QDate> dateOf(const DateParts &parts) {
    if (parts.monthDay) {
        const QDate date(parts.year, parts.monthDay->first, parts.monthDay->second);
        return date.isValid() ? std::optional(date) : std::nullopt;
    }
    const QDate newYear(parts.year, 1, 1);
    if (!newYear.isValid())
        return std::nullopt;
    if (parts.dayOfYear) {
        if (*parts.dayOfYear < 1 || *parts.dayOfYear > newYear.daysInYear())
            return std::nullopt;
        return newYear.addDays(*parts.dayOfYear - 1);
    }
    // Week 1 is the week holding January 4th; the last week holds December 28th.
    const auto [week, weekday] = parts.weekDay.value_or(std::pair(0, 0));
    if (week < 1 || week > QDate(parts.year, 12, 28).weekNumber())
        return std::nullopt;
    const QDate january4(parts.year, 1, 4);
    return january4.addDays(1 - january4.dayOfWeek() + (week - 1) * 7 + (weekday - 1));
}

// Microseconds from midnight; the fraction belongs to the last part given. Up to 24:00 (the
// end of the day) and a leap second 60. None when a part is out of range.
std::optional<qint64> microsOfDay(std::optional<int> hours, std::optional<int> minutes,
                                  std::optional<int> seconds, const QString &fraction) {
    if (!hours)
        return 0;
    if (*hours > 24 || minutes.value_or(0) > 59 || seconds.value_or(0) > 60)
        return std::nullopt;
    const qint64 unit = seconds   ? microsPerSecond
                        : minutes ? 60 * microsPerSecond
                                  : 3600 * microsPerSecond;
    // Nine digits keep the product in range; what lies beyond a microsecond is dropped.
    const QString digits = fraction.left(9);
    qint64 scale = 1;
    for (qsizetype i = 0; i < digits.size(); ++i)
        scale *= 10;
    const qint64 fractionMicros = digits.isEmpty() ? 0 : digits.toLongLong() * unit / scale;
    const qint64 total = *hours * 3600 * microsPerSecond +
                         minutes.value_or(0) * 60 * microsPerSecond +
                         seconds.value_or(0) * microsPerSecond + fractionMicros;
    if (*hours == 24 && total != 24 * 3600 * microsPerSecond)
        return std::nullopt;
    return total;
}

} // namespace

Instant Instant::nowLocal() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::microseconds>(now).count(), false};
}

std::optional<Instant> Instant::parse(const QString &text) {
    // Calendar (extended or basic), ordinal or week date; a time in extended or basic form,
    // down to hours, minutes or seconds, where the last part may carry a fraction after "." or
    // ","; a zone "Z", "+hh", "+hhmm" or "+hh:mm".
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]\d{4,6}|\d{4})(?:-(\d\d)-(\d\d)|(\d\d)(\d\d)|-?(\d{3})|-?W(\d\d)-?([1-7])))"
        R"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d))?)?(?:[.,](\d+))?)"
        R"(\s?(?:([zZ])|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;

    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const auto part = [&match, &number](int group) {
        return match.hasCaptured(group) ? std::optional(number(group)) : std::nullopt;
    };
    const auto pair = [&match, &number](int group) {
        return match.hasCaptured(group) ? std::optional(std::pair(number(group), number(group + 1)))
                                        : std::nullopt;
    };
    DateParts parts{.year = number(1), .dayOfYear = part(6), .weekDay = pair(7)};
    parts.monthDay = match.hasCaptured(2) ? pair(2) : pair(4);
    const auto date = dateOf(parts);
    const auto micros = microsOfDay(part(9), part(10), part(11), match.captured(12));
    if (!date || !micros)
        return std::nullopt;

    const bool zoned = match.hasCaptured(13) || match.hasCaptured(14);
    qint64 offsetMinutes = 0;
    if (match.hasCaptured(14)) {
        if (number(15) > 23 || number(16) > 59) // "" reads as 0
            return std::nullopt;
        offsetMinutes =
            (match.captured(14) == QLatin1String("-") ? -1 : 1) * (number(15) * 60 + number(16));
    }
    // 24:00 and a leap second run into the next day; the wall clock is read on that day.
    const QDate day = date->addDays(*micros / microsPerDay);
    const qint64 withinDay = *micros % microsPerDay;
    const qint64 ms = QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(withinDay / 1000)),
                                zoned ? Qt::UTC : Qt::LocalTime)
                          .toMSecsSinceEpoch() -
                      offsetMinutes * 60'000;
    return Instant{ms * 1000 + withinDay % 1000, zoned};
}

QDateTime Instant::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(floorDiv(microsSinceEpoch, 1000),
                                          utc ? Qt::UTC : Qt::LocalTime);
}

QString Instant::utcMillisText() const {
    const auto millis = QDateTime::fromMSecsSinceEpoch(floorDiv(microsSinceEpoch, 1000), Qt::UTC);
    return millis.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString Instant::utcMicrosText() const {
    const qint64 seconds = floorDiv(microsSinceEpoch, 1'000'000);
    const qint64 fraction = microsSinceEpoch - seconds * 1'000'000;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) +
           QStringLiteral("%1Z").arg(fraction, 6, 10, QLatin1Char('0'));
}
