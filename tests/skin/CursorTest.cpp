// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "fixtures/skins/CursorWriter.h"
#include "skin/AniCursor.h"
#include "skin/AniCursorReader.h"
#include "skin/CursorReader.h"

#include <QFile>
#include <QWidget>

namespace kavio::test {

using skins::CursorWriter;

namespace {
// Feeds generated cursor files to the readers for static and animated cursors, then follows the
// decoded frames into the cursor set on a widget. The animated reader hands back frames as
// undecoded file bytes along with rates and sequence, and `AniCursor` turns them into cursors and
// steps through them. Animation is advanced by calling `step` with seconds, so no test waits for
// real time. Whether the application counts as active comes from a replaceable function that the
// fixture overrides. Solid red, green and blue frames make it plain which frame is on show.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// Gives the bytes of a complete static cursor file, 8 by 8 pixels, which is also the form each
// frame takes inside an animated file.
QByteArray frame(QRgb color, QPoint hot = {}) { return CursorWriter::cur(CursorWriter::solid(8, 8, color), hot); }
} // namespace

TEST(CursorReader, ReadsPicturesAndHotSpotsOfEveryEncoding)
{
    // Columns 0 to 3 are transparent and the rest encode their own position, so a shifted or
    // upside-down result is caught. Pixel (9, 3) must be (90, 30, 77); with the rows reversed its
    // green would be 120.
    QImage picture(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, x < 4 ? qRgba(0, 0, 0, 0) : qRgb(x * 10, y * 10, 77));
    for (auto encoding :
         {CursorWriter::Encoding::Argb32, CursorWriter::Encoding::Indexed8, CursorWriter::Encoding::Png}) {
        const auto read = CursorReader::read(CursorWriter::cur(picture, QPoint(15, 15), encoding));
        ASSERT_TRUE(read) << int(encoding);
        EXPECT_EQ(read->hotSpot, QPoint(15, 15));
        ASSERT_EQ(read->image.size(), QSize(16, 16));
        // Just the alpha is compared, since the colour stored under a fully transparent pixel has
        // no visible meaning.
        EXPECT_EQ(qAlpha(read->image.pixel(1, 5)), 0) << int(encoding);
        EXPECT_EQ(read->image.pixel(9, 3), qRgb(90, 30, 77)) << int(encoding);
        EXPECT_EQ(read->image.pixel(4, 15), qRgb(40, 150, 77)) << int(encoding);
    }
    // An icon (type 1) has no hot spot.
    EXPECT_EQ(CursorReader::read(CursorWriter::cur(picture, QPoint(3, 4), CursorWriter::Encoding::Argb32, 1))->hotSpot,
              QPoint(0, 0));
}

TEST(CursorReader, RefusesDamagedFiles)
{
    const QByteArray good = frame(kRed, {1, 1});
    // The layout is a 6 byte header, a 16 byte directory entry and a 40 byte bitmap header before
    // the pixels. Cutting at 5 breaks the first, at 30 the third, and at 72 most rows are missing.
    // The last case is a whole header that announces zero pictures; its length is passed because
    // the text contains zero bytes.
    const QByteArray cases[] = {
        QByteArray(),
        good.left(5),
        good.left(30), // the picture is cut short
        good.left(6 + 16 + 40 + 10), // rows missing
        QByteArray("\0\0\2\0\0\0", 6),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(CursorReader::read(bytes)) << bytes.size();
    QByteArray hugeOffset = good;
    // Bytes 18 to 21 are the picture offset, the last field of the first directory entry. The
    // value 0xFFFFFFFF lies far past the end, and adding a length to it in 32 bits would wrap
    // round to a small number.
    hugeOffset[18] = hugeOffset[19] = hugeOffset[20] = hugeOffset[21] = char(0xFF);
    EXPECT_FALSE(CursorReader::read(hugeOffset));
}

TEST(AniCursorReader, ReadsHeaderRateSequenceAndFrames)
{
    // The sequence has four steps for three frames, as frame 0 appears twice. Its length is
    // therefore independent of the frame count and of the rate list.
    const QByteArray bytes = CursorWriter::ani({frame(kRed), frame(kGreen), frame(kBlue)}, 10,
                                               std::vector<std::uint32_t>{5, 6, 7},
                                               std::vector<std::uint32_t>{2, 0, 1, 0});
    const auto data = AniCursorReader::read(bytes);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->displayRate, 10u);
    EXPECT_EQ(data->rates, (std::vector<std::uint32_t>{5, 6, 7}));
    EXPECT_EQ(data->sequence, (std::vector<std::uint32_t>{2, 0, 1, 0}));
    ASSERT_EQ(data->frames.size(), 3u);
    EXPECT_EQ(data->frames[1], frame(kGreen));
}

TEST(AniCursorReader, OddRateSizesOtherListsAndUnknownChunks)
{
    // A "rate" of 9 bytes gives two values and the next identifier follows the
    // 8 bytes read (no pad byte); an INFO list and an unknown chunk are skipped.
    QByteArray rate("rate");
    // Nine bytes hold two 4 byte values and one left over. Only 8 bytes follow, so a reader that
    // skipped the ninth or a pad byte would lose step with the next chunk.
    rate.append(CursorWriter::u32(9));
    rate.append(CursorWriter::u32(11));
    rate.append(CursorWriter::u32(12));
    // The frame list comes last on purpose: finding its one frame shows that the chunks before it
    // were passed over by the right number of bytes.
    const QByteArray chunks = CursorWriter::anih(1, 1, 3) + rate + CursorWriter::chunk("LIST", "INFOabcdef") +
                              CursorWriter::chunk("junk", "xyz") + CursorWriter::framList({frame(kRed)});
    const auto data = AniCursorReader::read(CursorWriter::riff(chunks));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->rates, (std::vector<std::uint32_t>{11, 12}));
    EXPECT_EQ(data->frames.size(), 1u);
}

