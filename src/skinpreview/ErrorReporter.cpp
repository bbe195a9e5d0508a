// SPDX-License-Identifier: GPL-3.0-or-later
#include "skinpreview/ErrorReporter.h"

#include <QList>
#include <QString>

#include <cstdio>
#include <ostream>

namespace kavio {

namespace {

// Control characters (C0, DEL, C1) and format characters (bidirectional
// overrides and the like) are written as escapes; broken UTF-8 becomes U+FFFD.
void appendSanitized(std::string& out, std::string_view text)
{
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString clean;
    clean.reserve(decoded.size());
    // toUcs4() joins surrogate pairs, so a character above U+FFFF is classified and copied whole,
    // not as two halves.
    for (const char32_t codePoint : decoded.toUcs4()) {
        const auto category = QChar::category(codePoint);
        if (category == QChar::Other_Control || category == QChar::Other_Format) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, codePoint < 0x100 ? "\\x%02x" : "\\u%04x",
                          static_cast<unsigned>(codePoint));
            clean += QLatin1String(escaped);
        } else {
            clean += QString::fromUcs4(&codePoint, 1);
        }
    }
    out += clean.toStdString();
}

} // namespace

ErrorReporter::ErrorReporter(std::string prefix, std::ostream& out)
    : prefix_(std::move(prefix))
    , out_(out)
{
}

void ErrorReporter::error(std::string_view fmt, std::initializer_list<std::string_view> args)
{
    out_ << prefix_ << ": " << format(fmt, args) << '\n';
    out_.flush();
}

// Copies fmt and takes the next argument at each "%@". Inserted text isn't scanned again, so a
// "%@" inside an argument stays as it is. A placeholder without an argument vanishes and surplus
// arguments are ignored. Only arguments are escaped; fmt itself goes out unchanged.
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
