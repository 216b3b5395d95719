#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace olvista::server {

using Json = nlohmann::ordered_json;

inline QString qs(const std::string &text) {
    return QString::fromStdString(text);
}
inline std::string ss(const QString &text) {
    return text.toStdString();
}

// The request body as a JSON object; throws a 400 ApiError for anything else (including
// nesting deep enough to be a denial-of-service attempt).
Json parseObjectBody(const QByteArray &body);

// Members of a request object. A member of the wrong JSON kind is a 400 naming the member;
// "optional" readers treat absent and null alike.
QString requireString(const Json &object, const char *key);
std::optional<QString> optionalString(const Json &object, const char *key);
std::optional<bool> optionalBool(const Json &object, const char *key);

QByteArray errorBody(const QString &message);

} // namespace olvista::server
