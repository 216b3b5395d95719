/*
 * Turns the server's JSON answers about the account, billing and payments into plain structs. The
 * profile is read strictly: a wrong kind throws, so its load fails instead of showing half an
 * account. The billing and payment answers are read leniently, each doubtful member becoming false
 * or empty text. Nothing is kept between calls except constant empty fallbacks.
 */
#include "features/profile/account_answers.h"

namespace {
// Lenient readers for the billing answers: a member of another kind is as good as missing.
QString stringOr(const Json &object, const char *key) {
    if (!object.is_object())
        return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? toQt(found->get<std::string>())
                                                       : QString();
}

bool isTrue(const Json &object, const char *key) {
    if (!object.is_object())
        return false;
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Absent and null both give no value, which lets the caller tell "not said" from a plain false. A
// value of another kind makes get throw.
std::optional<bool> optionalBool(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return found->get<bool>();
}

// Like `at`, but an absent or null member reads as `fallback`.
const Json &memberOr(const Json &object, const char *key, const Json &fallback) {
    // Returns a reference, either into `object` or to `fallback` itself, so both must outlive the
    // result.
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? fallback : *found;
}
} // namespace

ProfileAnswer readProfileAnswer(const Json &answer) {
    if (!answer.is_object())
        throw Json::type_error::create(302, "the profile answer is not an object", &answer);
    ProfileAnswer profile;
    // A named object, since `user` may refer to it until the end of the function; a temporary
    // passed as the fallback would dangle.
    static const Json noUser = Json::object();
    const auto &user = memberOr(answer, "user", noUser);
    if (!user.is_object())
        throw Json::type_error::create(302, "\"user\" is not an object", &user);
    profile.displayName = optionalText(user, "display_name");
    profile.anonPhone = optionalText(user, "anon_phone");
    profile.email = optionalText(user, "email");
    profile.isAdmin = optionalBool(user, "is_admin");

    static const Json noUsernames = Json::array();
    const auto &usernames = memberOr(answer, "usernames", noUsernames);
    if (!usernames.is_array())
        throw Json::type_error::create(302, "\"usernames\" is not an array", &usernames);
    // One element of the wrong kind rejects the whole answer; the names read before it are not
    // returned.
    for (const auto &element : usernames) {
        if (!element.is_object())
            throw Json::type_error::create(302, "a username is not an object", &element);
        profile.usernames.append({textOr(element, "username"), boolOr(element, "is_primary")});
    }
    return profile;
}

BillingStatus readBillingStatus(const Json &answer) {
    return {isTrue(answer, "anon_active"), stringOr(answer, "anon_phone"),
            stringOr(answer, "plan")};
}

PaymentOutcome readPaymentOutcome(const Json &answer) {
    // The order matters: operator[] on a const Json must not be given a missing key, so contains
    // is asked first.
    const bool succeeded = answer.is_object() && answer.contains("payment") &&
                           stringOr(answer["payment"], "status") == QLatin1String("succeeded");
    return {isTrue(answer, "auto_confirmed") || succeeded, stringOr(answer, "payment_url")};
}
