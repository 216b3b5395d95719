/*
 * Runs sign-in and sign-out by awaiting the server and the store, then swapping in a new state
 * and, for the sign-in steps, handing back an action. A code request leaves the email in the
 * state, where resending and verifying look for it, so both fail at once without it. Things can
 * change during a wait: methods that replace the state afterwards first check that the notifier
 * still exists, and the code steps also compare an adoption counter, which tells them that a
 * stored session was signed in meanwhile.
 */
#include "core/session/auth_notifier.h"

#include "core/http/api_client.h"
#include "core/http/failure_text.h"
#include "core/http/request_error.h"
#include "core/locations.h"
#include "core/session/sign_in_answers.h"
#include "core/storage/session_storage.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QString sessionExpired() {
    return QCoreApplication::translate("AuthNotifier", "Session expired, enter your email again");
}
QString unexpectedAnswer() {
    return QCoreApplication::translate("AuthNotifier", "Unexpected server response");
}

} // namespace

AuthNotifier::AuthNotifier(SessionStorage &storage, ApiClient &api, AuthState initial,
                           QObject *parent)
    : QObject(parent), m_storage(storage), m_api(api), m_initial(std::move(initial)) {}

AuthNotifier::~AuthNotifier() = default;

// Sets the state without emitting stateChanged, so the caller takes the first state from the
// return value. Until this runs, state() is a default AuthState, not m_initial.
AuthState AuthNotifier::build() {
    m_state = m_initial;
    return m_state;
}

QCoro::Task<void> AuthNotifier::logout() {
    // The notifier may be destroyed while the store works; the pointer is then null and no member
    // is touched. An error from clear() leaves before the state is replaced.
    QPointer self(this);
    co_await m_storage.clear();
    if (!self)
        co_return;
    replaceState(AuthState::signedOut());
}

QCoro::Task<void> AuthNotifier::logoutRefused() {
    QPointer self(this);
    try {
        co_await m_storage.clear();
    } catch (const SecureStoreError &) {
        // Whoever emitted the event has already emptied the store; signing out must not wait on it.
    }
    if (self)
        replaceState(AuthState::signedOut());
}

void AuthNotifier::adoptStoredSession(const QString &userId) {
    // Counted before the signals, so a step still waiting for the server finds the number changed
    // when it resumes. The new state carries only the status; with no email in it, a later
    // resend() or verifyCode() answers with the expired message.
    ++m_adoptions;
    emit signedIn(userId);
    replaceState(AuthState{.status = AuthStatus::authenticated});
}

void AuthNotifier::dropUnconfirmedSession() {
    replaceState(AuthState::signedOut());
}

QCoro::Task<AuthAction> AuthNotifier::requestCode(QString email, AuthMode mode) {
    QPointer self(this);
    // Compared again after the wait: with 0 here and one adoption meanwhile, m_adoptions is 1 and
    // the step ends abandoned.
    const auto adoptions = m_adoptions;
    Json answer;
    // The message is held back instead of returned from the handler, because an overtaken step
    // must not show even its error.
    std::optional<QString> failure;
    try {
        answer = co_await m_api.requestCode(email, serverText(mode));
    } catch (const RequestError &error) {
        failure = requestFailureText(error);
    }
    // The pointer is tested first, since overtaken() reads a member.
    if (!self || overtaken(adoptions))
        co_return AuthAction::abandoned();
    if (failure)
        co_return AuthAction::failure(*failure);
    auto read = readCodeRequestAnswer(answer);
    if (!read)
        co_return AuthAction::failure(unexpectedAnswer());
    replaceState(AuthState{.status = AuthStatus::codeRequested,
                           .mode = mode,
                           .email = std::move(email),
                           .codeSentTo = std::move(read->sentTo)});
    co_return AuthAction::toRoute(location::code);
}

