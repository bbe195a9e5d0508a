// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/SkinSheet.h"

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

namespace kavio {

// The bitmap font of the TEXT sheet: 5 x 6 cells, row 0 the letters A-Z
// (both cases), row 1 the digits and punctuation, row 2 a few accented
// letters; accented Latin and some Cyrillic letters are folded onto cells
// the sheet has, anything else takes the blank cell. Also reads the sheet's
// background and text colours. Main thread.
class TitleDisplayMapper {
public:
    struct Symbol {
        int code; // the cell's column
        std::vector<char32_t> symbols;
    };

    TitleDisplayMapper(); // takes the built-in TEXT sheet

    const QSize charSize{5, 6};
    QColor backgroundColor = QColor(0, 0, 0);
    QColor textColor = QColor(0, 255, 0);
    SkinImage fontImage;

    // Background: the sheet pixel (150, 4), black without one. Text: the
    // pixel of the block x 0-19, y 0-5 farthest from the background (the
    // first of equals); unchanged when none differs.
    void updateColors();
    // One cell position (5 x column, 6 x row) per character (grapheme) of
    // the text, in order.
    std::vector<QPoint> symbols(const QString& text) const;
    // Draws the cells side by side from (0, 0); false, drawing nothing,
    // without a sheet.
    bool drawSymbols(QPainter& painter, const std::vector<QPoint>& positions) const;

    // One character (an NFC-normalised grapheme) folded onto a letter the
    // sheet has, and its cell.
    static QString foldCharacter(const QString& character);
    static QPoint glyphPosition(const QString& character);
    // The characters (grapheme clusters) of a text.
    static std::vector<QString> characters(const QString& text);

    static const std::vector<Symbol>& firstRowSymbols();
    static const std::vector<Symbol>& secondRowSymbols();
    static const std::vector<Symbol>& thirdRowSymbols();
};

} // namespace kavio
