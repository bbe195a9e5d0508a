// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <vector>

namespace kavio::skingen {

// The skin's mouse cursors: six shapes (the built-in assets the cursor loader
// falls back to) and one file per cursor region, each a copy of the shape the
// region uses.
class CursorSet {
public:
    struct Cursor {
        QString fileName; // lower case, ".cur"
        QImage image; // 32x32 ARGB32
        QPoint hotSpot;
    };

    // The six shapes: danger.cur, danger1.cur, move.cur, lrscroll.cur,
    // cur00001.cur, resize.cur.
    static std::vector<Cursor> assets();
    // The 22 region cursors (normal.cur, titlebar.cur, ...).
    static std::vector<Cursor> regions();
    // The asset a region uses when a skin has no cursor of its own.
    static QString assetFor(const QString& regionName);

    // A .cur file: one 32x32 32-bit image with its hot spot.
    static QByteArray encode(const QImage& image, QPoint hotSpot);
};

} // namespace kavio::skingen
