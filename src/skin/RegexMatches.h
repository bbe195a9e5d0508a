// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kavio {

// Every match of a regular expression in a text, in text order, each as its
// whole match followed by its capture groups (a group that took no part
// gives the empty text). A pattern that doesn't compile gives no matches.
// Pure; any thread.
class RegexMatches {
public:
    static std::vector<QStringList> find(const QString& text, const QString& pattern);
};

} // namespace kavio
