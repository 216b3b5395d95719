#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Server bodies keep their member order: request bodies are written in a fixed order and an
// error body's text form follows the server's order.
using Json = nlohmann::ordered_json;

// Far deeper than anything the server sends. Copies and text forms of a JSON value recurse, so a
// body nested tens of thousands deep would exhaust the stack.
inline constexpr int maxJsonNesting = 64;

// Outside input as JSON: discarded when it is not JSON or nests deeper than maxJsonNesting.
inline Json parseOutsideJson(const QByteArray &bytes) {
    struct TooDeep {};
    const auto limitNesting = [](int depth, Json::parse_event_t event, const Json &) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= maxJsonNesting)
            throw TooDeep{};
        return true;
    };
    try {
        return Json::parse(bytes.begin(), bytes.end(), limitNesting, false);
    } catch (const TooDeep &) {
        return Json(Json::value_t::discarded);
    }
}

inline std::string toStd(const QString &text) {
    return text.toStdString();
}
inline QString toQt(const std::string &text) {
    return QString::fromStdString(text);
}

// Readers for members of a server object. An absent or null member gives the fallback; a member
// of another JSON kind throws Json::type_error, which callers treat as a malformed answer.
inline std::optional<QString> optionalText(const Json &object, const char *key) {
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return toQt(found->get<std::string>());
}

inline QString textOr(const Json &object, const char *key, const QString &fallback = {}) {
    return optionalText(object, key).value_or(fallback);
}

inline bool boolOr(const Json &object, const char *key, bool fallback = false) {
    if (!object.is_object())
        return fallback;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    return found->get<bool>();
}

// The member when it holds a string; absent, null or of any other kind gives none. For answers
// whose reading must not fail on a wrong kind (a token, an id that decides what happens next).
inline std::optional<QString> stringMember(const Json &object, const char *key) {
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return toQt(found->get<std::string>());
}
