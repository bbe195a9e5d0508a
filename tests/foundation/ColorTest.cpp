// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/Color.h"

#include <gtest/gtest.h>

namespace kavio {
namespace {

struct ColorCase {
    const char* text;
    bool valid;
    int red, green, blue, alpha;
};

TEST(Color, FromHexByTable)
{
    const ColorCase cases[] = {
        {"#00ff00", true, 0, 255, 0, 255},      {"00FF00", true, 0, 255, 0, 255},
        {"  #00FF00 \n", true, 0, 255, 0, 255}, {"80FF0000", true, 255, 0, 0, 128},
        {"#00FFFFFF", true, 255, 255, 255, 0},  {"#12345", false, 0, 0, 0, 0},
        {"#123456789", false, 0, 0, 0, 0},      {"", false, 0, 0, 0, 0},
        {"##00FF00", false, 0, 0, 0, 0}, // only one "#" is dropped
        {"GHIJKL", true, 0, 0, 0, 255}, // nothing scanned: black
        {"12G456", true, 0, 0, 18, 255}, // the scan stops at the G
        {"0X00FF", true, 0, 0, 255, 255}, // the scanner's "0X" prefix
        {"0XZZZZ", true, 0, 0, 0, 255}, // "0" then a stop
        {"#ffffff", true, 255, 255, 255, 255},  {"FF 0000", false, 0, 0, 0, 0}, // 7 characters
        {"F 0000", true, 0, 0, 15, 255}, // the scan stops at the blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto color = Color::fromHex(QString::fromUtf8(c.text));
        ASSERT_EQ(color.has_value(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(color->red(), c.red);
        EXPECT_EQ(color->green(), c.green);
        EXPECT_EQ(color->blue(), c.blue);
        EXPECT_EQ(color->alpha(), c.alpha);
    }
}

TEST(Color, ScannerSaturatesLongRuns)
{
    EXPECT_EQ(Color::scanHex(u"FFFFFFFFFFFFFFFFFF"), std::numeric_limits<quint64>::max());
    EXPECT_EQ(Color::scanHex(u"  1aZ"), 0x1Au);
    EXPECT_EQ(Color::scanHex(u"0x"), 0u);
}

} // namespace
} // namespace kavio
