/*
 * Turns failures into text for a view. For a request, the server's own words come first, then a
 * fixed text for a 401, then one chosen by the failure's kind, with the body written out by
 * bodyTextForm when the status was bad. Other exceptions go through failureText, which tells them
 * apart by their dynamic type.
 */
#include "core/http/failure_text.h"

#include "core/http/request_error.h"
#include "core/storage/secure_store.h"

#include <QCoreApplication>
#include <QStringList>

// Calls itself for nested values: {"errors": ["a", 2]} reads as {errors: [a, 2]}. Strings are
// taken out first because dump() would put quotes around them.
QString bodyTextForm(const Json &value) {
    if (value.is_string())
        return toQt(value.get<std::string>());
    if (value.is_object()) {
        QStringList members;
        for (const auto &[key, member] : value.items())
            members.append(toQt(key) + QLatin1String(": ") + bodyTextForm(member));
        return QLatin1Char('{') + members.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList items;
        for (const auto &item : value)
            items.append(bodyTextForm(item));
        return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    return toQt(value.dump());
}

std::optional<QString> serverMessage(const RequestError &error) {
    // HttpClient keeps a refusal that is not JSON as a JSON string, which has no members to
    // search.
    if (!error.response || !error.response->body.is_object())
        return std::nullopt;
    const auto &body = error.response->body;
    const auto message = body.find("message");
    if (message == body.end() || !message->is_string())
        return std::nullopt;
    return toQt(message->get<std::string>());
}

QString statusText(const RequestError &error) {
    return error.response ? QString::number(error.response->status) : QStringLiteral("unknown");
}

QString requestFailureText(const RequestError &error) {
    if (const auto message = serverMessage(error))
        return *message;
    // Must come before the switch, where a 401 would read as a plain bad status.
    if (error.response && error.response->status == 401)
        return QCoreApplication::translate("Failure", "Invalid or expired code");
    const auto null = QStringLiteral("null");
    const auto message = error.message.value_or(null);
    switch (error.kind) {
    case RequestErrorKind::connectTimeout:
        return QCoreApplication::translate("Failure", "Connection timeout (%1)").arg(message);
    case RequestErrorKind::receiveTimeout:
        return QCoreApplication::translate("Failure", "Receive timeout (%1)").arg(message);
    case RequestErrorKind::badCertificate:
        return QCoreApplication::translate("Failure", "SSL/TLS: server certificate rejected");
    case RequestErrorKind::badStatus:
        // Both values go into one arg() call, so a "%1" inside the body's text is not taken for a
        // placeholder. A 503 with {"error": "busy"} gives "Server responded 503: {error: busy}".
        return QCoreApplication::translate("Failure", "Server responded %1: %2")
            .arg(error.response ? QString::number(error.response->status) : null,
                 error.response ? bodyTextForm(error.response->body) : null);
    case RequestErrorKind::connectionError:
        return QCoreApplication::translate("Failure", "Connection error: %1").arg(message);
    case RequestErrorKind::sendTimeout:
    case RequestErrorKind::cancelled:
    case RequestErrorKind::other:
        break;
    }
    return QCoreApplication::translate("Failure", "DETAIL (%1): %2")
        .arg(toString(error.kind), message);
}

QString failureText(const std::exception &error) {
    const auto detail = QString::fromUtf8(error.what());
    // The pointer form of the cast yields null for other types, where a reference cast would
    // throw.
    if (dynamic_cast<const SecureStoreError *>(&error))
        return QCoreApplication::translate("Failure", "Secure storage error: %1").arg(detail);
    return QCoreApplication::translate("Failure", "Unexpected error: %1").arg(detail);
}
