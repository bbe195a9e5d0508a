// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/PluginValueText.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kavio {

// Turns bools, integers, doubles and pairs of doubles into setting text that doesn't depend on the
// locale. The pair form is built from the number form, so both write a coordinate alike.
QString PluginValueText::boolean(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString PluginValueText::integer(std::int64_t value) { return QString::number(value); }

QString PluginValueText::number(double value)
{
    // Handled first, because the ".0" step below would turn "inf" into "inf.0".
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    // The largest double written in plain notation has 309 digits.
    char buffer[400];
    // Without a precision argument to_chars gives the shortest text that reads back equal. It
    // writes no terminating zero, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // 732 comes out as "732" and becomes "732.0"; 20.5 already has its point.
    if (std::string_view(buffer, result.ptr - buffer).find('.') == std::string_view::npos)
        text += QStringLiteral(".0");
    return text;
}

QString PluginValueText::pair(double x, double y)
{
    return QStringLiteral("(") + number(x) + QStringLiteral(", ") + number(y) + QStringLiteral(")");
}

} // namespace kavio
