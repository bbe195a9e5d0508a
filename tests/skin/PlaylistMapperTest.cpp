// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "skin/PlaylistMapper.h"

namespace kavio::test {

class PlaylistMapperTest : public SkinTest {
protected:
    // The file in a skin of one sheet (a folder without one is no skin).
    PlaylistViewParams read(const QByteArray& bytes, const char* name = "pledit.txt")
    {
        skins::writeCodedSheet(skinDir, skins::sheetRecipe("PLEDIT"));
        skins::writeFile(skinDir / name, bytes);
        return skin().playlistParams();
    }
};

TEST_F(PlaylistMapperTest, NoFileGivesTheDefaultsWithGenDigits)
{
    const PlaylistViewParams params = skin().playlistParams();
    EXPECT_EQ(params.textColor, QColor(0, 255, 0));
    EXPECT_EQ(params.backgroundColor, QColor(0, 0, 0));
    EXPECT_EQ(params.currentTextColor, QColor(255, 255, 255));
    EXPECT_EQ(params.selectedBackgroundColor, QColor(0, 0, 198));
    EXPECT_EQ(params.fontName, "Arial");
    EXPECT_TRUE(params.hasNumbersImages);
}

TEST_F(PlaylistMapperTest, ReadsAFileWithCrLfInAnyLetterCaseOfItsName)
{
    const auto params = read("[Text]\r\nNormal=#00FF00\r\nCurrent=#FFFFFF\r\nNormalBG=#0A0B0C\r\n"
                             "SelectedBG=#80102030\r\nFont=Tahoma\r\n",
                             "PLEDIT.TXT");
    EXPECT_EQ(params.backgroundColor, QColor(10, 11, 12));
    EXPECT_EQ(params.selectedBackgroundColor, QColor(0x10, 0x20, 0x30, 0x80));
    EXPECT_EQ(params.fontName, "Tahoma");
    EXPECT_FALSE(params.hasNumbersImages); // the file lacks the key
}

TEST_F(PlaylistMapperTest, KeysAndValuesAreTakenAsWritten)
{
    struct Case {
        const char* text;
        QColor textColor;
        const char* font;
    };
    const Case cases[] = {
        {"Normal=#00ff00 \nFont=Arial \n", QColor(0, 255, 0), "Arial "}, // colours are trimmed, names not
        {"Normal = #FF0000\n", QColor(0, 255, 0), "Arial"}, // "Normal " is another key
        {"Normal=#112233\nNormal=#445566\n", QColor(0x11, 0x22, 0x33), "Arial"}, // the first wins
        {"Normal=#0F0\n", QColor(0, 255, 0), "Arial"}, // three digits are no colour
        {"normal=#112233\nFont=Tahoma=Bold\n", QColor(0, 255, 0), "Arial"}, // case matters; two "=" ignored
    };
    for (const Case& c : cases) {
        const auto params = PlaylistMapper::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(params.textColor, c.textColor) << c.text;
        EXPECT_EQ(params.fontName, c.font) << c.text;
    }
    // Every line break splits, U+0085 and U+2029 too.
    const auto params = PlaylistMapper::parse(QString("Normal=ff8000") + QChar(0x85) + "Font=Verdana" + QChar(0x2029) +
                                              "UseGenNums=1");
    EXPECT_EQ(params.textColor, QColor(255, 128, 0));
    EXPECT_EQ(params.fontName, "Verdana");
    EXPECT_TRUE(params.hasNumbersImages);
}

TEST_F(PlaylistMapperTest, UseGenNumsIsOneExactly)
{
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"+1", true},  {"01", true}, {"-1", false},  {"0", false},
        {"", false}, {"1 ", false}, {"2", false}, {"one", false}, {"1.0", false},
    };
    for (const auto& [value, want] : cases)
        EXPECT_EQ(PlaylistMapper::parse(QString("UseGenNums=") + value).hasNumbersImages, want) << value;
}

TEST_F(PlaylistMapperTest, FileBytesAreWindows1251)
{
    // "Font=" + Cyrillic in Windows-1251, and the same name saved as UTF-8.
    EXPECT_EQ(read("Font=\xCA\xF3\xF0\xFC\xE5\xF0\r\n").fontName, QString::fromUtf8("Курьер"));
    EXPECT_EQ(read("Font=\xD0\x9A\r\n").fontName, QString::fromUtf8("Рљ"));
}

} // namespace kavio::test
