#include "http_client.h"

QUrl effectiveBaseUrl() {
    return QUrl(QStringLiteral(OLVISTA_BASE_URL));
}

HttpClient::HttpClient(SessionStorage &storage, QUrl baseUrl, HttpTimeouts timeouts,
                       QObject *parent)
    : QObject(parent), m_storage(storage), m_baseUrl(std::move(baseUrl)), m_timeouts(timeouts) {}
