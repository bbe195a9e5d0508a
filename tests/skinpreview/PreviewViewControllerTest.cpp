// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinPeekTestSupport.h"

#include "skinpreview/ErrorReporter.h"
#include "skinpreview/PreviewViewController.h"
#include "skinpreview/SkinArchiveReader.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <random>
#include <sstream>

using kavio::ErrorReporter;
using kavio::PreviewError;
using kavio::PreviewViewController;
using namespace kavio::test;

namespace {

// Checks how a skin archive becomes a picture, at two levels. The composition tests call the
// controller's static functions on images made in memory; the others write an archive to disk,
// pass it to preparePreviewOfFile and then examine picture(), previewView() and the error stream.
// Success is a nullopt result with nothing reported, while a failure returns an error, reports it
// and leaves the earlier picture in place. Preview bundles the stream, the reporter and the
// controller, so each case can start from fresh state.
struct Preview {
    // Declared first because members are initialised in this order: the reporter is built on the
    // stream and the controller on the reporter. Destruction runs backwards, so neither outlives
    // what it was given.
    std::ostringstream err;
    ErrorReporter reporter{"skinpeek", err};
    PreviewViewController controller{reporter};
};

} // namespace

// The picture has a fixed size of 275x232, which is twice 116 rows. The main bitmap is drawn from
// the top left, and up to 116 equalizer rows start on the row after it, wherever that is.
TEST(PreviewComposition, PlacesTheEqualizerStripWhereTheMainBitmapEnds)
{
    struct Case {
        const char* what;
        QSize main;
        QSize equalizer;
    };
    // In the large case main rows 0-149 and columns 0-274 are kept, so 232 - 150 = 82 equalizer
    // rows fit below. With a main height of 240 the strip would start past row 231 and nothing of
    // it shows. In the last case the 60 equalizer rows land on rows 116-175, so rows 176-231 and
    // the columns from 150 on beside the strip stay transparent.
    const std::vector<Case> cases = {
        {"classic sizes: main rows 0-115, equalizer rows 0-115 below", {275, 116}, {275, 315}},
        {"short main bitmap: strip at rows 100-215, transparent below", {275, 100}, {275, 315}},
        {"large main bitmap: top-left part, strip cut at the bottom", {320, 150}, {300, 400}},
        {"main bitmap filling the picture leaves no strip", {275, 240}, {275, 315}},
        {"narrow main bitmap: transparent to its right", {200, 116}, {275, 315}},
        {"small equalizer bitmap: transparent beyond it", {275, 116}, {150, 60}},
    };
    for (const Case& c : cases) {
        const QImage main = patternImage(c.main.width(), c.main.height(), 1);
        const QImage equalizer = patternImage(c.equalizer.width(), c.equalizer.height(), 101);
        const QImage picture = PreviewViewController::composePicture(main, equalizer);
        // A wrong size ends the test here, before the comparison looks at rows that may not exist.
        ASSERT_EQ(picture.size(), QSize(275, 232)) << c.what;
        EXPECT_TRUE(rowsMatch(picture, composedModel(main, equalizer))) << c.what;
    }
}