QCoro::Task<AuthAction> AuthNotifier::resend() {
    if (!m_state.email)
        co_return AuthAction::failure(sessionExpired());
    // The email is copied into requestCode()'s own parameter, so it stays valid when that method
    // replaces m_state.
    co_return co_await requestCode(*m_state.email, m_state.mode);
}

QCoro::Task<AuthAction> AuthNotifier::verifyCode(QString code) {
    if (!m_state.email)
        co_return AuthAction::failure(sessionExpired());
    QPointer self(this);
    const auto adoptions = m_adoptions;
    Json answer;
    std::optional<QString> failure;
    try {
        answer = co_await m_api.verifyCode(*m_state.email, code);
    } catch (const RequestError &error) {
        failure = requestFailureText(error);
    }
    if (!self || overtaken(adoptions))
        co_return AuthAction::abandoned();
    if (failure)
        co_return AuthAction::failure(*failure);
    const auto verification = readVerification(answer);
    if (!verification)
        co_return AuthAction::failure(unexpectedAnswer());

    const auto &fields = verification->session;
    // Once saved, this sign-in is what the store holds, so it completes even over an adoption.
    co_await m_storage.saveSession(fields);
    if (!self)
        co_return AuthAction::abandoned();
    // Read back because profileSetupDone comes from the store, not from the server's answer.
    const auto stored = co_await m_storage.load();
    if (!self)
        co_return AuthAction::abandoned();

    // Listeners get the user's id before the state turns authenticated, in the same order as in
    // adoptStoredSession().
    emit signedIn(fields.userId);
    replaceState(m_state.copyWith({.status = AuthStatus::authenticated,
                                   .email = fields.email,
                                   .codeSentTo = std::nullopt,
                                   .anonPhone = fields.anonPhone,
                                   .username = fields.username,
                                   .isAdmin = fields.isAdmin}));
    // The setup is a fact of the device: a sign-out erases it, so it is asked for again.
    const bool setUp = !verification->isNew && stored && stored->profileSetupDone;
    // Chats needs isNew false and profileSetupDone true. A new user goes to the setup even with
    // profileSetupDone true, and so does a known one when the store returns nothing.
    co_return AuthAction::toRoute(setUp ? location::chats : location::profileSetup);
}

QCoro::Task<void> AuthNotifier::completeProfile(int avatarIndex, QString displayName,
                                                QString username) {
    QPointer self(this);
    try {
        co_await m_api.updateProfile(displayName, username);
    } catch (const RequestError &) {
        // The choice is kept on the device whatever the server made of it.
    } catch (const std::exception &) {
        // Nor does a store that could not lend the token stop it here; saving below tells.
    }
    if (!self)
        co_return;
    // An error here reaches the caller before the state is replaced, so the username appears in
    // the state only once it is saved.
    co_await m_storage.saveProfile(avatarIndex, displayName, username);
    if (!self)
        co_return;
    replaceState(m_state.copyWith({.status = AuthStatus::authenticated,
                                   .codeSentTo = std::nullopt,
                                   .username = std::move(username)}));
}

QCoro::Task<std::optional<QString>> AuthNotifier::addUsername(QString username) {
    Json answer;
    try {
        // Only the answer is used after this wait and no member is touched, so no QPointer is
        // needed. The added name is not put into the state here.
        answer = co_await m_api.addUsername(std::move(username));
    } catch (const RequestError &error) {
        co_return requestFailureText(error);
    }
    if (usernameAdded(answer))
        co_return std::nullopt;
    co_return QCoreApplication::translate("AuthNotifier", "Could not add username");
}

bool AuthNotifier::overtaken(quint64 adoptionsAtStart) const {
    return m_adoptions != adoptionsAtStart;
}

void AuthNotifier::replaceState(AuthState next) {
    // The new state is in place before the signal, so a slot that calls state() already sees it.
    // Equal states are not filtered out: signing out twice emits twice.
    const auto previous = std::exchange(m_state, std::move(next));
    emit stateChanged(previous, m_state);
}
