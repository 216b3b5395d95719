#pragma once

#include "core/http/http_fixture.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "support/await.h"

#include <QTest>

// The sign-in services on top of the HTTP fixture's client, with a router guarded by the
// notifier's status.
struct AuthFixture : HttpFixture {
    explicit AuthFixture(HttpTimeouts timeouts = {2000ms, 2000ms},
                         std::optional<QUrl> url = std::nullopt)
        : HttpFixture(timeouts, std::move(url)), auth(storage, api) {
        auth.build();
    }

    // The state after a code was requested for `email` (and echoed back).
    void codeRequested(const QString &email = QStringLiteral("ann@example.org"),
                       AuthMode mode = AuthMode::login) {
        server.script("POST", "/api/v1/auth/request-code",
                      {{.body = "{\"email\":\"" + email.toUtf8() + "\"}"}});
        const auto action = await(auth.requestCode(email, mode));
        QVERIFY(action.route);
    }

    // Signs in with a verified code; the server then accepts profile updates.
    void signIn() {
        server.script("POST", "/api/v1/auth/verify-code", {{.body = verification()}});
        server.script("PATCH", "/api/v1/users/me", {{.body = "{}"}});
        codeRequested();
        QVERIFY(await(auth.verifyCode("123456")).route);
    }

    // A verification answer for a user with every member set.
    static QByteArray verification(bool isNew = false) {
        return R"({"access_token":"acc-1","refresh_token":"ref-1","is_new":)" +
               QByteArray(isNew ? "true" : "false") +
               R"(,"user":{"id":"u-1","email":"ann@example.org","phone":"+100","anon_phone":"+888",)"
               R"("username":"ann","display_name":"Ann","is_admin":true}})";
    }

    AuthNotifier auth;
    Router router{[this] { return auth.state().status == AuthStatus::authenticated; }};
};

Q_DECLARE_METATYPE(ScriptedHttpServer::Answer)