TEST(PreviewComposition, ThumbnailsShrinkSmoothlyAndNeverGrow)
{
    // Single-pixel stripes: a smooth shrink blends them, a plain one can't.
    QImage stripes(275, 116, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Both bitmaps are 116 rows high, so the stripes fill the 232 rows and no transparent area is
    // left in the picture.
    QImage equalizer = stripes.copy();
    const QImage picture = PreviewViewController::composePicture(stripes, equalizer);

    struct Case {
        int size;
        QSize expected;
    };
    // The height follows the width at 232/275 and is rounded down: 256 * 232 / 275 = 215.97 gives
    // 215, 128 gives 107.98 and so 107, 64 gives 53.99 and so 53. A size of 0 means no limit, and
    // 275 or more leaves the picture as it is.
    const std::vector<Case> cases = {{0, {275, 232}},   {1024, {275, 232}}, {275, {275, 232}},
                                     {256, {256, 215}}, {128, {128, 107}},  {64, {64, 53}}};
    for (const Case& c : cases) {
        const QImage thumb = PreviewViewController::scaledToFit(picture, c.size);
        EXPECT_EQ(thumb.size(), c.expected) << c.size;
        if (c.expected.width() < 275) {
            int blended = 0;
            // Walks one row, a quarter of the way down, and counts middling greys. Picking nearest
            // pixels would yield just 0 or 255, outside the range 41-214, and so a count of 0; at
            // size 128 more than 64 pixels must be blended.
            for (int x = 0; x < thumb.width(); ++x) {
                const int grey = qGray(thumb.pixel(x, thumb.height() / 4));
                blended += grey > 40 && grey < 215;
            }
            EXPECT_GT(blended, thumb.width() / 2) << "size " << c.size << " was not smoothed";
        } else {
            EXPECT_TRUE(rowsMatch(thumb, [&](int x, int y) { return picture.pixel(x, y); })) << c.size;
        }
    }
}

TEST(PreviewViewControllerTest, PreviewsSkinsAsAuthorsArchiveThem)
{
    const QImage main = indexedPatternImage(275, 116, 7);
    const QImage equalizer = patternImage(275, 315, 8);
    const QImage decoy = patternImage(275, 116, 99);

    struct Case {
        const char* what;
        ZipWriter zip;
    };
    std::vector<Case> cases;
    // The case is pushed with an empty archive and filled through back(), so the chained add calls
    // work on the writer inside the vector. No push_back may come between back() and the end of
    // its chain.
    cases.push_back({"at the top, stored", {}});
    cases.back()
        .zip.add("main.bmp", bmpBytes(main), ZipWriter::Method::Stored)
        .add("eqmain.bmp", bmpBytes(equalizer), ZipWriter::Method::Stored);
    // The equalizer is stored ahead of the main bitmap here, so the order of the two names
    // relative to each other must not matter.
    cases.push_back({"nested with mixed case", {}});
    cases.back()
        .zip.addFolder("Cool Skin/")
        .addFolder("Cool Skin/gfx/")
        .add("Cool Skin/gfx/EQMAIN.bmp", bmpBytes(equalizer))
        .add("Cool Skin/gfx/Main.BMP", bmpBytes(main));
    // Two decoys follow the real main bitmap, one in another folder and in capitals, one under the
    // identical path. Picking either would change the upper half of the picture.
    cases.push_back({"duplicates: the first stored wins", {}});
    cases.back()
        .zip.add("a/main.bmp", bmpBytes(main))
        .add("b/MAIN.BMP", bmpBytes(decoy))
        .add("a/eqmain.bmp", bmpBytes(equalizer))
        .add("a/main.bmp", bmpBytes(decoy));
    // The link is stored first and at the top, so a search by name alone would take it before
    // skin/main.bmp.
    cases.push_back({"a symbolic link named main.bmp is passed over", {}});
    cases.back()
        .zip.addSymlink("main.bmp", "/etc/passwd")
        .add("skin/main.bmp", bmpBytes(main))
        .add("skin/eqmain.bmp", bmpBytes(equalizer));
    // xmain.bmp ends in the wanted name and main.bmp.bak starts with it, so the whole last
    // component has to match. eqmain.bmp also ends in main.bmp and is stored ahead of the real
    // Main.bmp.
    cases.push_back({"look-alike names are passed over", {}});
    cases.back()
        .zip.add("xmain.bmp", bmpBytes(decoy))
        .add("main.bmp.bak", bmpBytes(decoy))
        .add("eqmain.bmp", bmpBytes(equalizer))
        .add("Main.bmp", bmpBytes(main));
    const auto png = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "PNG"));
        return bytes;
    };
    cases.push_back({"PNG pictures", {}});
    cases.back().zip.add("Skin/Main.png", png(main)).add("Skin/eqmain.PNG", png(equalizer));
    // The format is chosen for each picture by itself: main comes from the BMP although its PNG is
    // stored earlier, while eqmain exists just as a PNG and is taken from there.
    cases.push_back({"of a BMP and a PNG of one name the BMP wins, wherever it is stored", {}});
    cases.back().zip.add("main.png", png(decoy)).add("eqmain.png", png(equalizer)).add("gfx/main.bmp", bmpBytes(main));

    const auto model = composedModel(main, equalizer);
    for (const Case& c : cases) {
        // A new controller for each archive, so a picture left over from the case before can't
        // satisfy the comparison.
        Preview preview;
        EXPECT_EQ(preview.controller.preparePreviewOfFile(writeSkin(c.zip).string()), std::nullopt) << c.what;
        EXPECT_EQ(preview.err.str(), "") << c.what;
        EXPECT_TRUE(rowsMatch(preview.controller.picture(), model)) << c.what;
    }
}

