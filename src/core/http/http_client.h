#pragma once

#include "core/json.h"
#include "request_error.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <chrono>

class SessionStorage;

// The base URL of this build: the OLVISTA_BASE_URL build setting, unchanged.
QUrl effectiveBaseUrl();

struct HttpTimeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds receive{10'000};
};

// PLACEHOLDER: the configured HTTP client (bearer token, 401 refresh, time-outs) is built with
// the server-access work; only its construction is fixed here so the registry can own it.
class HttpClient : public QObject {
    Q_OBJECT

public:
    HttpClient(SessionStorage &storage, QUrl baseUrl, HttpTimeouts timeouts = {},
               QObject *parent = nullptr);

    QUrl baseUrl() const { return m_baseUrl; }

private:
    SessionStorage &m_storage;
    QUrl m_baseUrl;
    HttpTimeouts m_timeouts;
};
