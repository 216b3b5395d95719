#pragma once

#include "core/change.h"

#include <QString>
#include <optional>

enum class AuthStatus { initial, codeRequested, authenticated };
enum class AuthMode { login, registration };

// "AuthStatus.<value>" and "AuthMode.<value>".
QString textForm(AuthStatus status);
QString textForm(AuthMode mode);
// What the server calls the mode: "login" or "register".
QString serverText(AuthMode mode);

struct AuthState {
    AuthStatus status = AuthStatus::initial;
    AuthMode mode = AuthMode::login;
    std::optional<QString> email;
    std::optional<QString> codeSentTo;
    std::optional<QString> anonPhone;
    std::optional<QString> username;
    bool isAdmin = false;

    static AuthState signedOut() { return {}; }

    struct Changes {
        std::optional<AuthStatus> status;
        std::optional<AuthMode> mode;
        Change<QString> email;
        Change<QString> codeSentTo;
        Change<QString> anonPhone;
        Change<QString> username;
        std::optional<bool> isAdmin;
    };
    AuthState copyWith(const Changes &changes) const;

    friend bool operator==(const AuthState &, const AuthState &) = default;
};

// The outcome of a sign-in step: at most one of the two is set, neither when it was abandoned.
struct AuthAction {
    std::optional<QString> route;
    std::optional<QString> error;

    static AuthAction toRoute(QString path) { return {std::move(path), std::nullopt}; }
    static AuthAction failure(QString message) { return {std::nullopt, std::move(message)}; }
    // Neither: the step was overtaken (the start signed in the stored user meanwhile, or the
    // program is closing), so there is nothing to take or show.
    static AuthAction abandoned() { return {}; }
};
