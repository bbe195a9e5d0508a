#include "SkinTestSupport.h"

#include "skin/SkinFiles.h"
#include "skin/SkinImages.h"
#include "skin/Sprite.h"

#include <QFile>
#include <QPainter>


namespace kavio::test {

using skins::codedColor;
using skins::sheetSpec;
using skins::writeCodedSheet;

class SkinImagesTest : public SkinTest {};

TEST_F(SkinImagesTest, FindsSheetsWithoutRegardToCaseAtAnyDepth)
{
    const struct {
        const char* fileName;
        const char* subFolder;
    } cases[] = {{"main.BMP", ""}, {"Main.bmp", "inner"}, {"MAIN.BMP", "a/b"}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(skinDir);
        writeCodedSheet(skinDir / c.subFolder, sheetSpec("MAIN"), c.fileName);
        SkinImages::instance().reload();
        const SkinImage sheet = skinImage("MAIN");
        ASSERT_TRUE(sheet) << c.fileName;
        EXPECT_EQ(sheet->width(), 275);
        EXPECT_EQ(sheet->pixelColor(3, 7)->rgba(), codedColor(1, 3, 7));
    }
}

TEST_F(SkinImagesTest, FileSearchSkipsHiddenEntriesAndSymlinksAndTakesTheFirstInByteOrder)
{
    skins::writeFile(skinDir / ".hidden" / "pledit.txt", "x");
    skins::writeFile(skinDir / ".pledit.txt", "x");
    EXPECT_FALSE(SkinFiles::find("pledit.txt"));

    skins::writeFile(skinDir / "b" / "PLEDIT.TXT", "b");
    skins::writeFile(skinDir / "a" / "pledit.txt", "a");
    EXPECT_EQ(SkinFiles::find("Pledit.txt"), skinDir / "a" / "pledit.txt");

    const auto outside = makeTempDir("outside");
    skins::writeFile(outside / "region.txt", "x");
    std::filesystem::create_directory_symlink(outside, skinDir / "link");
    std::filesystem::create_symlink(outside / "region.txt", skinDir / "region.txt");
    EXPECT_FALSE(SkinFiles::find("region.txt"));
    EXPECT_FALSE(SkinFiles::findFile(skinDir / "missing", "region.txt"));
    // A folder of that name is no match.
    std::filesystem::create_directories(skinDir / "viscolor.txt");
    EXPECT_FALSE(SkinFiles::find("viscolor.txt"));
}

TEST_F(SkinImagesTest, NumbersFallsBackToNumsExAndBalanceToVolume)
{
    skins::writeBmp(skinDir / "nums_ex.bmp", skins::codedSheet(skins::kNumsExSheet, skins::kNumsExWidth, 13));
    writeCodedSheet(skinDir, sheetSpec("VOLUME"), "volume.bmp");

    ASSERT_TRUE(skinImage("NUMBERS"));
    EXPECT_EQ(skinImage("NUMBERS")->width(), skins::kNumsExWidth);
    ASSERT_TRUE(skinImage("BALANCE"));
    EXPECT_EQ(skinImage("BALANCE")->pixelColor(0, 0)->rgba(), codedColor(7, 0, 0));
    // Only the exact upper-case names fall back.
    EXPECT_FALSE(skinImage("balance") && skinImage("balance")->pixelColor(0, 0)->rgba() == codedColor(7, 0, 0));
    EXPECT_FALSE(skinImage("numbers") && skinImage("numbers")->width() == skins::kNumsExWidth);

    // With both files present the sheet of the name itself wins.
    writeCodedSheet(skinDir, sheetSpec("NUMBERS"), "Numbers.bmp");
    writeCodedSheet(skinDir, sheetSpec("BALANCE"), "balance.bmp");
    EXPECT_EQ(skinImage("NUMBERS")->width(), 99);
    EXPECT_EQ(skinImage("BALANCE")->pixelColor(0, 0)->rgba(), codedColor(8, 0, 0));
}

TEST_F(SkinImagesTest, EverySheetOfACompleteSkinComesFromTheSkinAndMissingOnesAreBuiltIn)
{
    skins::writeCompleteSkin(skinDir);
    for (const skins::SheetSpec& recipe : skins::sheetSpecs()) {
        const SkinImage sheet = skinImage(recipe.name);
        ASSERT_TRUE(sheet) << recipe.name;
        EXPECT_EQ(sheet->pixelColor(recipe.width - 1, recipe.height - 1)->rgba(),
                  codedColor(recipe.number, recipe.width - 1, recipe.height - 1))
            << recipe.name;
    }
    // Neither BALANCE.bmp nor volume.bmp: the built-in BALANCE sheet, at least its listed size.
    std::filesystem::remove(skinDir / "BALANCE.bmp");
    std::filesystem::remove(skinDir / "VOLUME.bmp");
    const SkinImage balance = skinImage("BALANCE");
    ASSERT_TRUE(balance);
    EXPECT_GE(balance->width(), 47);
    EXPECT_GE(balance->height(), 433);
    QFile builtIn(SkinImages::builtInPath("BALANCE.bmp"));
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    EXPECT_EQ(balance->pixels(), SkinSheet::decode(builtIn.readAll())->convertToFormat(QImage::Format_ARGB32));
}

TEST_F(SkinImagesTest, MissingSheetTakesTheBuiltInOneDamagedSheetIsAbsent)
{
    const SkinImage missing = skinImage("MAIN");
    ASSERT_TRUE(missing);
    EXPECT_GE(missing->width(), 275);
    EXPECT_GE(missing->height(), 116);

    skins::writeFile(skinDir / "MAIN.bmp", QByteArray("BM") + QByteArray(60, '\x7f'));
    SkinImages::instance().reload();
    LogCapture capture;
    EXPECT_FALSE(skinImage("MAIN"));
    EXPECT_TRUE(capture.containsError("Can't load skin image"));
}

TEST_F(SkinImagesTest, ResolutionOfTheFileDoesNotChangeTheSize)
{
    QImage sheet = skins::codedSheet(1, 275, 116);
    sheet.setDotsPerMeterX(11811); // 300 dpi
    sheet.setDotsPerMeterY(3937);
    skins::writeBmp(skinDir / "MAIN.bmp", sheet);
    const SkinImage loaded = skinImage("MAIN");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->drawable().size(), QSize(275, 116));
    EXPECT_EQ(Sprite::cut(loaded, 0, 0, 275, 116).size(), QSize(275, 116));
}

