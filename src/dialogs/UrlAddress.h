// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace kavio {

// Turns the text typed into the URL panel into a stream address. Pure
// functions over the text; any thread; they never fail, they answer none.
struct UrlAddress {
    // The address to open: the text (leading and trailing blanks removed)
    // parsed tolerantly, "http://" put in front when it names no scheme,
    // in fully encoded form. None for an empty text, an address that does
    // not parse, one without a host, or a scheme other than http and https.
    // Already encoded escapes are kept, IPv6 literals stay literals.
    static std::optional<QString> address(const QString& text);

    // The text as it goes into the history: as typed, except that an
    // address carrying user-info ("user:pass@") is stored without it.
    static QString historyText(const QString& text);
};

} // namespace kavio
