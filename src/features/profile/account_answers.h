#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>

// The account as the server describes it: what the profile view reads of `me`.
struct ProfileAnswer {
    struct Username {
        QString name; // empty when the element has none
        bool primary = false;
    };

    // Each absent when the answer has no `user` or the member is missing.
    std::optional<QString> displayName;
    std::optional<QString> anonPhone;
    std::optional<QString> email;
    std::optional<bool> isAdmin;
    QList<Username> usernames;
};

// Throws Json::exception when the answer is not an object or a member has another JSON kind
// than the one expected.
ProfileAnswer readProfileAnswer(const Json &answer);

// The virtual number as the billing status reports it. Read leniently: any value that is not
// exactly what is expected counts as "not active" or "no plan".
struct BillingStatus {
    bool active = false;
    QString number;
    QString plan;
};

BillingStatus readBillingStatus(const Json &answer);

// What the answer to a payment request asks the client to do next.
struct PaymentOutcome {
    bool confirmed = false;
    QString link; // empty when there is none
};

PaymentOutcome readPaymentOutcome(const Json &answer);
