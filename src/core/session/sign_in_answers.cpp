/*
 * Checks the server's sign-in answers and turns them into typed values, so that a malformed answer
 * becomes an empty result or false instead of a JSON exception in the caller.
 */
#include "core/session/sign_in_answers.h"

std::optional<Verification> readVerification(const Json &answer) {
    try {
        const auto accessToken = optionalText(answer, "access_token");
        const auto refreshToken = optionalText(answer, "refresh_token");
        const auto user = answer.is_object() ? answer.find("user") : answer.end();
        // The end() test must precede user->is_object(), which dereferences the iterator. An
        // answer with both tokens but "user": "x" is refused here.
        if (!accessToken || !refreshToken || user == answer.end() || !user->is_object())
            return std::nullopt;
        Verification result;
        result.isNew = boolOr(answer, "is_new");
        // Only the tokens and the user object are required above. A Json::exception from any of
        // these reads discards the whole answer, so no half-filled session gets out.
        result.session = SessionFields{.accessToken = *accessToken,
                                       .anonPhone = textOr(*user, "anon_phone"),
                                       .displayName = textOr(*user, "display_name"),
                                       .email = textOr(*user, "email"),
                                       .isAdmin = boolOr(*user, "is_admin"),
                                       .phone = textOr(*user, "phone"),
                                       .refreshToken = *refreshToken,
                                       .userId = textOr(*user, "id"),
                                       .username = textOr(*user, "username")};
        return result;
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

std::optional<CodeRequestAnswer> readCodeRequestAnswer(const Json &answer) {
    try {
        // An answer that names no email is still a success, with sentTo empty; only the outer
        // optional reports a malformed one.
        return CodeRequestAnswer{optionalText(answer, "email")};
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

bool usernameAdded(const Json &answer) {
    const auto status = answer.is_object() ? answer.find("status") : answer.end();
    // The kind is tested before get(), so a numeric status gives false instead of throwing. The
    // match is exact: "OK" does not count.
    return status != answer.end() && status->is_string() && status->get<std::string>() == "ok";
}
