#pragma once

#include "core/json.h"
#include "core/storage/session_storage.h"

#include <QString>
#include <optional>

// What a verification answer carries, read in full before anything is stored.
struct Verification {
    SessionFields session;
    bool isNew = false;
};

// None when a token or the user is missing, or a member has an unexpected JSON kind.
std::optional<Verification> readVerification(const Json &answer);

// The answer to a code request: the address the code went to, when the server names one.
struct CodeRequestAnswer {
    std::optional<QString> sentTo;
};

// None when a member has an unexpected JSON kind.
std::optional<CodeRequestAnswer> readCodeRequestAnswer(const Json &answer);

// Whether the server confirmed the new username with status "ok".
bool usernameAdded(const Json &answer);
