// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skinpreview/ErrorReporter.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kavio {

// The skinpeek command line: `skinpeek [--preview] [-s SIZE] INPUT OUTPUT.png`,
// as file managers run thumbnailers. Writes the PNG only on success, and
// atomically, so a failed run never leaves a partial or empty file behind.
class SkinPeekCommand {
public:
    // Exit codes, one per kind of failure.
    enum Exit : int {
        Success = 0,
        UsageError = 2,
        FileNotFound = 3,
        ArchiveUnreadable = 4,
        ImageUnreadable = 5,
        BitmapsMissing = 6,
        OutputUnwritable = 7,
    };

    struct Options {
        int size = 0; // fit the output into SIZE by SIZE; 0 keeps the natural size
        bool preview = false; // the full 315 by 272 preview view instead of the picture
        bool help = false;
        bool version = false;
        std::string input;
        std::string output;
    };

    static constexpr const char* kUsage = "Usage: skinpeek [--preview] [-s SIZE] INPUT OUTPUT.png";

    // Parses the arguments after the program name; nothing on a usage error,
    // which has been reported.
    static std::optional<Options> parse(const std::vector<std::string>& args, ErrorReporter& reporter);

    // Runs the whole command: parse, render, write. Help and version go to
    // `out`, every failure to `reporter`. Returns the exit code.
    static int run(const std::vector<std::string>& args, std::ostream& out, ErrorReporter& reporter);
};

} // namespace kavio
