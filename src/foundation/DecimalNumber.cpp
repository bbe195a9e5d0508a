// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/DecimalNumber.h"

#include <limits>

namespace kavio {

// Skips one optional sign, then folds each ASCII digit into a negative running value and refuses a
// digit before it could overflow.
std::optional<std::int64_t> DecimalNumber::parse(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number so that the 64-bit minimum fits.
    std::int64_t value = 0;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // The bound for the last digit: from -922337203685477580, digit 8 fits and gives the
        // minimum, while digit 9 is refused.
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart in 64 bits.
    if (value == min)
        return std::nullopt;
    return -value;
}

} // namespace kavio