TEST(PreviewViewControllerTest, EveryFailureIsReportedAndKeepsThePreviousPicture)
{
    const QImage main = patternImage(275, 116, 1);
    const QImage equalizer = patternImage(275, 315, 2);
    const QByteArray mainBmp = bmpBytes(main);
    const QByteArray equalizerBmp = bmpBytes(equalizer);
    // One byte past the cap, the smallest size that exceeds it. Zeros deflate well, so the
    // archives built from this stay small.
    const QByteArray zeros(static_cast<qsizetype>(kavio::SkinArchiveReader::kMaxEntryBytes + 1), '\0');

    struct Case {
        const char* what;
        std::filesystem::path input;
        PreviewError error;
        std::string message;
    };
    const auto dir = makeTempDir("failures");
    // Returns a path whose content is already on disk: QFile flushes and closes in its destructor
    // as the lambda ends, before the controller opens the file.
    const auto file = [&](const std::string& name, const QByteArray& bytes) {
        QFile out(QString::fromStdString((dir / name).string()));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return dir / name;
    };
    const auto skin = [&](const std::string& name, const ZipWriter& zip) { return file(name, zip.bytes()); };
    ZipWriter crc;
    crc.add("main.bmp", mainBmp, ZipWriter::Method::Stored).add("eqmain.bmp", equalizerBmp, ZipWriter::Method::Stored);
    QByteArray crcBytes = crc.bytes();
    // The entry is stored, not deflated, so the flipped bit sits directly in the bitmap's bytes.
    // Sizes and archive structure still agree, which leaves the checksum to reveal the change.
    crcBytes[crc.dataOffset(1) + 500] = static_cast<char>(crcBytes[crc.dataOffset(1) + 500] ^ 0x01);
    ZipWriter::Entry lyingBomb;
    lyingBomb.name = "eqmain.bmp";
    lyingBomb.data = zeros;
    // The header claims the size of an ordinary equalizer bitmap, so a look at declared sizes
    // finds nothing wrong. The excess shows up when the inflated bytes are counted.
    lyingBomb.declaredSize = static_cast<std::uint32_t>(equalizerBmp.size());
    const QByteArray whole = simpleSkin(main, equalizer).bytes();

    // Half an archive has lost its end record and so counts as no ZIP at all. In the missing
    // equalizer case eq_ex.bmp must not be accepted instead. The huge case replaces bytes 18-25 of
    // the BMP header, its width and height as little-endian 32-bit numbers, with 00 00 01 00
    // twice, which claims 65536 x 65536 pixels.
    const std::vector<Case> cases = {
        {"no such file", dir / "missing.wsz", PreviewError::fileNotFound, "Can't read file: No such file: "},
        {"not a zip archive", file("text.wsz", "plain text"), PreviewError::archiveUnreadable,
         "Can't read file: Not a zip archive"},
        {"truncated archive", file("cut.wsz", whole.left(whole.size() / 2)), PreviewError::archiveUnreadable,
         "Can't read file: Not a zip archive"},
        {"missing equalizer", skin("noeq.wsz", ZipWriter().add("main.bmp", mainBmp).add("eq_ex.bmp", equalizerBmp)),
         PreviewError::bitmapsMissing, "Can't read file: The archive has no eqmain.bmp (nor eqmain.png)"},
        {"missing main bitmap", skin("nomain.wsz", ZipWriter().add("eqmain.bmp", equalizerBmp)),
         PreviewError::bitmapsMissing, "Can't read file: The archive has no main.bmp (nor main.png)"},
        {"only a symbolic link as main bitmap",
         skin("link.wsz", ZipWriter().addSymlink("main.bmp", "eqmain.bmp").add("eqmain.bmp", equalizerBmp)),
         PreviewError::bitmapsMissing, "Can't read file: The archive has no main.bmp (nor main.png)"},
        {"CRC error in the equalizer bitmap", file("crc.wsz", crcBytes), PreviewError::archiveUnreadable,
         "Can't read file: CRC error"},
        {"zip bomb as main bitmap",
         skin("bomb.wsz", ZipWriter().add("main.bmp", zeros).add("eqmain.bmp", equalizerBmp)),
         PreviewError::archiveUnreadable, "Can't read file: Entry is too large: main.bmp"},
        {"zip bomb hiding behind a small size", skin("lying.wsz", ZipWriter().add("main.bmp", mainBmp).add(lyingBomb)),
         PreviewError::archiveUnreadable, "Can't read file: Entry is larger than its header says: eqmain.bmp"},
        {"equalizer bitmap that doesn't decode",
         skin("damaged.wsz", ZipWriter().add("main.bmp", mainBmp).add("eqmain.bmp", equalizerBmp.left(10))),
         PreviewError::failedToLoadImage, "Can't read file: Failed to load image"},
        {"main bitmap claiming a huge size",
         skin("huge.wsz", ZipWriter()
                              .add("main.bmp", mainBmp.left(18) + QByteArray("\x00\x00\x01\x00\x00\x00\x01\x00", 8) +
                                                   mainBmp.mid(26))
                              .add("eqmain.bmp", equalizerBmp)),
         PreviewError::failedToLoadImage, "Can't read file: Failed to load image"},
    };

    for (const Case& c : cases) {
        Preview preview;
        // A good skin is loaded first so that there is a picture to lose. Without it the
        // comparison at the end could hold between two null images.
        ASSERT_EQ(preview.controller.preparePreviewOfFile(writeSkin(simpleSkin(main, equalizer)).string()),
                  std::nullopt);
        const QImage before = preview.controller.picture();

        const auto failure = preview.controller.preparePreviewOfFile(c.input.string());
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_EQ(failure->error, c.error) << c.what;
        const std::string err = preview.err.str();
        // rfind with position 0 can match at the start alone, which makes this a prefix test. What
        // follows the prefix, such as the path of a missing file, isn't pinned.
        EXPECT_EQ(err.rfind("skinpeek: " + c.message, 0), 0u) << c.what << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "reported once: " << c.what;
        EXPECT_EQ(preview.controller.picture(), before) << c.what;
    }
}

