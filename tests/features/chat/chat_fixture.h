#pragma once

#include "core/http/api_client.h"
#include "core/http/http_client.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "features/chat/chat_controller.h"
#include "features/chat/message_list_model.h"
#include "message_rows.h"
#include "support/await.h"
#include "support/scripted_http_server.h"
#include "support/scripted_ws_server.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <array>
#include <memory>

using namespace std::chrono_literals;

inline constexpr int kWaitMs = 5000;

// A message object as the server sends it; `minute` orders messages in time.
inline Json messageJson(const QString &id, const QString &sender, int minute = 0,
                        const QString &chatId = QStringLiteral("c1")) {
    return Json{{"id", toStd(id)},
                {"chat_id", toStd(chatId)},
                {"sender_id", toStd(sender)},
                {"content", "text " + toStd(id)},
                {"created_at", toStd(QStringLiteral("2024-03-01T%1:%2:00.250Z")
                                         .arg(10 + minute / 60, 2, 10, QLatin1Char('0'))
                                         .arg(minute % 60, 2, 10, QLatin1Char('0')))},
                {"read", false}};
}

// Newest first, ids "m<count-1>" down to "m0", alternating between "me" and "u2".
inline Json pageJson(int count, int firstMinute = 0) {
    Json page = Json::array();
    for (int i = count - 1; i >= 0; --i)
        page.push_back(messageJson(QStringLiteral("m%1").arg(firstMinute + i),
                                   i % 2 == 0 ? QStringLiteral("me") : QStringLiteral("u2"),
                                   firstMinute + i));
    return page;
}

inline QByteArray bytes(const Json &value) {
    return QByteArray::fromStdString(value.dump());
}

inline ScriptedHttpServer::Answer answer(const Json &body, int status = 200,
                                         std::chrono::milliseconds delay = 0ms) {
    return ScriptedHttpServer::Answer{.status = status, .body = bytes(body), .delay = delay};
}

// The newest page (asked for without a cursor: the first load and every catch-up) and the older
// pages (asked for with one) answered from queues of their own; the last answer of each stays.
inline void scriptPages(ScriptedHttpServer &http, QList<ScriptedHttpServer::Answer> newest,
                        QList<ScriptedHttpServer::Answer> older = {}) {
    auto queues = std::make_shared<std::array<QList<ScriptedHttpServer::Answer>, 2>>();
    (*queues)[0] = std::move(newest);
    (*queues)[1] = std::move(older);
    http.script("GET", "/chats/c1/messages", [queues](const ScriptedHttpServer::Request &request) {
        auto &queue = (*queues)[request.query.contains("before") ? 1 : 0];
        if (queue.isEmpty())
            return ScriptedHttpServer::Answer{.status = 404};
        return queue.size() > 1 ? queue.takeFirst() : queue.first();
    });
}

inline QString frame(const char *type, const Json &payload) {
    return toQt(Json{{"type", type}, {"payload", payload}}.dump());
}

inline QStringList idsOf(const ChatState &state) {
    QStringList ids;
    for (const auto &message : state.messages)
        ids.append(message->id);
    return ids;
}

// A signed-in user "me" whose HTTP API and live events share one local port: requests go to a
// scripted HTTP server and "/ws" to a scripted WebSocket server. Every controller made here is
// watched by a message list model under QAbstractItemModelTester, whose row signals feed a
// mirror.
struct ChatFixture {
    explicit ChatFixture(HttpTimeouts timeouts = {2000ms, 2000ms})
        : client(storage, ws.baseUrl(), timeouts), api(client) {
        ws.forwardTo(http.port());
        store->setEntry(QStringLiteral("access_token"), QStringLiteral("tok-1"));
        store->setEntry(QStringLiteral("refresh_token"), QStringLiteral("ref-1"));
        store->setEntry(QStringLiteral("user_id"), QStringLiteral("me"));
    }

    static ChatTimings fastTimings() {
        ChatTimings timings;
        timings.connection.reconnectDelay = 150ms;
        timings.typingStopDelay = 150ms;
        timings.typingIndicatorTimeout = 200ms;
        return timings;
    }

    ChatController &open(ChatTimings timings = fastTimings(),
                         std::shared_ptr<ChatOutbox> outbox = nullptr) {
        controller = std::make_unique<ChatController>(api, QStringLiteral("c1"), storage,
                                                      std::move(timings), std::move(outbox));
        tester.reset();
        mirror.reset();
        model = std::make_unique<MessageListModel>();
        mirror = std::make_unique<MessageRowMirror>(*model);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setController(controller.get());
        return *controller;
    }

    // Opened, first page shown, subscribed and caught up.
    ChatController &openLoaded(const Json &page) {
        http.script("GET", "/chats/c1/messages", {answer(page)});
        http.script("PUT", "/chats/c1/read", {answer(Json::object())});
        auto &opened = open();
        if (!QTest::qWaitFor(
                [this] {
                    return ws.frames().size() == 1 && http.calls("GET", "/chats/c1/messages") == 2;
                },
                kWaitMs))
            qFatal("the conversation did not subscribe");
        return opened;
    }

    // A view following the model's row signals shows what the state holds, row for row.
    bool modelMatchesState() const {
        QList<MessageRow> expected;
        for (const auto &message : controller->state().messages)
            expected.append(MessageRow::of(*message));
        return mirror->resets() == 0 && mirror->rows() == expected;
    }

    ScriptedHttpServer http;
    ScriptedWsServer ws;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    SessionStorage storage{store};
    HttpClient client;
    ApiClient api;
    std::unique_ptr<MessageListModel> model;
    std::unique_ptr<MessageRowMirror> mirror;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<ChatController> controller;
};
