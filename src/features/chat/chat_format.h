#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

// Hours and minutes on a 24-hour clock in the device's local time, e.g. "09:05".
QString formatTime(const QDateTime &time);
// Minutes and two-digit seconds, the fraction of a second dropped; none counts as 0.
QString formatVoiceDuration(std::optional<qint64> milliseconds);

// Width of a voice note's bubble: longer notes get a wider one, within the view's limits.
qreal voiceBubbleWidth(std::optional<qint64> durationMs, qreal viewWidth);

// 24 bar heights standing in for a waveform, the same for the same seed on every run.
QList<int> voiceBars(const QString &seed);
// The seed of a note's bars: its media URL, else its length in milliseconds, else "x".
QString voiceBarSeed(const std::optional<QString> &mediaUrl, std::optional<qint64> durationMs);

// A media URL as given when absolute and https or on the base URL's own scheme, host and port
// (any other absolute URL gives an empty one, which plays nothing); else the text as the path on
// the base URL's scheme, host and port, percent-encoded where a path needs it.
QUrl absoluteMediaUrl(const QString &url, const QUrl &baseUrl);

// A QML value that may be undefined or null as an optional number.
std::optional<qint64> optionalMillis(const QVariant &value);
