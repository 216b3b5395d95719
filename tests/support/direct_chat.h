#pragma once

#include "app/registry.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "test_server.h"

#include <QStringList>
#include <memory>

// Ann and Bob signed in on the reference server with a direct conversation started by Ann, and
// Ann's session written into a memory store as a signed-in client keeps it.
struct DirectChat {
    explicit DirectChat(olvista::test::TestServer &server) {
        if (!server.started())
            return;
        ann = server.signIn(QStringLiteral("ann@example.org"), QStringLiteral("annie"));
        bob = server.signIn(QStringLiteral("bob@example.org"), QStringLiteral("bobby"));
        chatId = olvista::test::text(
            server
                .post(QStringLiteral("/chats"),
                      olvista::test::Json{{"type", "direct"},
                                          {"member_ids", {bob.userId.toStdString()}}},
                      ann.access)
                .json["id"]);
        store->setEntry(QStringLiteral("access_token"), ann.access);
        store->setEntry(QStringLiteral("refresh_token"), ann.refresh);
        store->setEntry(QStringLiteral("user_id"), ann.userId);
        store->setEntry(QStringLiteral("profile_setup_done"), QStringLiteral("true"));
    }

    // What the server holds of the conversation, oldest first: the texts, and "(voice)" for a
    // voice note.
    QStringList contentsOnServer(olvista::test::TestServer &server) const {
        QStringList contents;
        const auto history =
            server.get(QStringLiteral("/chats/%1/messages").arg(chatId), bob.access).json;
        for (const auto &message : history) {
            const bool voice = message.value("type", "") == "voice";
            contents.prepend(voice ? QStringLiteral("(voice)")
                                   : olvista::test::text(message["content"]));
        }
        return contents;
    }

    // A registry of Ann's signed-in client talking to `baseUrl`.
    Registry::Overrides signedIn(const QUrl &baseUrl) const {
        return Registry::Overrides{.sessionStorage = std::make_shared<SessionStorage>(store),
                                   .initialStatus = AuthStatus::authenticated,
                                   .baseUrl = baseUrl,
                                   .userId = ann.userId};
    }

    olvista::test::Session ann;
    olvista::test::Session bob;
    QString chatId;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
};
