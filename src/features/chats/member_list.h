#pragma once

#include <QString>
#include <QStringList>

// The pieces of a members field: split at commas, semicolons and line breaks, trimmed, empty
// pieces dropped; order and repeats kept.
QStringList parseMemberList(const QString &text);
