#include "instant.h"

#include <QRegularExpression>
#include <chrono>

namespace {

qint64 floorDiv(qint64 value, qint64 divisor) {
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

} // namespace

Instant Instant::nowLocal() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::microseconds>(now).count(), false};
}

std::optional<Instant> Instant::parse(const QString &text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-(\d\d)-(\d\d))"
                       R"((?:[T ](\d\d):(\d\d)(?::(\d\d)(?:[.,](\d+))?)?)"
                       R"(\s?(?:([zZ])|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // Digits beyond the microsecond are dropped.
    const QString fraction = match.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
    const int micros = fraction.toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt(), micros / 1000);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    const bool zoned = match.hasCaptured(8) || match.hasCaptured(9);
    qint64 ms = QDateTime(date, time, zoned ? Qt::UTC : Qt::LocalTime).toMSecsSinceEpoch();
    if (match.hasCaptured(9)) {
        const int offsetMinutes =
            match.captured(10).toInt() * 60 + match.captured(11).toInt(); // "" reads as 0
        ms -= (match.captured(9) == QLatin1String("-") ? -1 : 1) * qint64(offsetMinutes) * 60000;
    }
    return Instant{ms * 1000 + micros % 1000, zoned};
}

QDateTime Instant::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(floorDiv(microsSinceEpoch, 1000),
                                          utc ? Qt::UTC : Qt::LocalTime);
}

QString Instant::utcSecondsText() const {
    const auto seconds =
        QDateTime::fromSecsSinceEpoch(floorDiv(microsSinceEpoch, 1'000'000), Qt::UTC);
    return seconds.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}
