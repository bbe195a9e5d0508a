// SPDX-License-Identifier: GPL-3.0-or-later
#include "skinpreview/ErrorReporter.h"

#include <gtest/gtest.h>

#include <sstream>

using kavio::ErrorReporter;

// Runs a table of formats and arguments through ErrorReporter and compares the whole output,
// covering missing and surplus arguments as well as control, direction-changing and malformed
// bytes.
TEST(ErrorReporter, FillsPlaceholdersInOrderAndDefusesOutsideText)
{
    struct Case {
        std::string format;
        std::vector<std::string> args;
        std::string expected;
    };
    // The split in "\xc2\x9b" "2J" ends the hex escape; joined up, the 2 would be read as another
    // hex digit.
    const std::vector<Case> cases = {
        {"Can't read file: %@", {"Not a zip archive"}, "Can't read file: Not a zip archive"},
        {"%@ and %@", {"one", "two"}, "one and two"},
        {"%@ %@", {"only one"}, "only one "},
        {"no placeholder", {"unused"}, "no placeholder"},
        {"trailing %", {}, "trailing %"},
        {"%@", {"%@ stays text"}, "%@ stays text"},
        {"%@", {"line\nforged: ok"}, "line\\x0aforged: ok"},
        {"%@", {"\x1b[31mred\x7f"}, "\\x1b[31mred\\x7f"},
        {"%@",
         {"\xc2\x9b"
          "2J"},
         "\\x9b2J"}, // C1 control sequence introducer
        {"%@",
         {"abc\xe2\x80\xae"
          "gpj.exe"},
         "abc\\u202egpj.exe"}, // right-to-left override
        {"%@", {"Überskin/Main.bmp"}, "Überskin/Main.bmp"},
        {"%@", {"bad \xff byte"}, "bad \xef\xbf\xbd byte"},
    };
    // A new stream for each case keeps earlier messages out of the comparison. Arguments are
    // passed on by count, so a case with three or more would reach the last branch and lose them
    // all.
    for (const Case& c : cases) {
        std::ostringstream out;
        ErrorReporter reporter("skinpeek", out);
        if (c.args.size() == 2)
            reporter.error(c.format, {c.args[0], c.args[1]});
        else if (c.args.size() == 1)
            reporter.error(c.format, {c.args[0]});
        else
            reporter.error(c.format);
        EXPECT_EQ(out.str(), "skinpeek: " + c.expected + "\n") << c.format;
    }
}
