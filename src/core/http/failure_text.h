#pragma once

#include "core/json.h"

#include <QString>
#include <exception>
#include <optional>

struct RequestError;

// A server body as it reads inside a message: texts bare, containers with ", " between items.
QString bodyTextForm(const Json &value);

// The server's own "message" text, when the failure's body is an object that carries one.
std::optional<QString> serverMessage(const RequestError &error);
// The answer's HTTP status as text, "unknown" when none came.
QString statusText(const RequestError &error);

// The short message a view shows for a failed request: the server's own "message" when its body
// carries one, else a text built from the failure's kind.
QString requestFailureText(const RequestError &error);

// What a view shows for a failure that is not a request's: a secure store that refused, or
// anything else unexpected.
QString failureText(const std::exception &error);
