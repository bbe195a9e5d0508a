// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace kavio {

// A file dialog's name filter for the extensions `types` (without dots):
// "<label> (*.eqf *.EQF)", each extension in lower and upper case so that
// dialogs which compare case-sensitively still list "SONG.EQF". An empty
// list gives "<label> (*)". Pure.
QString fileTypeFilter(const QString& label, const QStringList& types);

// `path` with ".<types[0]>" appended unless its extension already is one of
// `types` (ignoring case); unchanged for an empty list. Pure.
QString withAllowedExtension(const QString& path, const QStringList& types);

} // namespace kavio
