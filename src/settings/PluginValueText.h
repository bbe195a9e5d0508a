// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

namespace kavio {

// The text forms of plug-in setting values (PluginConfig::Value), shared by
// the migration of old settings and the skin plug-in's own settings:
// Bools "true"/"false", integers in decimal, points and sizes as
// "(x, y)". Pure functions, callable from any thread.
class PluginValueText {
public:
    static QString boolean(bool value);
    static QString integer(std::int64_t value);
    // The shortest decimal that reads back as the same double, in plain
    // (not exponent) notation, whole numbers with ".0": 20.5, 732.0, -0.25.
    static QString number(double value);
    // "(10.0, 20.5)": an opening parenthesis, x, a comma and a blank, y, a
    // closing parenthesis. A size is written the same way (width, height).
    static QString pair(double x, double y);
};

} // namespace kavio
