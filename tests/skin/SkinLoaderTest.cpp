// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "skin/SkinFileIndex.h"
#include "skin/SkinLoader.h"
#include "skin/SkinSheet.h"
#include "skin/Sprite.h"

#include <QBackingStore>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QWidget>

namespace kavio::test {

using skins::codedColor;
using skins::sheetRecipe;
using skins::writeCodedSheet;

// Adds nothing to SkinTest beyond a suite name of its own. Tests write files into skinDir and then
// ask skin() or loadedSkin() for the result; the expectations rely on such a call reading the
// folder as it stands then, so a test may rewrite the folder between calls. Coded sheets carry
// their sheet number and position in each pixel's colour, so comparing one pixel with codedColor
// tells which file a sheet came from and that it isn't shifted.
class SkinLoaderTest : public SkinTest { };

TEST_F(SkinLoaderTest, FindsSheetsWithoutRegardToCaseAtAnyDepth)
{
    // Case varies in both the stem and the extension, and the depth goes from the skin folder
    // itself to two folders down.
    const struct {
        const char* fileName;
        const char* subFolder;
    } cases[] = {{"main.BMP", ""}, {"Main.bmp", "inner"}, {"MAIN.BMP", "a/b"}};
    for (const auto& c : cases) {
        // Without this the previous round's file would still be there and could answer for the new
        // one. It removes skinDir too, so writing the sheet has to create the folders again.
        std::filesystem::remove_all(skinDir);
        writeCodedSheet(skinDir / c.subFolder, sheetRecipe("MAIN"), c.fileName);
        const SkinImage sheet = skin().sheet("MAIN");
        ASSERT_TRUE(sheet) << c.fileName;
        EXPECT_EQ(sheet->width(), 275);
        // The width alone would prove little: a missing MAIN is replaced by the built-in sheet,
        // which is at least 275 wide as well. The coded colour of sheet 1 can only come from the
        // file just written.
        EXPECT_EQ(sheet->pixelColor(3, 7)->rgba(), codedColor(1, 3, 7));
    }
}

TEST_F(SkinLoaderTest, FileSearchSkipsHiddenEntriesAndSymlinksAndTakesTheFirstInByteOrder)
{
    // One ordinary name inside a hidden folder and one hidden name at the top, so both ways of
    // being hidden are tried before any visible match exists.
    skins::writeFile(skinDir / ".hidden" / "pledit.txt", "x");
    skins::writeFile(skinDir / ".pledit.txt", "x");
    EXPECT_FALSE(SkinFileIndex::build(skinDir).find("pledit.txt"));

    // Written in the opposite order to the expected one. By file name alone "PLEDIT.TXT" would
    // come first in byte order, since 'P' is below 'p', so the winner has to be decided by the
    // folder, "a" before "b".
    skins::writeFile(skinDir / "b" / "PLEDIT.TXT", "b");
    skins::writeFile(skinDir / "a" / "pledit.txt", "a");
    EXPECT_EQ(SkinFileIndex::build(skinDir).find("Pledit.txt"), skinDir / "a" / "pledit.txt");
    // A file at the top comes after a folder whose name sorts before it.
    skins::writeFile(skinDir / "pledit.txt", "top");
    // 'a' sorts before 'p', so the walk goes into folder "a" and meets its file before it reaches
    // the one at the top. Being nearer the root gives no precedence.
    EXPECT_EQ(SkinFileIndex::build(skinDir).find("PLEDIT.txt"), skinDir / "a" / "pledit.txt");

    const auto outside = makeTempDir("outside");
    skins::writeFile(outside / "region.txt", "x");
    // The linked folder and the linked file both lead to a real region.txt, so following either
    // kind of link would produce a match.
    std::filesystem::create_directory_symlink(outside, skinDir / "link");
    std::filesystem::create_symlink(outside / "region.txt", skinDir / "region.txt");
    EXPECT_FALSE(SkinFileIndex::build(skinDir).find("region.txt"));
    // A folder that doesn't exist gives an index without matches, so callers need no check of
    // their own beforehand.
    EXPECT_FALSE(SkinFileIndex::build(skinDir / "missing").find("region.txt"));
    // A folder of that name is no match.
    std::filesystem::create_directories(skinDir / "viscolor.txt");
    EXPECT_FALSE(SkinFileIndex::build(skinDir).find("viscolor.txt"));
}

TEST_F(SkinLoaderTest, NumbersFallsBackToNumsExAndBalanceToVolume)
{
    skins::writeBmp(skinDir / "nums_ex.bmp", skins::codedSheet(skins::kNumsExSheet, skins::kNumsExWidth, 13));
    writeCodedSheet(skinDir, sheetRecipe("VOLUME"), "volume.bmp");

    ASSERT_TRUE(skin().sheet("NUMBERS"));
    // The width tells the two layouts apart: the NUMBERS sheet itself is 99 wide, as checked
    // further down.
    EXPECT_EQ(skin().sheet("NUMBERS")->width(), skins::kNumsExWidth);
    ASSERT_TRUE(skin().sheet("BALANCE"));
    // Sheet 7 is VOLUME and sheet 8 is BALANCE, so this colour shows that the volume file was
    // used.
    EXPECT_EQ(skin().sheet("BALANCE")->pixelColor(0, 0)->rgba(), codedColor(7, 0, 0));
    // Only the exact upper-case names fall back.
    EXPECT_FALSE(skin().sheet("balance") && skin().sheet("balance")->pixelColor(0, 0)->rgba() == codedColor(7, 0, 0));
    EXPECT_FALSE(skin().sheet("numbers") && skin().sheet("numbers")->width() == skins::kNumsExWidth);

    // With both files present the sheet of the name itself wins.
    writeCodedSheet(skinDir, sheetRecipe("NUMBERS"), "Numbers.bmp");
    writeCodedSheet(skinDir, sheetRecipe("BALANCE"), "balance.bmp");
    // nums_ex.bmp and volume.bmp are still in the folder here, so 99 and the colour of sheet 8
    // show precedence and not just the lack of an alternative.
    EXPECT_EQ(skin().sheet("NUMBERS")->width(), 99);
    EXPECT_EQ(skin().sheet("BALANCE")->pixelColor(0, 0)->rgba(), codedColor(8, 0, 0));
}

TEST_F(SkinLoaderTest, EverySheetOfACompleteSkinComesFromTheSkinAndMissingOnesAreBuiltIn)
{
    skins::writeCompleteSkin(skinDir);
    for (const skins::SheetRecipe& recipe : skins::sheetRecipes()) {
        const SkinImage sheet = skin().sheet(recipe.name);
        ASSERT_TRUE(sheet) << recipe.name;
        // The bottom right pixel exists only if the sheet has its full width and height, and its
        // colour carries the recipe's number, so one look covers size, source and orientation.
        EXPECT_EQ(sheet->pixelColor(recipe.width - 1, recipe.height - 1)->rgba(),
                  codedColor(recipe.number, recipe.width - 1, recipe.height - 1))
            << recipe.name;
    }
    // Neither BALANCE.bmp nor volume.bmp: the built-in BALANCE sheet, at least its listed size.
    std::filesystem::remove(skinDir / "BALANCE.bmp");
    // VOLUME has to go as well, because BALANCE would otherwise be answered by it before the
    // built-in sheet is considered.
    std::filesystem::remove(skinDir / "VOLUME.bmp");
    const SkinImage balance = skin().sheet("BALANCE");
    ASSERT_TRUE(balance);
    EXPECT_GE(balance->width(), 47);
    EXPECT_GE(balance->height(), 433);
    QFile builtIn(Skin::builtInPath("BALANCE.bmp"));
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    // Both sides are brought to one format first: a sheet may be kept indexed, and QImage reports
    // images of different formats as unequal even when they look the same.
    EXPECT_EQ(balance->drawable().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              SkinSheet::decode(builtIn.readAll())->convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST_F(SkinLoaderTest, MissingSheetTakesTheBuiltInOneDamagedSheetIsAbsent)
{
    // One sheet that decodes makes the folder count as a skin. Without it the built-in skin would
    // replace the folder whole, and the damaged MAIN below would appear as the built-in one
    // instead of being absent.
    writeCodedSheet(skinDir, sheetRecipe("CBUTTONS"));
    const SkinImage missing = skin().sheet("MAIN");
    ASSERT_TRUE(missing);
    EXPECT_GE(missing->width(), 275);
    EXPECT_GE(missing->height(), 116);

    // Starts with the two letters of a bitmap, but the header fields that follow make no sense, so
    // the file is found and then fails to decode.
    skins::writeFile(skinDir / "MAIN.bmp", QByteArray("BM") + QByteArray(60, '\x7f'));
    LogCapture capture;
    // A damaged file is treated differently from a missing one: no built-in sheet stands in, so
    // code that draws must cope with a null sheet.
    EXPECT_FALSE(skin().sheet("MAIN"));
    EXPECT_TRUE(capture.containsError("Can't load skin image"));
}

// A sheet is read from any image format Qt decodes, found under its name
// with that format's extension; BMP first where there are both.
TEST_F(SkinLoaderTest, SheetsAreReadInAnyImageFormatBmpFirst)
{
    const QImage main = skins::codedSheet(1, 275, 116);
    // Sheet number 20 marks the picture that has to lose wherever two files compete for MAIN.
    const QImage other = skins::codedSheet(20, 275, 116);
    const struct {
        const char* what;
        // A null picture stands for a damaged file, written below as a bitmap that can't be
        // decoded.
        std::vector<std::pair<const char*, const QImage*>> files; // name, picture
        int sheet; // the coded sheet MAIN shows
    } cases[] = {
        {"png", {{"main.png", &main}}, 1},
        {"png in upper case, in a folder", {{"Skin/MAIN.PNG", &main}}, 1},
        {"a format told by its extension alone", {{"main.ppm", &main}}, 1},
        {"bmp before png", {{"main.png", &other}, {"main.bmp", &main}}, 1},
        {"png before another format", {{"main.ppm", &other}, {"main.png", &main}}, 1},
        {"a damaged bmp: the png of that name", {{"main.png", &main}, {"main.bmp", nullptr}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(skinDir);
        writeCodedSheet(skinDir, sheetRecipe("CBUTTONS"));
        for (const auto& [name, picture] : c.files) {
            const std::filesystem::path path = skinDir / name;
            // The image format is taken from the file name: "main.png" gives ".png", then "png",
            // then "PNG". A name in the table needs an extension, since substr(1) throws on an
            // empty string.
            const QString extension = QString::fromStdString(path.extension().string().substr(1)).toUpper();
            if (picture)
                skins::writeImage(path, *picture, extension.toLatin1().constData());
            else
                skins::writeFile(path, QByteArray("BM") + QByteArray(60, '\x7f'));
        }
        const SkinImage sheet = skin().sheet("MAIN");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->pixelColor(3, 7)->rgba(), codedColor(c.sheet, 3, 7));
        // The last pixel of a 275 by 116 sheet, so a picture cut short or scaled would show.
        EXPECT_EQ(sheet->pixelColor(274, 115)->rgba(), codedColor(c.sheet, 274, 115));
    }
    // The stand-ins too, when the sheet's own name has no file in any format.
    std::filesystem::remove_all(skinDir);
    skins::writeImage(skinDir / "nums_ex.png", skins::codedSheet(skins::kNumsExSheet, skins::kNumsExWidth, 13), "PNG");
    skins::writeImage(skinDir / "volume.png", skins::codedSheet(7, 68, 433), "PNG");
    EXPECT_EQ(skin().sheet("NUMBERS")->width(), skins::kNumsExWidth);
    EXPECT_EQ(skin().sheet("BALANCE")->pixelColor(0, 0)->rgba(), codedColor(7, 0, 0));
    // Past the size limits a PNG is refused as a BMP is.
    skins::writeImage(skinDir / "main.png", QImage(SkinSheet::kMaxSide + 1, 1, QImage::Format_RGB32), "PNG");
    LogCapture capture;
    // nums_ex.png and volume.png still decode, so the folder remains a skin and the oversized MAIN
    // is absent. It isn't treated as missing, which would bring in the built-in sheet.
    EXPECT_FALSE(skin().sheet("MAIN"));
    EXPECT_TRUE(capture.containsError("larger than 4096 pixels a side"));
}

// A folder with no picture that decodes is no skin: the built-in skin is
// used whole, with none of the folder's layout, colours or cursors.
TEST_F(SkinLoaderTest, AFolderWithoutAUsableSheetGivesTheBuiltInSkinWhole)
{
    // Kept for comparing pointers below, which works because builtIn() gives the same object as
    // the one a refused folder falls back to.
    const std::shared_ptr<const Skin> builtIn = SkinLoader::builtIn();
    const struct {
        const char* what;
        const char* sheetFile; // null: none
        const char* refusal;
    } cases[] = {
        {"no pictures", nullptr, "it holds none of the skin's images"},
        {"only a damaged one", "main.bmp", "none of its images can be read"},
        {"a picture in a format Qt doesn't read", "main.xyz", "it holds none of the skin's images"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(skinDir);
        // These three text files would change the window size and the colours if any part of the
        // folder were applied.
        skins::writeFile(skinDir / "skin.hints", "[skin]\nmainwinWidth=400\nmainwinHeight=200\n");
        skins::writeFile(skinDir / "pledit.txt", "[Text]\r\nNormal=#123456\r\n");
        skins::writeFile(skinDir / "viscolor.txt", "1,2,3\r\n");
        if (c.sheetFile)
            skins::writeFile(skinDir / c.sheetFile, QByteArray("BM") + QByteArray(60, '\x7f'));
        // A new capture for each case, so a message logged for the previous folder can't satisfy
        // this one.
        LogCapture capture;
        // Compares the object itself and not its contents: with the shared built-in skin returned,
        // nothing from the folder can have been mixed in.
        EXPECT_EQ(loadedSkin(), builtIn);
        EXPECT_TRUE(capture.containsError(c.refusal));
    }
    // One picture that decodes makes it a skin, its text files applied.
    skins::writeImage(skinDir / "gen.png", skins::codedSheet(15, 178, 103), "PNG");
    EXPECT_NE(loadedSkin(), builtIn);
    // The text files of the last case are still in place, and so is its unreadable main.xyz.
    // Adding one good picture is enough for the hints to take effect.
    EXPECT_EQ(skin().hints().mainWindowSize, QSize(400, 200));
}

// An archive holding both MAIN.BMP and main.bmp: whichever of the two
// decodes is the sheet, whatever the order, and the log names the one used.
TEST_F(SkinLoaderTest, OfNamesThatDifferOnlyInCaseTheSheetThatDecodesIsTaken)
{
    const QByteArray garbage = QByteArray("BM") + QByteArray(60, '\x7f');
    // In byte order 'M' comes before 'm', so the broken file is first in the first and third pairs
    // and second in the middle one. Taking simply the first or the last match would fail at least
    // one of them.
    for (const auto& [broken, good] : {std::pair<const char*, const char*>{"MAIN.BMP", "main.bmp"},
                                       std::pair<const char*, const char*>{"main.bmp", "MAIN.BMP"},
                                       std::pair<const char*, const char*>{"Main.bmp", "main.BMP"}}) {
        SCOPED_TRACE(std::string(broken) + " broken, " + good + " good");
        std::filesystem::remove_all(skinDir);
        skins::writeFile(skinDir / broken, garbage);
        writeCodedSheet(skinDir, sheetRecipe("MAIN"), good);
        // Checks that there really are two files. On a file system that ignores case the second
        // write would replace the first, and the rest would prove nothing.
        EXPECT_EQ(SkinFileIndex::build(skinDir).findAll("main.bmp").size(), 2u);
        LogCapture capture;
        const SkinImage sheet = skin().sheet("MAIN");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->width(), 275);
        EXPECT_EQ(sheet->pixelColor(3, 7)->rgba(), codedColor(1, 3, 7));
        EXPECT_TRUE(capture.contains("differ only in case: " + std::string(good) + " is used")) << good;
    }
    // Neither decodes: no sheet, as for one damaged file.
    std::filesystem::remove_all(skinDir);
    // Keeps the folder a skin, so that the result below is an absent MAIN and not the built-in
    // skin's.
    writeCodedSheet(skinDir, sheetRecipe("CBUTTONS"));
    skins::writeFile(skinDir / "MAIN.BMP", garbage);
    skins::writeFile(skinDir / "main.bmp", garbage);
    LogCapture capture;
    EXPECT_FALSE(skin().sheet("MAIN"));
    EXPECT_TRUE(capture.containsError("Can't load skin image"));
}

TEST_F(SkinLoaderTest, ResolutionOfTheFileDoesNotChangeTheSize)
{
    QImage sheet = skins::codedSheet(1, 275, 116);
    sheet.setDotsPerMeterX(11811); // 300 dpi
    // About 100 dpi (3937 × 0.0254), against 300 across. With the two directions unequal, any use
    // of the resolution would change the sheet's proportions as well as its size.
    sheet.setDotsPerMeterY(3937);
    skins::writeBmp(skinDir / "MAIN.bmp", sheet);
    const SkinImage loaded = skin().sheet("MAIN");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->drawable().size(), QSize(275, 116));
    EXPECT_EQ(Sprite::cut(loaded, 0, 0, 275, 116).size(), QSize(275, 116));
}

TEST_F(SkinLoaderTest, SheetOverTheSizeCapIsRefusedBeforeDecoding)
{
    // One pixel over the limit; only the dimensions matter, so the pixels are left unset.
    skins::writeBmp(skinDir / "TEXT.bmp", QImage(4097, 2, QImage::Format_RGB32));
    // Exactly at the limit, which is still accepted. It is also the one picture here that decodes,
    // without which the built-in skin would answer for TEXT.
    skins::writeBmp(skinDir / "GENEX.bmp", QImage(4096, 2, QImage::Format_RGB32));
    EXPECT_FALSE(skin().sheet("TEXT"));
    EXPECT_TRUE(skin().sheet("GENEX"));
}

TEST_F(SkinLoaderTest, SheetsAreDecodedOncePerLoadAndAChangedFileIsReadOnTheNextLoad)
{
    writeCodedSheet(skinDir, sheetRecipe("POSBAR"));
    const std::shared_ptr<const Skin> loaded = loadedSkin();
    const SkinImage first = loaded->sheet("POSBAR");
    // Asking twice gives the same object, so sprites cut at different times share one set of
    // pixels.
    EXPECT_EQ(loaded->sheet("POSBAR").get(), first.get());
    EXPECT_EQ(loaded->decodedSheetCount(), 1);
    // 307 × 10 pixels at 4 bytes each, 12280 in all. The cast makes the product 64 bits wide, as
    // sheets near the size cap call for.
    EXPECT_EQ(loaded->decodedBytes(), std::int64_t(307) * 10 * 4);

    // Another skin extracted into the folder: the loaded value keeps its
    // sheet, the next load reads the new file.
    std::filesystem::remove(skinDir / "POSBAR.bmp");
    skins::writeBmp(skinDir / "posbar.bmp", skins::codedSheet(20, 307, 10));
    EXPECT_EQ(loaded->sheet("POSBAR").get(), first.get());
    EXPECT_EQ(first->pixelColor(1, 1)->rgba(), codedColor(11, 1, 1));
    EXPECT_EQ(skin().sheet("POSBAR")->pixelColor(1, 1)->rgba(), codedColor(20, 1, 1));
}

TEST_F(SkinLoaderTest, TopDownAndBottomUpBitmapsGiveTheSamePixels)
{
    const QImage coded = skins::codedSheet(1, 275, 116);
    QByteArray bottomUp;
    {
        const auto file = skinDir / "bottomup.bmp";
        skins::writeBmp(file, coded);
        bottomUp = *SkinFileIndex::readFile(file, 1 << 20);
    }
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {{"bottom-up", bottomUp}, {"top-down", skins::topDownBmp(coded)}};
    for (const auto& c : cases) {
        std::string error;
        const auto image = SkinSheet::decode(c.bytes, &error);
        ASSERT_TRUE(image) << c.what << ": " << error;
        EXPECT_EQ(image->size(), QSize(275, 116)) << c.what;
        // Both are converted so that only the colours count and not the pixel format the decoder
        // happened to choose.
        EXPECT_EQ(image->convertToFormat(QImage::Format_RGB32), coded.convertToFormat(QImage::Format_RGB32)) << c.what;
        skins::writeFile(skinDir / "MAIN.bmp", c.bytes);
        const SkinImage sheet = skin().sheet("MAIN");
        ASSERT_TRUE(sheet) << c.what;
        EXPECT_EQ(sheet->pixelColor(3, 7)->rgba(), codedColor(1, 3, 7)) << c.what;
        // A sheet read upside down would have row 115 at the top, and row 108 where the line above
        // expects row 7.
        EXPECT_EQ(sheet->pixelColor(274, 0)->rgba(), codedColor(1, 274, 0)) << c.what;
    }
}

TEST(SkinSheet, TheFormatsASkinDrawsWithDecodeAndOthersAreRefused)
{
    const QImage coded = skins::codedSheet(3, 40, 24);
    // Encodes into memory. The format has to be named because a buffer has no file extension to
    // tell it by.
    const auto encoded = [&coded](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(coded.save(&buffer, format)) << format;
        return bytes;
    };
    // One white pixel, written out by hand: Qt has no GIF writer.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                         "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                         35);
    const struct {
        const char* what;
        QByteArray bytes;
        QSize size; // empty: refused
        // Set only where pixels can be compared with `coded`: JPEG loses detail, and the GIF holds
        // a different picture.
        bool exact;
    } cases[] = {
        {"bmp", encoded("BMP"), coded.size(), true},
        {"png", encoded("PNG"), coded.size(), true},
        {"jpeg", encoded("JPEG"), coded.size(), false},
        {"gif", gif, QSize(1, 1), false},
        {"ppm", encoded("PPM"), {}, false},
        {"xpm", encoded("XPM"), {}, false},
        {"text", QByteArray("not a picture at all"), {}, false},
        {"empty", QByteArray(), {}, false},
        {"a PNG's signature only", QByteArray("\x89PNG\r\n\x1a\n", 8), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // decode gets only the bytes here, with no file name. A PPM is refused in this form,
        // although the loader does read a main.ppm found in a skin folder.
        const auto image = SkinSheet::decode(c.bytes, &error);
        // A case written with {} has a default QSize, whose sides are negative, so isEmpty() picks
        // out the inputs that must be refused.
        if (c.size.isEmpty()) {
            EXPECT_FALSE(image);
            // A refusal has to come with a reason for the log.
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->size(), c.size);
        if (c.exact) {
            EXPECT_EQ(image->convertToFormat(QImage::Format_RGB32), coded.convertToFormat(QImage::Format_RGB32));
        }
    }
    EXPECT_EQ(SkinSheet::decode(gif)->pixel(0, 0), qRgb(255, 255, 255));
}

TEST(SkinSheet, ASheetOfFewOpaqueColoursIsKeptAByteAPixelAndDrawsAsItsPicture)
{
    // `colours` different opaque colours, row by row, then the first again.
    const auto ofColours = [](int colours) {
        QImage image(40, 30, QImage::Format_RGB32);
        // The colour index i % colours is split over two channels: up to 255 it is the red value,
        // and from 256 on green rises by 100. With 257 colours, pixel 256 gets red 0 and green
        // 100, distinct from pixel 0, and pixel 257 starts over.
        for (int i = 0; i < 40 * 30; ++i)
            image.setPixel(i % 40, i / 40, qRgb(i % colours % 256, i % colours / 256 * 100, 200));
        return image;
    };
    const auto encoded = [](const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format)) << format;
        return bytes;
    };
    // Indexed before it is saved, so that the BMP itself is written with a palette. The other BMPs
    // here are saved from 32-bit images.
    QImage palette8 = ofColours(3).convertToFormat(QImage::Format_Indexed8);
    QImage translucent = ofColours(256).convertToFormat(QImage::Format_ARGB32);
    translucent.setPixel(5, 5, qRgba(40, 80, 120, 128));
    const struct {
        const char* what;
        QByteArray bytes;
        // One byte can number 256 palette entries. So 256 opaque colours still fit an indexed
        // sheet, while the 257th forces 32 bits a pixel.
        QImage::Format kept;
    } cases[] = {
        {"an 8-bit BMP of 3 colours", encoded(palette8, "BMP"), QImage::Format_Indexed8},
        {"a 24-bit BMP of 256 colours", encoded(ofColours(256), "BMP"), QImage::Format_Indexed8},
        {"a PNG of one colour", encoded(ofColours(1), "PNG"), QImage::Format_Indexed8},
        {"a 24-bit BMP of 257 colours", encoded(ofColours(257), "BMP"), QImage::Format_ARGB32_Premultiplied},
        {"a PNG of 256 colours, one pixel half seen", encoded(translucent, "PNG"), QImage::Format_ARGB32_Premultiplied},
        // Damaged: every pixel's index is past the palette.
        {"an 8-bit BMP indexing past its palette", skins::rle8Bmp(40, 30, qRgb(1, 2, 3), 7),
         QImage::Format_ARGB32_Premultiplied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = SkinSheet::decode(c.bytes);
        ASSERT_TRUE(image);
        const auto sheet = std::make_shared<const SkinSheet>(*image);
        EXPECT_EQ(sheet->drawable().format(), c.kept);
        // 4800 bytes in each case, 40 × 30 × 4, even where the sheet is kept at one byte a pixel:
        // the count doesn't depend on the format chosen.
        EXPECT_EQ(sheet->decodedBytes(), std::int64_t(image->width()) * image->height() * 4);
        // What Qt makes of the picture for drawing is what the sheet gives,
        // read and drawn: a sprite reaching past two edges, at its size and
        // squeezed, over a colour, at the window's size and doubled.
        const QImage reference = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Gathered into one flag so that a wrong sheet gives a single failure and not up to 1200.
        bool samePixels = true;
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x)
                samePixels = samePixels && sheet->pixelColor(x, y)->rgba() == qUnpremultiply(reference.pixel(x, y));
        EXPECT_TRUE(samePixels);
        // Columns -3 to 26 and rows 5 to 44 of a 40 by 30 sheet: three columns lie off the left
        // edge and fifteen rows off the bottom, leaving 27 by 25 pixels to draw.
        const QRect part(-3, 5, 30, 40);
        const Sprite kept = Sprite::cut(sheet, part);
        // The same rectangle over a plain 32-bit image with no SkinSheet behind it, which makes it
        // the reference for drawing.
        const Sprite asQtDraws{std::make_shared<const QImage>(reference), part};
        for (int scale : {1, 2}) {
            const auto drawn = [scale](const Sprite& sprite) {
                QImage canvas(50 * scale, 50 * scale, QImage::Format_ARGB32_Premultiplied);
                // An opaque ground that isn't black, so blending of the translucent pixel and
                // places left undrawn both show in the comparison.
                canvas.fill(qRgb(9, 99, 199));
                QPainter painter(&canvas);
                painter.scale(scale, scale);
                sprite.draw(painter, QPointF(3, 4));
                // The 30 by 40 sprite squeezed to half its size. It partly overlaps the first
                // drawing, so the order of the two matters to the result.
                sprite.draw(painter, QRectF(20, 2, 15, 20));
                // Painting has to end before the canvas is returned, as the painter would
                // otherwise still be active on it.
                painter.end();
                return canvas;
            };
            EXPECT_EQ(drawn(kept), drawn(asQtDraws)) << "scale " << scale;
        }
    }
}

TEST(SkinSheet, AnIndexedSheetRepaintedInPartShowsWhatAWholePaintShowsThere)
{
    // Two sheets of a few colours each, kept indexed; the same pictures as
    // Qt draws them, for the expected pixels.
    const auto sheetOf = [](int seed) {
        QImage image(40, 30, QImage::Format_RGB32);
        // Red takes five values and green four, so a picture has 20 colours and stays well within
        // a palette. Blue is 40 for seed 1 and 80 for seed 2: the two pictures share no colour,
        // and a pixel from the wrong one can't pass unnoticed.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image.setPixel(x, y, qRgb((x * 7 + seed) % 5 * 50, (y * 3 + seed) % 4 * 60, seed * 40));
        return image;
    };
    const QImage first = sheetOf(1);
    const QImage second = sheetOf(2);
    const auto keptFirst = std::make_shared<const SkinSheet>(first);
    const auto keptSecond = std::make_shared<const SkinSheet>(second);
    // Without this the comparisons below could pass on 32-bit sheets and say nothing about indexed
    // ones.
    ASSERT_EQ(keptFirst->drawable().format(), QImage::Format_Indexed8);
    ASSERT_EQ(keptSecond->drawable().format(), QImage::Format_Indexed8);
    const QRect part(4, 3, 30, 20);
    // A child widget inside a window, as the skin's views are: it draws a
    // sprite at its size (moved, scaled and clipped as a case says) over a
    // colour.
    struct Drawing {
        double scale = 1;
        // In the painter's scaled units: at scale 2 the point (3, 2) is view pixel (6, 4), and the
        // 30 by 20 sprite covers 60 by 40 pixels from there.
        QPointF at{3, 2};
        QRect ownClip; // the painter's own, if set
    };
    class SheetView : public QWidget {
    public:
        Sprite sprite;
        Drawing drawing;
        // Fills the view before scaling and clipping, then draws the sprite. Qt limits the
        // painting to the area being repainted, so although the code paints the whole view, pixels
        // outside that area keep what they had.
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(9, 99, 199));
            painter.scale(drawing.scale, drawing.scale);
            if (!drawing.ownClip.isNull())
                painter.setClipRect(drawing.ownClip);
            sprite.draw(painter, drawing.at);
        }
    };
    // What the view shows: the first sprite painted whole, then the second
    // painted over it where `rect` is repainted, both as Qt draws them.
    const auto expected = [&](const Drawing& d, QSize size, const QRect& rect) {
        QImage canvas(size, QImage::Format_RGB32);
        // Two passes over one canvas: the first sheet over the full size, then the second within
        // the repainted rectangle, as the window goes through them.
        for (const auto& [sheet, clip] : {std::pair{&first, QRect(QPoint(0, 0), size)}, std::pair{&second, rect}}) {
            QPainter painter(&canvas);
            painter.setClipRect(clip);
            painter.fillRect(canvas.rect(), QColor(9, 99, 199));
            painter.scale(d.scale, d.scale);
            // On a plain image nothing but the painter's clip stands for the repainted area, so
            // the own clip is intersected with it and doesn't replace it. Inside the repainted
            // area but outside the own clip, just the background colour remains.
            if (!d.ownClip.isNull())
                painter.setClipRect(d.ownClip, Qt::IntersectClip);
            Sprite{std::make_shared<const QImage>(*sheet), part}.draw(painter, d.at);
        }
        return canvas;
    };
    const struct {
        const char* what;
        Drawing drawing;
        // In view pixels, not scaled units. Unscaled, the sprite covers columns 3 to 32 and rows 2
        // to 21, so (10, 8, 7, 5) lies inside it and (25, 15, 20, 20) runs over its right and
        // bottom edges.
        QRect repainted; // in the view
    } cases[] = {
        {"a few pixels inside the sprite", {}, QRect(10, 8, 7, 5)},
        {"across the sprite's edge", {}, QRect(25, 15, 20, 20)},
        {"beside the sprite", {}, QRect(45, 30, 5, 5)},
        {"doubled, inside", {2, {3, 2}, {}}, QRect(21, 17, 9, 11)},
        {"doubled, across the edge", {2, {3, 2}, {}}, QRect(60, 40, 12, 10)},
        {"with a clip of the painter's own", {1, {3, 2}, QRect(8, 6, 10, 10)}, QRect(5, 5, 30, 20)},
        {"moved by half a pixel", {1, {3.5, 2.5}, {}}, QRect(10, 8, 7, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(100, 70);
        // Owned by the window through setParent below and deleted with it.
        auto* view = new SheetView;
        view->setParent(&window);
        // Placed away from the window's corner, so that the view's coordinates and those of the
        // window's store differ and a missing offset would show.
        view->setGeometry(7, 5, 80, 60);
        view->drawing = c.drawing;
        view->sprite = Sprite::cut(keptFirst, part);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Lets the first full paint finish before the sprite is exchanged. A paint still pending
        // would later show the second sprite all over the view.
        QCoreApplication::processEvents();
        view->sprite = Sprite::cut(keptSecond, part);
        // Setting the sprite schedules no paint by itself, and repaint() paints at once, so
        // exactly this rectangle is drawn with the second sprite before the pixels are read.
        view->repaint(c.repainted);
        // Reads what was painted from the window's store, relying on that store being a QImage
        // with one pixel to each view pixel. The view's part is cut out at its position in the
        // window.
        const QImage stored = static_cast<QImage*>(window.backingStore()->paintDevice())
                                  ->copy(QRect(view->pos(), view->size()))
                                  .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(stored, expected(c.drawing, view->size(), c.repainted));
    }
}

TEST_F(SkinLoaderTest, SheetsPastTheDecodedSizeCapTakeTheBuiltInOnes)
{
    // Each a 32 MiB sheet when decoded, a small file when run-length encoded:
    // the first two fill the cap (MAIN and EQMAIN come before PLEDIT).
    for (const char* name : {"MAIN", "EQMAIN", "PLEDIT"})
        skins::writeFile(skinDir / (std::string(name) + ".bmp"), skins::rle8Bmp(4096, 2048, qRgb(9, 99, 199)));
    // Shows that the file's size says little about the memory needed: less than 100000 bytes here
    // become 33554432 when decoded.
    ASSERT_LT(std::filesystem::file_size(skinDir / "MAIN.bmp"), 100000u);
    LogCapture capture;
    const std::shared_ptr<const Skin> loaded = loadedSkin();
    EXPECT_LE(loaded->decodedBytes(), SkinLoader::kMaxDecodedBytes);
    // Two sheets of 32 MiB, 67108864 bytes. The third would bring it to 96 MiB, and the built-in
    // sheet taken in its place isn't counted.
    EXPECT_EQ(loaded->decodedBytes(), std::int64_t(2) * 4096 * 2048 * 4);
    for (const char* name : {"MAIN", "EQMAIN"}) {
        ASSERT_TRUE(loaded->sheet(name)) << name;
        EXPECT_EQ(loaded->sheet(name)->width(), 4096) << name;
        EXPECT_EQ(loaded->sheet(name)->pixelColor(4095, 2047)->rgb(), qRgb(9, 99, 199)) << name;
    }
    const SkinImage pledit = loaded->sheet("PLEDIT");
    ASSERT_TRUE(pledit);
    // The very object of the built-in skin and not a second copy, so standing in costs no further
    // pixels.
    EXPECT_EQ(pledit.get(), SkinLoader::builtIn()->sheet("PLEDIT").get());
    EXPECT_TRUE(capture.containsError("the built-in sheet stands in"));
    // One copy of each sheet: what it takes is its pixels once.
    EXPECT_EQ(loaded->sheet("MAIN")->decodedBytes(), std::int64_t(4096) * 2048 * 4);
}

TEST(SkinFileIndex, DepthAndEntryCountAreBounded)
{
    const auto root = makeTempDir("index");
    std::filesystem::path deep = root;
    // One file in each folder of a chain: file0.txt at the top, file1.txt in "d", and so on to
    // file39.txt, 39 folders down.
    for (int depth = 0; depth < 40; ++depth) {
        skins::writeFile(deep / ("file" + std::to_string(depth) + ".txt"), "x");
        deep /= "d";
    }
    LogCapture capture;
    const SkinFileIndex index = SkinFileIndex::build(root);
    EXPECT_TRUE(index.truncated());
    EXPECT_TRUE(capture.containsError("nested deeper than"));
    EXPECT_TRUE(index.find("file0.txt"));
    EXPECT_TRUE(index.find(QString("file%1.txt").arg(SkinFileIndex::kMaxDepth - 1)));
    // The top folder counts as the first level, so the file numbered kMaxDepth - 1 is the last one
    // reached and this one lies just beyond.
    EXPECT_FALSE(index.find(QString("file%1.txt").arg(SkinFileIndex::kMaxDepth)));
    // One file from each level reached: folders are walked through but aren't listed as entries
    // themselves.
    EXPECT_EQ(index.entries().size(), std::size_t(SkinFileIndex::kMaxDepth));
    // Pre-order: the folder "d" sorts before the files beside it.
    EXPECT_EQ(index.entries().back().relativeName, "file0.txt");
    EXPECT_EQ(index.entries()[index.entries().size() - 2].relativeName, "d/file1.txt");

    const auto wide = makeTempDir("wide");
    // All in one folder, so that only the entry limit can cut the index short and not the depth.
    for (std::size_t i = 0; i < SkinFileIndex::kMaxEntries + 10; ++i)
        skins::writeFile(wide / ("f" + std::to_string(i)), "");
    const SkinFileIndex capped = SkinFileIndex::build(wide);
    EXPECT_TRUE(capped.truncated());
    EXPECT_LE(capped.entries().size(), SkinFileIndex::kMaxEntries);
    EXPECT_TRUE(capture.containsError("more than 4096 entries"));
    skins::writeFile(wide / "inner" / "f", "");
    // The limit is counted from the folder the index is built on; the crowded folder above it has
    // no effect.
    EXPECT_FALSE(SkinFileIndex::build(wide / "inner").truncated());
}

TEST_F(SkinLoaderTest, SpriteDrawsItsRectanglePixelForPixelAndNothingOutsideTheSheet)
{
    writeCodedSheet(skinDir, sheetRecipe("PLAYPAUS"));
    // Columns 36 to 41 are asked for and the last three don't exist, so just columns 36 to 38 have
    // pixels.
    const Sprite sprite = Sprite::cut(skin().sheet("PLAYPAUS"), 36, 0, 6, 9); // 3 columns past the sheet
    ASSERT_TRUE(sprite);
    // The size stays as asked and isn't trimmed to the part on the sheet, so layout can rely on
    // it.
    EXPECT_EQ(sprite.size(), QSize(6, 9));
    for (int scale : {1, 2}) {
        QImage canvas(20 * scale, 20 * scale, QImage::Format_ARGB32_Premultiplied);
        // A transparent canvas makes pixels left undrawn recognisable to showsNothing.
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            painter.scale(scale, scale);
            sprite.draw(painter, QPointF(2, 3));
        }
        canvas = canvas.convertToFormat(QImage::Format_ARGB32);
        // Drawn at (2, 3), the three real columns land on canvas columns 2 to 4; columns 5 to 7,
        // checked next, must stay empty and not repeat the sheet's edge.
        EXPECT_TRUE(showsSprite(canvas, QRect(2, 3, 3, 9), 10, QPoint(36, 0), scale));
        EXPECT_TRUE(showsNothing(canvas, QRect(5, 3, 3, 9), scale));
        EXPECT_TRUE(showsNothing(canvas, QRect(0, 0, 20, 3), scale));
    }
    // A null sheet gives an empty sprite, so the result for an absent sheet can be passed on to
    // cut without a check.
    EXPECT_FALSE(Sprite::cut(nullptr, 0, 0, 5, 5));
}

} // namespace kavio::test
