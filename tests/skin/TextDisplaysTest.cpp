// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "platform/StringTable.h"
#include "skin/PlSongDisplay.h"
#include "skin/PlaylistInfoDisplay.h"
#include "skin/TitleDisplayMapper.h"

#include <QFontDatabase>
#include <QPainter>

namespace kavio::test {

namespace {
// Checks how text becomes glyph cells of the TEXT sheet, how the sheet's pixels give the text and
// background colours, and how the two playlist displays draw with those cells or with a system
// font. The fixture writes a complete skin to disk; tests about colours or fonts then replace or
// remove single files and fetch the skin again. Drawing is judged on a display rendered by itself,
// against the sheet's cells or against a second display set up to match.
constexpr int kText = 5;
// The sheet is a grid of 5 x 6 pixel cells, 31 columns by 3 rows in 155 x 18. cell(7, 1), the
// digit 7, starts at (35, 6).
QPoint cell(int column, int row) { return QPoint(5 * column, 6 * row); }
} // namespace

class TextDisplaysTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        skins::writeCompleteSkin(skinDir);
    }
};

TEST_F(TextDisplaysTest, CellsOfLettersDigitsPunctuationAndFoldedLetters)
{
    TitleDisplayMapper mapper;
    const std::vector<QPoint> hello = {cell(7, 0), cell(4, 0), cell(11, 0), cell(11, 0), cell(14, 0)};
    EXPECT_EQ(mapper.symbols("Hello"), hello);
    EXPECT_EQ(mapper.symbols("HELLO"), hello);

    // A character without a glyph gives the blank cell (30, 0) instead of being dropped, so the
    // ones after it keep their places. A letter and its combining accent share one cell.
    const std::pair<QString, QPoint> cases[] = {
        {" ", cell(30, 0)},
        {"\t", cell(30, 0)},
        {QString::fromUtf8("😀"), cell(30, 0)},
        {QString::fromUtf8("é"), cell(4, 0)},
        {QString::fromUtf8("e\u0301"), cell(4, 0)},
        {QString::fromUtf8("и"), cell(4, 0)},
        {QString::fromUtf8("а"), cell(30, 0)}, // Cyrillic a is not folded
        {QString::fromUtf8("Е"), cell(0, 2)},
        {QString::fromUtf8("ö"), cell(1, 2)},
        {QString::fromUtf8("½"), cell(30, 0)},
        {QString::fromUtf8("²"), cell(2, 1)},
        {QString::fromUtf8("°"), cell(0, 1)},
        {"7", cell(7, 1)},
        {QString(QChar(1)), cell(10, 1)},
        {"`", cell(16, 1)},
        {"{", cell(22, 1)},
        {"#", cell(30, 1)},
        {"\"", cell(26, 0)},
        {"@", cell(27, 0)},
        {"?", cell(3, 2)},
        {"*", cell(4, 2)},
    };
    for (const auto& [text, want] : cases) {
        const auto got = mapper.symbols(text);
        ASSERT_EQ(got.size(), 1u) << text.toStdString();
        EXPECT_EQ(got[0], want) << text.toStdString();
    }
    // Six UTF-16 units but four cells: the emoji's two units count as one character, and so do the
    // e and its accent.
    EXPECT_EQ(mapper.symbols(QString::fromUtf8("a😀e\u0301b")).size(), 4u);
    EXPECT_TRUE(mapper.symbols("").empty());
}