TEST(AniCursorReader, NotAnAnimatedCursor)
{
    QByteArray zeroSize = CursorWriter::riff(CursorWriter::anih(1, 1, 1));
    // Bytes 4 to 7 of the file hold the RIFF size. The form type follows at byte 8, which is where
    // the next case puts "WAVE".
    zeroSize[4] = zeroSize[5] = zeroSize[6] = zeroSize[7] = 0;
    QByteArray wrongType = CursorWriter::riff({});
    wrongType.replace(8, 4, "WAVE");
    for (const QByteArray& bytes : {zeroSize, wrongType, QByteArray("RIF"), frame(kRed), QByteArray("RIFF\1\0\0\0AC")})
        EXPECT_FALSE(AniCursorReader::read(bytes));
}

TEST(AniCursorReader, TruncatedChunksKeepWhatCameBeforeAndFramesAreCapped)
{
    const QByteArray full = CursorWriter::ani({frame(kRed), frame(kGreen)}, 4);
    // Ten bytes less cuts into the second frame, so the header and the first frame survive and the
    // incomplete one is dropped.
    const auto cut = AniCursorReader::read(full.left(full.size() - 10));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->displayRate, 4u);
    EXPECT_EQ(cut->frames.size(), 1u);

    // The chunk claims almost 4 GiB but has no data behind it. The read still succeeds and simply
    // has no sequence.
    QByteArray hugeSeq("seq ");
    hugeSeq.append(CursorWriter::u32(0xFFFFFFF0u));
    const auto bounded = AniCursorReader::read(CursorWriter::riff(CursorWriter::anih(1, 1, 2) + hugeSeq));
    ASSERT_TRUE(bounded);
    EXPECT_FALSE(bounded->sequence);

    // The reader does not decode frames, so a single letter serves as one and 300 of them are
    // enough to reach the cap.
    std::vector<QByteArray> many(300, QByteArray("x"));
    EXPECT_EQ(AniCursorReader::read(CursorWriter::ani(many, 1))->frames.size(), AniCursorReader::kMaxFrames);
}

class AniCursorTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        savedActive = AniCursor::applicationIsActive();
        // The function captures this fixture, which is destroyed after the test. TearDown has to
        // put the saved one back, or later calls would go through a dangling pointer.
        AniCursor::applicationIsActive() = [this] { return active; };
    }
    void TearDown() override
    {
        AniCursor::applicationIsActive() = savedActive;
        SkinTest::TearDown();
    }
    bool active = true;
    std::function<bool()> savedActive;
};

TEST_F(AniCursorTest, AnimatedFilePreferredOverStaticInAnyLetterCase)
{
    skins::writeCodedSheet(skinDir, skins::sheetRecipe("MAIN"));
    skins::writeFile(skinDir / "normal.ANI", CursorWriter::ani({frame(kRed), frame(kGreen)}, 10));
    skins::writeFile(skinDir / "Normal.cur", frame(kBlue, {15, 15}));
    const auto animated = skin().cursor("Normal");
    EXPECT_EQ(animated->frames().size(), 2u);
    // The file has neither a rate list nor a sequence, so each frame gets the same delay and the
    // sequence counts up from 0.
    EXPECT_EQ(animated->frameDelays(), (std::vector<std::uint32_t>{100, 100}));
    EXPECT_EQ(animated->frameSequence(), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(animated->defaultFrameRate(), 10u);
    // The rate is in sixtieths of a second: 10 / 60 s is 166.7 ms, rounded up.
    EXPECT_EQ(animated->timerIntervalMs(), 167); // 1/6 s

    skins::writeFile(skinDir / "TitleBar.CUR", frame(kBlue, {15, 15}));
    const auto still = skin().cursor("titlebar");
    ASSERT_EQ(still->frames().size(), 1u);
    // The hot spot lies outside the 8 by 8 picture and is passed on unchanged.
    EXPECT_EQ(still->frames()[0].hotSpot(), QPoint(15, 15));
}

TEST_F(AniCursorTest, MissingOrBrokenFileTakesTheBuiltInCursor)
{
    skins::writeFile(skinDir / "PSize.cur", "not a cursor");
    const auto broken = skin().cursor("PSize");
    ASSERT_EQ(broken->frames().size(), 1u);
    {
        QFile asset(Skin::builtInPath("RESIZE.cur"));
        ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
        const auto expected = CursorReader::read(asset.readAll());
        ASSERT_TRUE(expected);
        EXPECT_EQ(broken->frames()[0].hotSpot(), expected->hotSpot);
        // Both sides are brought to one pixel format, as a trip through a pixmap may change it and
        // images of different formats could compare unequal.
        EXPECT_EQ(broken->frames()[0].pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                  expected->image.convertToFormat(QImage::Format_ARGB32));
    }
    EXPECT_TRUE(broken->frameSequence().empty());
}

TEST(AniCursorNames, BuiltInAssetOfEveryRegion)
{
    // Pairs of region name and asset name without its extension. Close buttons, title bars,
    // horizontal sliders, vertical sliders and the resize corner each share an asset, and the
    // plain window regions take DANGER1.
    const std::pair<const char*, const char*> cases[] = {
        {"Close", "DANGER"},      {"PClose", "DANGER"},     {"EQClose", "DANGER"},    {"TitleBar", "MOVE"},
        {"PTBar", "MOVE"},        {"EQTitle", "MOVE"},      {"VolBal", "LRSCROLL"},   {"Posbar", "LRSCROLL"},
        {"SongName", "LRSCROLL"}, {"WSPosbar", "LRSCROLL"}, {"PVScroll", "CUR00001"}, {"EQSlid", "CUR00001"},
        {"PSize", "RESIZE"},      {"Normal", "DANGER1"},    {"MainMenu", "DANGER1"},  {"PWSNorm", "DANGER1"},
    };
    for (const auto& [name, asset] : cases)
        EXPECT_EQ(AniCursor::defaultCursorAssetName(name), QString(asset)) << name;
}

TEST_F(AniCursorTest, AnimationStepsThroughTheSequenceByTheFrameDelays)
{
    // Delays belong to frames, not to steps of the sequence. The second step shows frame 2, whose
    // delay is 10, so 0.010 s moves on; taken by position it would have waited 200.
    const auto cursor = AniCursor::fromFileData(CursorWriter::ani({frame(kRed), frame(kGreen), frame(kBlue)}, 2,
                                                                  std::vector<std::uint32_t>{50, 200, 10},
                                                                  std::vector<std::uint32_t>{0, 2, 1}));
    QWidget window;
    cursor->set(&window);
    EXPECT_TRUE(cursor->isAnimating());
    // A rate of 2 sixtieths is 33.3 ms, rounded up to 34.
    EXPECT_EQ(cursor->timerIntervalMs(), 34);
    EXPECT_FALSE(cursor->shownFrame()); // nothing is set before the first step

    cursor->step(0.049); // frame 0 wants 50 thousandths
    EXPECT_FALSE(cursor->shownFrame());
    cursor->step(0.002);
    EXPECT_EQ(cursor->shownFrame(), 2u); // the second step of the sequence
    cursor->step(0.010);
    EXPECT_EQ(cursor->shownFrame(), 1u);
    cursor->step(0.199);
    EXPECT_EQ(cursor->shownFrame(), 1u);
    // 0.199 s falls short of frame 1's 200 thousandths, and these 2 more carry it past, back to
    // the start of the sequence.
    cursor->step(0.002);
    EXPECT_EQ(cursor->shownFrame(), 0u); // wrapped round
    EXPECT_EQ(window.cursor().pixmap().toImage().pixel(0, 0), kRed);

    cursor->stopAnimation();
    EXPECT_FALSE(cursor->isAnimating());
    // Stopping keeps the last frame on the window instead of restoring an earlier cursor.
    EXPECT_EQ(window.cursor().pixmap().toImage().pixel(0, 0), kRed);
}

TEST_F(AniCursorTest, SingleFrameIsSetAtOnceAndInactiveApplicationShowsNothing)
{
    const auto single = AniCursor::fromFileData(CursorWriter::ani({frame(kGreen, {2, 3})}, 5));
    QWidget window;
    single->set(&window);
    // A lone frame needs no steps, so it is put on the window by `set` itself.
    EXPECT_FALSE(single->isAnimating());
    EXPECT_EQ(window.cursor().hotSpot(), QPoint(2, 3));

    const auto animated = AniCursor::fromFileData(CursorWriter::ani({frame(kRed), frame(kBlue)}, 0));
    EXPECT_EQ(animated->timerIntervalMs(), 17); // a rate of 0 never spins faster than 60 a second
    animated->set(&window);
    EXPECT_TRUE(animated->isAnimating());
    active = false;
    // Setting the cursor again while the application is inactive also ends the animation started
    // above.
    animated->set(&window);
    EXPECT_FALSE(animated->isAnimating());
}

TEST_F(AniCursorTest, SequenceNamingMissingFramesOrDelaysDoesNotStop)
{
    // Frame 7 does not exist and frame 1 has no delay of its own. Ten steps over a sequence of
    // three must get past both gaps and still leave a frame on show.
    const auto cursor = AniCursor::fromFileData(CursorWriter::ani(
        {frame(kRed), frame(kGreen)}, 1, std::vector<std::uint32_t>{1}, std::vector<std::uint32_t>{0, 7, 1}));
    QWidget window;
    cursor->set(&window);
    for (int i = 0; i < 10; ++i)
        cursor->step(1.0);
    EXPECT_TRUE(cursor->shownFrame());
}

} // namespace kavio::test