TEST_F(SkinImagesTest, SheetOverTheSizeCapIsRefusedBeforeDecoding)
{
    skins::writeBmp(skinDir / "TEXT.bmp", QImage(4097, 2, QImage::Format_RGB32));
    skins::writeBmp(skinDir / "GENEX.bmp", QImage(4096, 2, QImage::Format_RGB32));
    EXPECT_FALSE(skinImage("TEXT"));
    EXPECT_TRUE(skinImage("GENEX"));
}

TEST_F(SkinImagesTest, SheetsAreDecodedOncePerLoadAndAChangedFileIsReadAgain)
{
    writeCodedSheet(skinDir, sheetSpec("POSBAR"));
    SkinImages& images = SkinImages::instance();
    const int before = images.decodeCount();
    const SkinImage first = skinImage("POSBAR");
    const SkinImage second = skinImage("POSBAR");
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(images.decodeCount(), before + 1);

    images.reload();
    EXPECT_NE(skinImage("POSBAR").get(), first.get());
    EXPECT_EQ(images.decodeCount(), before + 2);

    // Another skin extracted into the folder: a fresh read's result, not the old sheet.
    std::filesystem::remove(skinDir / "POSBAR.bmp");
    skins::writeBmp(skinDir / "posbar.bmp", skins::codedSheet(20, 307, 10));
    EXPECT_EQ(skinImage("POSBAR")->pixelColor(1, 1)->rgba(), codedColor(20, 1, 1));
}

TEST_F(SkinImagesTest, SpriteDrawsItsRectanglePixelForPixelAndNothingOutsideTheSheet)
{
    writeCodedSheet(skinDir, sheetSpec("PLAYPAUS"));
    const Sprite sprite = Sprite::cut(skinImage("PLAYPAUS"), 36, 0, 6, 9); // 3 columns past the sheet
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite.size(), QSize(6, 9));
    for (int scale : {1, 2}) {
        QImage canvas(20 * scale, 20 * scale, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            painter.scale(scale, scale);
            sprite.draw(painter, QPointF(2, 3));
        }
        canvas = canvas.convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(showsSprite(canvas, QRect(2, 3, 3, 9), 10, QPoint(36, 0), scale));
        EXPECT_TRUE(showsNothing(canvas, QRect(5, 3, 3, 9), scale));
        EXPECT_TRUE(showsNothing(canvas, QRect(0, 0, 20, 3), scale));
    }
    EXPECT_FALSE(Sprite::cut(nullptr, 0, 0, 5, 5));
}

} // namespace kavio::test
