// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/RegexMatches.h"

#include <QRegularExpression>

namespace kavio {

std::vector<QStringList> RegexMatches::find(const QString& text, const QString& pattern)
{
    const QRegularExpression expression(pattern);
    if (!expression.isValid())
        return {};
    std::vector<QStringList> out;
    for (auto it = expression.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QStringList entries;
        // Counts the pattern's groups, not the match's, so each list has the same length:
        // "(a)|(b)" on "ab" gives "a", "a", "" and then "b", "", "b".
        for (int i = 0; i <= expression.captureCount(); ++i)
            entries.append(match.captured(i)); // a group that didn't match gives ""
        out.push_back(entries);
    }
    return out;
}

} // namespace kavio
