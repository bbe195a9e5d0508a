// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kavio {

// The thumbnailer's own error reporting: one line per message on a stream
// (stderr for the program), "<prefix>: <message>". It stays this small on
// purpose so skinpeek links nothing of the player.
class ErrorReporter {
public:
    // `out` must outlive the reporter. Called on one thread only.
    explicit ErrorReporter(std::string prefix, std::ostream& out);

    // Writes `format` with each "%@" replaced by the next argument. Arguments
    // come from outside (archive entry names, library messages): their
    // control and format characters are written as \xNN or \uNNNN so they
    // can't move the cursor, forge extra lines or reverse the text. Never
    // fails; a broken stream just drops the line.
    void error(std::string_view format, std::initializer_list<std::string_view> args = {});

    // Fills the placeholders as error() does, without the prefix.
    static std::string format(std::string_view format, std::initializer_list<std::string_view> args);

private:
    std::string prefix_;
    std::ostream& out_;
};

} // namespace kavio
