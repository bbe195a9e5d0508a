// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// The longest path or address the player takes in. The play queue is saved
// one entry a line and its reader leaves longer lines out, so a longer one
// would cost the whole saved queue at the next launch: it is refused where
// it comes in (the desktop's media controls, the command line, a drop, Open
// URL), with a message that never repeats the whole of it. Any thread; pure.
class AddressLimit {
public:
    // In UTF-8 bytes, as the queue file holds it.
    static constexpr qsizetype maxBytes = 64 * 1024;

    static bool fits(const QString& address);

    // Why an address that doesn't fit is refused.
    static QString refusal();

    // The address as a message may quote it: whole when short, else its
    // first characters and its length.
    static QString quoted(const QString& address);
};

} // namespace kavio
