#pragma once

#include "core/http/api_client.h"
#include "core/http/http_client.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "support/await.h"
#include "support/scripted_http_server.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace std::chrono_literals;

// A client over a memory store, talking to a scripted server (or to `url` when given).
struct HttpFixture {
    explicit HttpFixture(HttpTimeouts timeouts = {2000ms, 2000ms},
                         std::optional<QUrl> url = std::nullopt)
        : client(storage, url.value_or(server.url()), timeouts), api(client) {}

    // A signed-in session with profile facts that a refresh must keep.
    void signIn(const QString &accessToken = QStringLiteral("access-1"),
                const QString &refreshToken = QStringLiteral("refresh-1")) {
        store->setEntry(QStringLiteral("access_token"), accessToken);
        store->setEntry(QStringLiteral("refresh_token"), refreshToken);
        store->setEntry(QStringLiteral("user_id"), QStringLiteral("u-7"));
        store->setEntry(QStringLiteral("email"), QStringLiteral("ann@example.org"));
        store->setEntry(QStringLiteral("display_name"), QStringLiteral("Ann"));
        store->setEntry(QStringLiteral("is_admin"), QStringLiteral("true"));
        store->setEntry(QStringLiteral("profile_setup_done"), QStringLiteral("true"));
    }

    QString entry(const char *key) const { return store->entries().value(QLatin1String(key)); }

    ScriptedHttpServer server;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    SessionStorage storage{store};
    HttpClient client;
    ApiClient api;
};

// Compared as text, so member order counts too.
inline QByteArray dumped(const Json &value) {
    return QByteArray::fromStdString(value.dump());
}

// The end of one request started in the background.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<RequestError> error;
    bool done = false;
};

inline QCoro::Task<void> capture(QCoro::Task<HttpResponse> task, Outcome &outcome) {
    try {
        outcome.response = co_await std::move(task);
    } catch (const RequestError &error) {
        outcome.error = error;
    }
    outcome.done = true;
}

inline ScriptedHttpServer::Answer jsonAnswer(int status, const QByteArray &body) {
    return ScriptedHttpServer::Answer{.status = status, .body = body};
}

// The failure of a request that must fail.
inline RequestError failureOf(QCoro::Task<HttpResponse> task) {
    try {
        (void)await(std::move(task));
    } catch (const RequestError &error) {
        return error;
    }
    throw std::runtime_error("the request did not fail");
}