TEST_F(TextDisplaysTest, ColoursComeFromTheSheet)
{
    QImage sheet(155, 18, QImage::Format_RGB32);
    sheet.fill(qRgb(10, 20, 30));
    sheet.setPixel(3, 1, qRgb(200, 20, 30)); // distance 190^2
    sheet.setPixel(5, 2, qRgb(10, 210, 30)); // the same distance, later: not taken
    sheet.setPixel(19, 5, qRgb(100, 20, 30)); // nearer
    skins::writeBmp(skinDir / "TEXT.bmp", sheet);

    TitleDisplayMapper mapper;
    mapper.fontImage = skin().sheet("TEXT");
    mapper.updateColors();
    EXPECT_EQ(mapper.backgroundColor, QColor(10, 20, 30));
    // The text colour is the one farthest from the background: 190^2 = 36100 beats 90^2 = 8100,
    // and an equal distance doesn't displace the one already found.
    EXPECT_EQ(mapper.textColor, QColor(200, 20, 30));

    // A block all of the background colour keeps the previous text colour.
    sheet.fill(qRgb(1, 2, 3));
    skins::writeBmp(skinDir / "TEXT.bmp", sheet);
    mapper.fontImage = skin().sheet("TEXT");
    mapper.updateColors();
    EXPECT_EQ(mapper.backgroundColor, QColor(1, 2, 3));
    EXPECT_EQ(mapper.textColor, QColor(200, 20, 30));

    // Without a sheet, drawing reports false and the background turns black; it doesn't stay at
    // (1, 2, 3).
    mapper.fontImage.reset();
    QImage canvas(10, 6, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    EXPECT_FALSE(mapper.drawSymbols(painter, {cell(0, 0)}));
    mapper.updateColors();
    EXPECT_EQ(mapper.backgroundColor, QColor(0, 0, 0));
}

TEST_F(TextDisplaysTest, InfoDisplayDrawsTheGlyphsAtBothScales)
{
    PlaylistInfoDisplay display;
    display.setFrame(0, 0, 80, 6);
    display.loadSkin(skin());
    display.setText(QString("A1:b"));
    EXPECT_EQ(display.textImageSize(), QSize(20, 6));
    for (int scale : {1, 2}) {
        display.setScale(scale);
        const QImage image = renderAlone(display);
        EXPECT_TRUE(showsSprite(image, QRect(0, 0, 5, 6), kText, cell(0, 0), scale));
        EXPECT_TRUE(showsSprite(image, QRect(5, 0, 5, 6), kText, cell(1, 1), scale));
        EXPECT_TRUE(showsSprite(image, QRect(10, 0, 5, 6), kText, cell(12, 1), scale));
        EXPECT_TRUE(showsSprite(image, QRect(15, 0, 5, 6), kText, cell(1, 0), scale));
        EXPECT_TRUE(showsNothing(image, QRect(20, 0, 60, 6), scale));
    }
    display.setText(QString("twelve chars"));
    EXPECT_EQ(display.textImageSize(), QSize(60, 6));
    // No text and an empty text differ: nullopt leaves the picture of 12 x 5 = 60 pixels alone,
    // while an empty string replaces it with one of zero width.
    display.setText(std::nullopt);
    EXPECT_EQ(display.textImageSize(), QSize(60, 6)); // the previous picture stays
    display.setText(QString());
    EXPECT_EQ(display.textImageSize(), QSize(0, 6));
    // The scale is still 2 from the loop's last pass.
    EXPECT_TRUE(showsNothing(renderAlone(display), QRect(0, 0, 80, 6), 2));
}

TEST_F(TextDisplaysTest, SongDisplayColoursFontAndPlaceholder)
{
    QImage sheet(155, 18, QImage::Format_RGB32);
    sheet.fill(qRgb(0, 0, 40));
    // The only pixel that differs from the fill, so it becomes the text colour.
    sheet.setPixel(0, 0, qRgb(250, 250, 0));
    skins::writeBmp(skinDir / "TEXT.bmp", sheet);
    // The Font line is found even though no section header precedes it.
    skins::writeFile(skinDir / "pledit.txt", "Font=No Such Font Family\r\n");

    PlSongDisplay display;
    EXPECT_EQ(display.font->pixelSize(), 10);
    display.loadSkin(skin());
    EXPECT_EQ(display.textColor, QColor(250, 250, 0));
    // The skin's own shade strip shows under the letters: no box.
    EXPECT_EQ(display.backgroundColor, std::nullopt);
    EXPECT_EQ(display.fontName, "No Such Font Family");
    // Over the built-in strip (a skin without PLEDIT.bmp) the letters sit
    // in a box of the TEXT sheet's background.
    std::filesystem::remove(skinDir / "PLEDIT.bmp");
    display.loadSkin(skin());
    EXPECT_EQ(display.textColor, QColor(250, 250, 0));
    EXPECT_EQ(display.backgroundColor, QColor(0, 0, 40));
    // A family the system lacks draws as Arial at 10 pixels.
    EXPECT_EQ(display.font->family(), QFont("Arial").family());
    EXPECT_EQ(display.font->pixelSize(), 10);

    // The skin's font is taken when asked for, and when the system has it.
    QString installed;
    // Arial is left out because it is also the fallback, so it couldn't show that the skin's font
    // was taken.
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::hasFamily(family) && family != "Arial" && installed.isEmpty())
            installed = family;
    ASSERT_FALSE(installed.isEmpty());
    skins::writeFile(skinDir / "pledit.txt", ("Font=" + installed + "\r\n").toUtf8());
    display.loadSkin(skin());
    display.useSkinFont = true;
    // A name that must lose: with useSkinFont on, updateFont() takes the family from the skin's
    // file, not this one.
    display.fontName = "Something Else";
    display.updateFont();
    EXPECT_EQ(display.font->family(), installed);
    display.useSkinFont = false;
    display.updateFont();
    EXPECT_EQ(display.font->family(), QFont("Arial").family());

    // The text is still unset here, which is the case the placeholder fills; a text already there
    // is left alone.
    display.showPlaceholder();
    EXPECT_EQ(display.text, StringTable::text(StringTable::classicSkin, "playlist.shaded.nofile"));
    display.text = QString("kept");
    display.showPlaceholder();
    EXPECT_EQ(display.text, "kept");
}

