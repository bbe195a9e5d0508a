// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"
#include "playback/PlaylistTitleFormat.h"
#include "settings/PlaylistRowOptions.h"
#include "skin/PlaylistViewParams.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

namespace kavio {

// How the playlist list draws its rows: the font (the user's or the skin's,
// at the user's size) and the row height it gives, and in each row the
// entry's number, its text (PlaylistTitleFormat, by the user's template;
// the path while it has none) cut to fit, and its length at the right edge;
// the active entry in the skin's "current" colour, selected entries on the
// "selected" background. Holds no entries: PlaylistView hands it each row.
// Main thread.
class PlaylistRowDrawer {
public:
    PlaylistRowDrawer();

    // The user's choices; the font follows.
    void setOptions(const PlaylistRowOptions& options);
    const PlaylistRowOptions& options() const { return options_; }
    void setAntialiasText(bool on) { antialiasText_ = on; }
    bool antialiasText() const { return antialiasText_; }
    // The skin's colours and font; the skin's font name stands as the
    // user's too until the owner sets the options again.
    void setSkin(const PlaylistViewParams& params);

    QColor textColor = Qt::red;
    QColor backgroundColor = Qt::black;
    QColor currentTextColor = Qt::white;
    QColor selectedBackgroundColor = Qt::blue;

    // The font rows are drawn in (Arial when the chosen family isn't
    // installed) and the row height in skin pixels (never below 1).
    const QFont& font() const { return font_; }
    int rowHeight() const { return rowHeight_; }
    // The row height for text of `pixelSize` pixels: Arial's line box at
    // that size (its ascent and descent, 2288/2048 of the size, rounded), 13
    // at 12, whichever font draws the rows. A stand-in with a taller box
    // (Nimbus Sans: 17 at 12) would otherwise show fewer rows than the
    // design means.
    static int rowHeightFor(int pixelSize);

    // The row number text of the 1-based number m in a list of `count`
    // ("7." or, padded to the widest number, "007.").
    QString numberText(int m, int count) const;

    // A row's text before it is cut to fit: the number (when shown) and the
    // entry's text, or its path while it has none.
    QString rowText(const PlaylistItem& item, int number, int count) const;
    // The length shown at the right edge ("3:45"); none without one.
    static std::optional<QString> lengthText(const PlaylistItem& item);
    // The whole row as a screen reader reads it: rowText, then the length.
    QString readText(const PlaylistItem& item, int number, int count) const;

    // Readies the painter for rows (font, antialiasing), fills the list's
    // background and answers the metrics of the font rows are drawn in.
    QFontMetricsF begin(QPainter& painter, const QRectF& bounds) const;
    // One row: the entry `item` as number `number` (1-based) of `count`,
    // with the metrics begin() gave.
    void drawRow(QPainter& painter, const QFontMetricsF& metrics, const QRectF& row, const PlaylistItem& item,
                 int number, int count) const;

    // `line` cut at the tail with an ellipsis to fit `room` pixels, exactly
    // as eliding the whole line would; only the part of a long line that can
    // show is laid out.
    static QString elideLine(const QFontMetricsF& metrics, const QString& line, double room);

private:
    void updateFont();

    PlaylistRowOptions options_;
    PlaylistTitleFormat format_;
    bool antialiasText_ = true;
    QString skinFontName_ = QStringLiteral("Arial");
    QFont font_;
    int rowHeight_ = 1;
};

} // namespace kavio
