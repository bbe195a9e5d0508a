// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AddressLimit.h"

namespace kavio {

namespace {

// Characters of an address a message shows at most.
constexpr qsizetype quotedCharacters = 120;

} // namespace

bool AddressLimit::fits(const QString& address)
{
    // A UTF-16 unit is at most 3 UTF-8 bytes: most addresses are decided
    // without encoding them.
    if (address.size() * 3 <= maxBytes)
        return true;
    if (address.size() > maxBytes)
        return false;
    return address.toUtf8().size() <= maxBytes;
}

QString AddressLimit::refusal() { return QStringLiteral("The address is longer than %1 bytes").arg(maxBytes); }

QString AddressLimit::quoted(const QString& address)
{
    if (address.size() <= quotedCharacters)
        return address;
    qsizetype shown = quotedCharacters;
    if (address.at(shown - 1).isHighSurrogate())
        --shown;
    return QStringLiteral("%1… (%2 characters)").arg(address.left(shown)).arg(address.size());
}

} // namespace kavio
