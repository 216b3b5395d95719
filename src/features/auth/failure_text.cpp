/*
 * Builds the displayed text from the exception's message, with a prefix that sets secure store
 * errors apart.
 */
#include "failure_text.h"

#include "core/storage/secure_store.h"

QString failureText(const std::exception &error) {
    const auto detail = QString::fromUtf8(error.what());
    if (dynamic_cast<const SecureStoreError *>(&error))
        return QStringLiteral("Secure storage error: ") + detail;
    return QStringLiteral("Unexpected error: ") + detail;
}
