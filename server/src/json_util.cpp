/*
 * Parses request bodies into JSON objects, reads typed members from them and builds the JSON error
 * body. A handler calls parseObjectBody() first and passes the result to the member readers; bad
 * input leaves either step as an ApiError with status 400, which HttpFront turns into the answer.
 */
#include "json_util.h"

#include "api_error.h"

namespace olvista::server {

namespace {

constexpr int kMaxDepth = 32;

// Runs before the parser, so depth is bounded before any tree is built: 32 open brackets pass, the
// 33rd fails. Brackets inside strings do not count, so {"a":"[[["} has depth 1. Whether brackets
// pair up is left to the parser; a stray closer makes the count negative, but parsing fails at it
// anyway.
bool nestingWithinLimit(const QByteArray &body) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : body) {
        if (inString) {
            // The character after a backslash is skipped, so \" does not end the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

QString kindError(const char *key, const char *kind) {
    return QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(kind));
}

} // namespace

Json parseObjectBody(const QByteArray &body) {
    if (!nestingWithinLimit(body))
        throw ApiError(400, QStringLiteral("Request body is nested too deeply"));
    // The final false turns parser exceptions off; bad input comes back as a discarded value.
    Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        throw ApiError(400, QStringLiteral("Request body is not valid JSON"));
    if (!parsed.is_object())
        throw ApiError(400, QStringLiteral("Request body must be a JSON object"));
    return parsed;
}

// An empty string passes; callers that need text must check for it themselves.
QString requireString(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw ApiError(400, QStringLiteral("\"%1\" is required").arg(QLatin1String(key)));
    if (!it->is_string())
        throw ApiError(400, kindError(key, "a string"));
    return qs(it->get<std::string>());
}

std::optional<QString> optionalString(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw ApiError(400, kindError(key, "a string"));
    return qs(it->get<std::string>());
}

std::optional<bool> optionalBool(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        throw ApiError(400, kindError(key, "a boolean"));
    return it->get<bool>();
}

QByteArray errorBody(const QString &message) {
    return QByteArray::fromStdString(Json{{"message", ss(message)}}.dump());
}

} // namespace olvista::server