TEST(PreviewViewControllerTest, PreviewViewCentresThePictureOnWhite)
{
    const QImage main = patternImage(275, 100, 3); // leaves rows 216-231 of the picture transparent
    const QImage equalizer = patternImage(275, 315, 4);
    Preview preview;
    ASSERT_EQ(preview.controller.preparePreviewOfFile(writeSkin(simpleSkin(main, equalizer)).string()), std::nullopt);

    const QImage view = preview.controller.previewView();
    // The margin is 20 pixels on each side: 275 + 40 = 315 and 232 + 40 = 272.
    ASSERT_EQ(view.size(), QSize(315, 272));
    EXPECT_FALSE(view.hasAlphaChannel());
    const auto picture = composedModel(main, equalizer);
    // Where the model has no value the picture is transparent, and the lambda falls through to
    // white as it does for the margin. View rows 236-251, which are picture rows 216-231, must
    // therefore be white.
    EXPECT_TRUE(rowsMatch(view, [&](int x, int y) -> std::optional<QRgb> {
        if (x >= 20 && x < 295 && y >= 20 && y < 252)
            if (const auto p = picture(x - 20, y - 20))
                return p;
        return qRgb(255, 255, 255);
    }));
    // With a limit of 157 the height becomes 272 * 157 / 315 = 135.57, rounded down to 135.
    EXPECT_EQ(preview.controller.previewView(157).size(), QSize(157, 135));
}

TEST(PreviewViewControllerTest, RandomlyDamagedArchivesNeverCrash)
{
    // A bounded mutation run with a fixed seed: each damaged copy either
    // previews (the damage hit nothing that matters) or fails with a report.
    const QByteArray good = typicalSkin(5).bytes();
    // The C++ standard fixes the sequence mt19937 gives for a seed, so a failing round repeats
    // with the same damage and its number is enough to find it.
    std::mt19937 random(20240611u);
    const auto dir = makeTempDir("mutations");
    int failures = 0;
    for (int round = 0; round < 150; ++round) {
        QByteArray bytes = good;
        // One to eight writes. Two may hit the same byte, or write the value already there, so a
        // round can change fewer bytes than this, or none.
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i)
            bytes[static_cast<qsizetype>(random() % bytes.size())] = static_cast<char>(random());
        const auto path = dir / ("m" + std::to_string(round) + ".wsz");
        QFile out(QString::fromStdString(path.string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closed by hand because the controller reads the file while out is still in scope;
        // unflushed bytes would look like a truncated archive.
        out.close();

        Preview preview;
        const auto failure = preview.controller.preparePreviewOfFile(path.string());
        if (failure) {
            ++failures;
            EXPECT_NE(preview.err.str().find("Can't read file: "), std::string::npos) << round;
        } else {
            EXPECT_EQ(preview.controller.picture().size(), QSize(275, 232)) << round;
        }
    }
    EXPECT_GT(failures, 0) << "the damage never mattered; the test would prove nothing";
}
