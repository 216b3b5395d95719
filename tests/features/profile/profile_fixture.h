#pragma once

#include "core/notify/notification_settings.h"
#include "features/auth/auth_fixture.h"
#include "features/profile/profile_view_model.h"

#include <QSignalSpy>
#include <memory>

// A user signed in with the account facts of `user` (a verification answer's "user" object),
// beside a scripted server that answers the profile and the billing status.
struct ProfileFixture : AuthFixture {
    static inline const QByteArray regularUser =
        R"({"id":"u-1","email":"ann@example.org","anon_phone":"+888","username":"ann",)"
        R"("display_name":"Ann","is_admin":false})";

    explicit ProfileFixture(const QByteArray &user = regularUser,
                            HttpTimeouts timeouts = {2000ms, 2000ms})
        : AuthFixture(timeouts) {
        server.script(
            "POST", "/api/v1/auth/verify-code",
            {{.body = R"({"access_token":"acc-1","refresh_token":"ref-1","user":)" + user + "}"}});
        codeRequested();
        QVERIFY(await(auth.verifyCode("123456")).route);
        router.go(QStringLiteral("/chats"));
    }

    void answerProfile(const QByteArray &body) {
        server.script("GET", "/api/v1/users/me", {{.body = body}});
    }
    void answerBilling(const QByteArray &body) {
        server.script("GET", "/api/v1/billing/status", {{.body = body}});
    }

    // The view model as the route creates it, once both of its first loads have ended.
    std::unique_ptr<ProfileViewModel> openLoaded() {
        auto profile = std::make_unique<ProfileViewModel>(auth, api, router, notifications);
        const bool loaded = QTest::qWaitFor(
            [&profile] { return !profile->loading() && !profile->billingLoading(); }, 5000);
        return loaded ? std::move(profile) : nullptr;
    }

    NotificationSettings notifications;
};
