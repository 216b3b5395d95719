/*
 * Turns the sign-in enums into text and derives one authentication state from another.
 */
#include "core/session/auth_state.h"

QString textForm(AuthStatus status) {
    switch (status) {
    case AuthStatus::initial:
        return QStringLiteral("AuthStatus.initial");
    case AuthStatus::codeRequested:
        return QStringLiteral("AuthStatus.codeRequested");
    case AuthStatus::authenticated:
        return QStringLiteral("AuthStatus.authenticated");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

QString textForm(AuthMode mode) {
    return mode == AuthMode::login ? QStringLiteral("AuthMode.login")
                                   : QStringLiteral("AuthMode.register");
}

QString serverText(AuthMode mode) {
    return mode == AuthMode::login ? QStringLiteral("login") : QStringLiteral("register");
}

// Builds a new state and leaves this one untouched. A set false still counts as a change: with
// isAdmin true here, a change of false gives false, and an unset one keeps true.
AuthState AuthState::copyWith(const Changes &changes) const {
    AuthState next;
    next.status = changes.status.value_or(status);
    next.mode = changes.mode.value_or(mode);
    next.email = changes.email.applyTo(email);
    next.codeSentTo = changes.codeSentTo.applyTo(codeSentTo);
    next.anonPhone = changes.anonPhone.applyTo(anonPhone);
    next.username = changes.username.applyTo(username);
    next.isAdmin = changes.isAdmin.value_or(isAdmin);
    return next;
}
