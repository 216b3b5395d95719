#include "features/chat/chat_format.h"

#include <algorithm>

namespace {
int defaultPort(const QUrl &url) {
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}
} // namespace

QString formatTime(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString formatVoiceDuration(std::optional<qint64> milliseconds) {
    const qint64 seconds = milliseconds.value_or(0) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

qreal voiceBubbleWidth(std::optional<qint64> durationMs, qreal viewWidth) {
    const qreal base = durationMs.value_or(5000) < 60000 ? 180 : 220;
    const qreal widest = viewWidth * 0.75 - 24;
    // A view too narrow for the smallest bubble gets one that still fits it.
    if (widest < 140)
        return std::max<qreal>(widest, 0);
    return std::clamp<qreal>(base, 140, widest);
}

QList<int> voiceBars(const QString &seed) {
    // FNV-1a over the UTF-8 bytes: stable across runs and builds, unlike qHash.
    quint32 hash = 2166136261u;
    for (const char byte : seed.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    QList<int> heights;
    heights.reserve(24);
    for (int i = 0; i < 24; ++i)
        heights.append(int((hash >> (i % 8)) & 15u) * 3 + 6);
    return heights;
}

QString voiceBarSeed(const std::optional<QString> &mediaUrl, std::optional<qint64> durationMs) {
    if (mediaUrl)
        return *mediaUrl;
    if (durationMs)
        return QString::number(*durationMs);
    return QStringLiteral("x");
}

QUrl absoluteMediaUrl(const QString &url, const QUrl &baseUrl) {
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))) {
        const QUrl absolute(url);
        // The server may point elsewhere only over https; plain http only back to itself.
        const bool sameOrigin =
            absolute.scheme() == baseUrl.scheme() && absolute.host() == baseUrl.host() &&
            absolute.port(defaultPort(absolute)) == baseUrl.port(defaultPort(baseUrl));
        return absolute.scheme() == QLatin1String("https") || sameOrigin ? absolute : QUrl();
    }
    QUrl absolute;
    absolute.setScheme(baseUrl.scheme());
    absolute.setHost(baseUrl.host());
    absolute.setPort(baseUrl.port());
    // Tolerant: an escape the server already made is kept, what a path cannot hold is encoded.
    absolute.setPath(url.startsWith(QLatin1Char('/')) ? url : QLatin1Char('/') + url,
                     QUrl::TolerantMode);
    return absolute;
}

std::optional<qint64> optionalMillis(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}