// The shaded playlist's line is drawn in a font whose lines fit the strip,
// in the family chosen (the system's, the skin's), whatever the fonts are.
TEST_F(TextDisplaysTest, SongDisplayFontFitsTheStripsHeight)
{
    QString other;
    // The family must scale smoothly, since a font with fixed sizes couldn't shrink pixel by pixel
    // to fit the strip.
    for (const QString& family : QFontDatabase::families())
        if (family != "Arial" && QFontDatabase::isSmoothlyScalable(family) && other.isEmpty())
            other = family;
    ASSERT_FALSE(other.isEmpty());
    for (const QString& family : {QStringLiteral("Arial"), other}) {
        for (const int height : {6, 7, 10, 14, 30}) {
            SCOPED_TRACE((family + " in " + QString::number(height)).toStdString());
            PlSongDisplay display;
            // Set directly in place of a skin load, so the family under test comes from no file.
            display.skinFontName = family;
            display.useSkinFont = true;
            display.updateFont();
            display.setFrame(4, 2, 200, height);
            // The drawn font depends on the frame's height, so it is read after setFrame().
            const QFont drawn = display.drawnFont();
            EXPECT_EQ(drawn.family(), display.font->family());
            EXPECT_LE(QFontMetricsF(drawn).height(), height);
            EXPECT_LE(drawn.pixelSize(), 10); // never larger than asked for
            // As large as fits: one pixel more would not.
            if (drawn.pixelSize() < 10) {
                QFont larger = drawn;
                larger.setPixelSize(drawn.pixelSize() + 1);
                EXPECT_GT(QFontMetricsF(larger).height(), height);
            }
        }
    }
}

TEST_F(TextDisplaysTest, SongDisplayKeepsTheDurationWholeAndDrawsCapitals)
{
    PlSongDisplay display;
    display.setFrame(0, 0, 150, 14);
    display.textColor = QColor(255, 255, 255);
    display.backgroundColor = QColor(0, 0, 0);
    // Smoothed letter edges would mix the two colours and defeat the exact pixel check below.
    display.antialiasText = false;
    display.duration = QString("12:34");
    display.text = QString("a very long title that cannot fit into the line at all, really not");
    const QImage full = renderAlone(display);

    // The duration with a short title, drawn at the right edge.
    PlSongDisplay alone;
    alone.setFrame(0, 0, 150, 14);
    alone.textColor = display.textColor;
    alone.backgroundColor = display.backgroundColor;
    alone.antialiasText = false;
    alone.duration = display.duration;
    alone.text = QString("x"); // same height, so the same line
    const QImage durationOnly = renderAlone(alone);
    // Rounded up to whole columns: a width of 27.3 would compare the last 28, x 122 to 149. A
    // title running into the duration, or a shortened duration, would show up there.
    const int dw = int(std::ceil(QFontMetricsF(*display.font).horizontalAdvance("12:34")));
    EXPECT_EQ(full.copy(150 - dw, 0, dw, 14), durationOnly.copy(150 - dw, 0, dw, 14));

    // Without anti-aliasing every drawn pixel is the text or the background colour.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 150; ++x) {
            const QRgb p = full.pixel(x, y);
            // Pixels the display left untouched are fully transparent and have no colour to check.
            if (qAlpha(p) != 0) {
                ASSERT_TRUE(p == qRgb(255, 255, 255) || p == qRgb(0, 0, 0)) << x << "," << y;
            }
        }

    // Lower case is drawn in capitals.
    PlSongDisplay lower, upper;
    // Both displays get the same settings, so their pictures can differ only through the letters.
    for (PlSongDisplay* d : {&lower, &upper}) {
        d->setFrame(0, 0, 150, 14);
        d->textColor = QColor(255, 255, 255);
        d->antialiasText = false;
    }
    // The sharp s becomes SS, so 8 characters turn into 9. Capitals made one for one, character by
    // character, couldn't match.
    lower.text = QString::fromUtf8("straße é");
    upper.text = QString::fromUtf8("STRASSE É");
    EXPECT_EQ(renderAlone(lower), renderAlone(upper));
}

} // namespace kavio::test
