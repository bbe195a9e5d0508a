// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace kavio {

// The built-in skin, compiled in as Qt resources under ":/defaultskin/": the
// sheets (main.bmp, titlebar.bmp, ... in lower case, as a skin archive names
// them, plus nums_ex.bmp), pledit.txt, viscolor.txt, one cursor per cursor
// region (normal.cur, titlebar.cur, ...) and the six fallback cursor assets
// (danger.cur, danger1.cur, move.cur, lrscroll.cur, cur00001.cur,
// resize.cur). Every cursor is a 32x32 32-bit .cur with its hot spot.
// Main thread or any thread; the resources are read-only.
class DefaultSkin {
public:
    // Registers the resources. Call once before the first lookup (calling it
    // again does nothing).
    static void init();

    // ":/defaultskin/<name>" with the name in lower case ("MAIN.bmp" gives
    // ":/defaultskin/main.bmp"), whether or not such a file exists.
    static QString path(const QString& fileName);

    // True when the built-in skin has this file (any letter case).
    static bool contains(const QString& fileName);

    // The file names of the built-in skin, sorted.
    static QStringList fileNames();
};

} // namespace kavio
