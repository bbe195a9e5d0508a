#include "skinpreview/ErrorReporter.h"

#include <cstdio>
#include <ostream>

namespace kavio {

namespace {

void appendSanitized(std::string& out, std::string_view text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
}

} // namespace

ErrorReporter::ErrorReporter(std::string prefix, std::ostream& out)
    : prefix_(std::move(prefix)), out_(out)
{
}

void ErrorReporter::error(std::string_view fmt, std::initializer_list<std::string_view> args)
{
    out_ << prefix_ << ": " << format(fmt, args) << '\n';
    out_.flush();
}

std::string ErrorReporter::format(std::string_view fmt, std::initializer_list<std::string_view> args)
{
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == '@') {
            if (arg != args.end())
                appendSanitized(out, *arg++);
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

} // namespace kavio
