// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace kavio {

// The library file keeps date-times as text "yyyy-MM-dd HH:mm:ss" in local
// time. Pure functions, no locale involved.
namespace MLDateText {

// The local date-time of exactly that form (19 characters, digits where the
// form has them, a real calendar date and a time of day); nothing otherwise.
std::optional<QDateTime> parse(QStringView text);

// The text of a date-time in the library's form, in local time.
QString format(const QDateTime& dateTime);

} // namespace MLDateText

} // namespace kavio
