#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// A point in time to the microsecond that remembers whether it was given in UTC or as a local
// wall-clock time; QDateTime alone stops at milliseconds.
struct Instant {
    qint64 microsSinceEpoch = 0;
    bool utc = false;

    static Instant nowLocal();
    static Instant fromMicros(qint64 micros, bool utc = false) { return {micros, utc}; }
    // An ISO 8601 date (calendar, ordinal or week; extended or basic format), optionally with
    // a time down to hours, minutes or seconds whose last part may have a fraction ("." or
    // ","), and a zone ("Z" or an offset); "T" or a space between date and time. With a zone
    // the instant is in UTC, without one it is local time. None when the text is not such a
    // date-time.
    static std::optional<Instant> parse(const QString &text);

    // Milliseconds only, in the instant's own UTC or local time.
    QDateTime toDateTime() const;
    // The instant in UTC as date, "T", hours, minutes, seconds with milliseconds (any finer
    // fraction dropped) and "Z".
    QString utcMillisText() const;
    // The instant in UTC to the microsecond, in a form parse() reads back exactly.
    QString utcMicrosText() const;

    friend bool operator==(const Instant &, const Instant &) = default;
};
