#pragma once

#include <QString>

// The program's locations, named once. In a pattern, ":name" stands for one whole path segment.
namespace location {
inline const QString login = QStringLiteral("/login");
inline const QString code = QStringLiteral("/login/code");
inline const QString profileSetup = QStringLiteral("/profile-setup");
inline const QString profile = QStringLiteral("/profile");
inline const QString chats = QStringLiteral("/chats");
inline const QString chatPattern = QStringLiteral("/chat/:id");
inline const QString chatIdParam = QStringLiteral("id");

// The conversation's location: its id encoded as one segment, whatever characters it holds.
QString chat(const QString &chatId);
} // namespace location
