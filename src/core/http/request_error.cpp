/*
 * Gives request failures a fixed text form for messages and logs, and turns an answer's bytes into
 * JSON without throwing on malformed input.
 */
#include "core/http/request_error.h"

QString toString(RequestErrorKind kind) {
    switch (kind) {
    case RequestErrorKind::connectTimeout:
        return QStringLiteral("RequestErrorKind.connectTimeout");
    case RequestErrorKind::sendTimeout:
        return QStringLiteral("RequestErrorKind.sendTimeout");
    case RequestErrorKind::receiveTimeout:
        return QStringLiteral("RequestErrorKind.receiveTimeout");
    case RequestErrorKind::badCertificate:
        return QStringLiteral("RequestErrorKind.badCertificate");
    case RequestErrorKind::badStatus:
        return QStringLiteral("RequestErrorKind.badStatus");
    case RequestErrorKind::cancelled:
        return QStringLiteral("RequestErrorKind.cancelled");
    case RequestErrorKind::connectionError:
        return QStringLiteral("RequestErrorKind.connectionError");
    case RequestErrorKind::other:
        return QStringLiteral("RequestErrorKind.other");
    }
    return {};
}

QString logText(const RequestError &error) {
    // Only a failure that carries an answer has a status to add: badStatus with 404 gives
    // "RequestErrorKind.badStatus 404".
    return error.response
               ? QStringLiteral("%1 %2").arg(toString(error.kind)).arg(error.response->status)
               : toString(error.kind);
}

std::optional<Json> decodeBody(const QByteArray &bytes) {
    // Whitespace alone counts as empty and yields a JSON null, which callers can tell apart from
    // the nullopt of an unreadable body.
    if (bytes.trimmed().isEmpty())
        return Json();
    auto value = parseOutsideJson(bytes);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}
