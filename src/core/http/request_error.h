#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

enum class RequestErrorKind {
    connectTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badStatus,
    cancelled,
    connectionError,
    other,
};

// "RequestErrorKind.<value>", the form shown in some user-facing messages.
QString toString(RequestErrorKind kind);

struct HttpResponse {
    int status = 0;
    Json body;
};

// An answer's body as JSON: null for an empty body, none when the body is not JSON or nests
// deeper than maxJsonNesting.
std::optional<Json> decodeBody(const QByteArray &bytes);

// The failure of one request. Never carries a token.
struct RequestError {
    RequestErrorKind kind = RequestErrorKind::other;
    std::optional<QString> message;
    std::optional<HttpResponse> response;
    // No connection to the server was made (refused, no such host, no network, none in time), so
    // the request cannot have reached it: sending it again cannot make a second copy.
    bool neverSent = false;
};

// For the logs: the kind and the status only. The message can hold a URL with its query, and the
// body whatever the server echoed.
QString logText(const RequestError &error);
