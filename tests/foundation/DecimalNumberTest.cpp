// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/DecimalNumber.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <optional>

namespace kavio {
namespace {

// Runs one table of texts through DecimalNumber::parse and compares each result with an optional
// 64-bit value, where nullopt means the text was refused.
TEST(DecimalNumber, SignedSixtyFourBitDecimalsAndNothingElse)
{
    // The limits aren't symmetric: 9223372036854775808 is one too many, yet the same digits with a
    // minus are INT64_MIN.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {"+12", 12},
        {"-7", -7},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1-", std::nullopt},
        {" 4", std::nullopt},
        {"4 ", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
    };
    // An empty optional never equals one holding 0, so refused text can't pass for a parsed zero.
    for (const auto& [text, want] : cases)
        EXPECT_EQ(DecimalNumber::parse(QString::fromLatin1(text)), want) << text;
}

} // namespace
} // namespace kavio
