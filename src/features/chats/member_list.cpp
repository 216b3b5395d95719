/*
 * Cuts one text into a list of pieces for the group and channel flow.
 */
#include "features/chats/member_list.h"

#include <QRegularExpression>

QStringList parseMemberList(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[,;\n]"));
    QStringList pieces;
    for (const auto &piece : text.split(separators)) {
        // Trimmed before the emptiness test, so "a, ;b" gives a and b.
        const auto trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces;
}
