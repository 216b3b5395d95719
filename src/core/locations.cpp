/*
 * Percent-encodes the id, so "a/b" gives "/chat/a%2Fb", still one segment.
 */
#include "core/locations.h"

#include <QUrl>

QString location::chat(const QString &chatId) {
    return QStringLiteral("/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(chatId));
}
