// SPDX-License-Identifier: GPL-3.0-or-later
// Bounded random-mutation fuzzing of the parsers of skin files: cursor
// files, pledit.txt, region.txt, skin.hints and sheet images. Seeded, so every run mutates the
// same way; it runs for KAVIO_FUZZ_SECONDS per target (a few seconds in the
// regular suite, a minute in the long runs CTest also registers).
#include "fixtures/skins/CursorWriter.h"
#include "fixtures/skins/FixtureSkin.h"
#include "skin/AniCursor.h"
#include "skin/AniCursorReader.h"
#include "skin/CursorReader.h"
#include "skin/PlaylistMapper.h"
#include "skin/SkinHintsReader.h"
#include "skin/TransparentMapper.h"
#include "skin/SkinSheet.h"
#include "foundation/Windows1251.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

namespace kavio::test {

namespace {

using skins::CursorWriter;

// Feeds damaged copies of small valid files to the skin parsers and checks that whatever they
// accept stays within their limits. Helpers build the seed files, some byte by byte to reach
// particular BMP encodings. fuzz() passes the seeds through unchanged, then runs chains of
// mutations from Mutator until the time is up, handing each step to the test's lambda. A parser
// may reject an input, but sizes, counts and coordinates it does return must respect its
// constants. Each test also requires more than 100 mutated inputs, so a run that hardly tested
// anything fails.
double fuzzSeconds()
{
    // atof() gives 0 for text that isn't a number, so such a value, like a zero or negative one,
    // results in a run of 0.1 seconds.
    if (const char* v = std::getenv("KAVIO_FUZZ_SECONDS"))
        return std::max(0.1, std::atof(v));
    return 3.0;
}

// Holds one generator for its whole life, so what a call does depends on the seed and on all the
// calls before it.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed)
        : rng_(seed)
    {
    }

    // Applies one to four random edits in a row to its own copy. The result may be longer, shorter
    // or empty.
    QByteArray mutate(QByteArray data)
    {
        const int rounds = 1 + int(pick(4));
        for (int r = 0; r < rounds; ++r) {
            // An empty array has no position to edit. Appending a byte uses up the round and lets
            // later rounds work on the data again.
            if (data.isEmpty()) {
                data.append(char(pick(256)));
                continue;
            }
            // Always an existing index, from 0 to size - 1, so the cases below can use data[at]
            // directly.
            const qsizetype at = qsizetype(pick(std::uint32_t(data.size())));
            switch (pick(7)) {
            case 0:
                // Flips a single bit, which turns a valid field into a near miss.
                data[at] = char(data[at] ^ char(1 << pick(8)));
                break;
            case 1:
                data[at] = char(pick(256));
                break;
            case 2: { // an interesting 32-bit value where sizes and counts live
                static const std::uint32_t values[] = {
                    0, 1, 2, 3, 4, 0x7F, 0xFF, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u};
                const std::uint32_t v = values[pick(sizeof values / sizeof values[0])];
                // Written low byte first and clipped at the end of the data: at the second-last
                // byte, only the two low bytes are stored.
                for (int i = 0; i < 4 && at + i < data.size(); ++i)
                    data[at + i] = char((v >> (8 * i)) & 0xFF);
                break;
            }
            case 3:
                // Keeps the first `at` bytes, so position 0 empties the data.
                data.truncate(at);
                break;
            case 4:
                // Repeats 1 to 32 bytes from elsewhere in the data, fewer if the end comes first.
                // This can duplicate whole fields or chunks.
                data.insert(at, data.mid(qsizetype(pick(std::uint32_t(data.size()))), 1 + pick(32)));
                break;
            case 5:
                // Removes up to 16 bytes and shifts the rest forward, so that offsets stored in
                // the file no longer match.
                data.remove(at, 1 + pick(16));
                break;
            default:
                data.insert(at, QByteArray(1 + int(pick(8)), char(pick(256))));
                break;
            }
        }
        return data;
    }

private:
    // A number from 0 to n - 1. Without the check, n = 0 would wrap n - 1 around to the largest
    // 32-bit value.
    std::uint32_t pick(std::uint32_t n)
    {
        return n == 0 ? 0 : std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_);
    }
    std::mt19937 rng_;
};

// Runs `target` on mutations of the seeds until the time is up.
int fuzz(std::uint32_t seed, const std::vector<QByteArray>& seeds, const std::function<void(const QByteArray&)>& target)
{
    // Qt's image readers warn about every damaged input; keep the log readable.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) {});
    Mutator mutator(seed);
    // The steady clock isn't affected by changes to the system time. It is read only between
    // chains, so a chain that has begun is finished.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(fuzzSeconds());
    int runs = 0;
    // The undamaged seeds go through the same checks first. They don't count as runs.
    for (const QByteArray& s : seeds)
        target(s);
    while (std::chrono::steady_clock::now() < end) {
        QByteArray input = seeds[std::size_t(runs) % seeds.size()];
        // Each step damages the result of the one before, so the target sees both light and
        // heavier damage.
        for (int depth = 0; depth < 4; ++depth) {
            input = mutator.mutate(input);
            target(input);
            ++runs;
        }
    }
    // The handler is global to the process, so the tests that follow need the previous one back.
    qInstallMessageHandler(previous);
    return runs;
}

// The buffer writes straight into `bytes`. Indexed and mono images give files with a palette.
QByteArray bmpOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QByteArray le32(std::uint32_t v) { return CursorWriter::u32(v); }
// Low byte first, as BMP stores its fields: 16 becomes the bytes 16, 0.
QByteArray le16(std::uint16_t v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); }

// A BMP made by hand: BITMAPINFOHEADER with the given compression and data.
QByteArray handBmp(int w, int h, std::uint16_t bits, std::uint32_t compression, const QByteArray& extra,
                   const QByteArray& pixels)
{
    // These fields add up to the 40 bytes that the first one states. For 8 bits or fewer the
    // colour count is 4, so such callers must pass exactly four palette entries in `extra`.
    QByteArray info = le32(40) + le32(std::uint32_t(w)) + le32(std::uint32_t(h)) + le16(1) + le16(bits) +
                      le32(compression) + le32(std::uint32_t(pixels.size())) + le32(2835) + le32(2835) +
                      le32(bits <= 8 ? 4 : 0) + le32(0);
    const QByteArray body = info + extra;
    // The file header is 14 bytes. With a 16-byte palette and 11 bytes of pixels, the body is 56,
    // the pixels start at 70 and the file size is 81.
    return QByteArray("BM") + le32(std::uint32_t(14 + body.size() + pixels.size())) + le32(0) +
           le32(std::uint32_t(14 + body.size())) + body + pixels;
}

std::vector<QByteArray> sheetSeeds()
{
    // Odd widths make the BMP rows end in padding, since each row is filled up to a multiple of 4
    // bytes.
    QImage indexed(13, 7, QImage::Format_Indexed8);
    indexed.setColorCount(4);
    for (int i = 0; i < 4; ++i)
        indexed.setColor(i, qRgb(i * 60, 255 - i * 60, 7));
    indexed.fill(2);
    QImage mono(9, 5, QImage::Format_Mono);
    mono.fill(1);
    const QByteArray palette = le32(0x000000) + le32(0xFF0000) + le32(0x00FF00) + le32(0x0000FF);
    // RLE8: a run, an escape with literal bytes, end of line, end of bitmap.
    const QByteArray rle8("\x04\x01\x00\x03\x02\x03\x01\x00\x00\x00\x01", 11);
    // The length is given because the data contains zero bytes; without it the array would end
    // after two.
    const QByteArray rle4("\x06\x12\x00\x00\x00\x01", 6);
    // Red, green and blue masks for 5-6-5 pixels. Compression 3 expects them between the header
    // and the pixels.
    const QByteArray masks = le32(0xF800) + le32(0x07E0) + le32(0x001F);
    return {
        bmpOf(skins::codedSheet(3, 17, 9)),
        bmpOf(indexed),
        bmpOf(mono),
        handBmp(8, 2, 8, 1, palette, rle8),
        handBmp(8, 1, 4, 2, palette, rle4),
        handBmp(2, 2, 16, 3, masks, QByteArray(8, '\x5a')),
        handBmp(2, 2, 32, 0, {}, QByteArray(16, '\x80')),
        skins::topDownBmp(skins::codedSheet(4, 11, 6)),
    };
}

} // namespace

// Runs the still-image reader and the cursor class on the same bytes, since either may be handed a
// damaged file.
TEST(SkinFuzz, CursorFiles)
{
    const QByteArray red = CursorWriter::cur(CursorWriter::solid(8, 8, qRgb(255, 0, 0)), {2, 2});
    const QByteArray indexed = CursorWriter::cur(CursorWriter::solid(5, 3, qRgb(0, 9, 0)), {1, 1},
                                                 CursorWriter::Encoding::Indexed8);
    const QByteArray png = CursorWriter::cur(CursorWriter::solid(4, 4, qRgb(0, 0, 9)), {0, 0},
                                             CursorWriter::Encoding::Png);
    // Uses two of the still cursors as its frames, so damage can hit the container or an image
    // inside it.
    const QByteArray ani = CursorWriter::ani({red, indexed}, 3, std::vector<std::uint32_t>{2, 4},
                                             std::vector<std::uint32_t>{1, 0, 1});
    const int runs = fuzz(1234, {red, indexed, png, ani}, [](const QByteArray& bytes) {
        // A failing ASSERT leaves only this lambda. fuzz() carries on with the next input, so one
        // fault can be reported many times.
        if (const auto image = CursorReader::read(bytes)) {
            ASSERT_LE(image->image.width(), CursorReader::kMaxSide);
            ASSERT_LE(image->image.height(), CursorReader::kMaxSide);
        }
        // Used without a check: fromFileData() has to return a cursor for every input, even when
        // nothing could be read.
        const auto cursor = AniCursor::fromFileData(bytes);
        ASSERT_LE(cursor->frames().size(), AniCursorReader::kMaxFrames);
        // Stepping exercises the frame timing and order that came from the damaged file.
        for (int i = 0; i < 4; ++i)
            cursor->step(1.0);
    });
    EXPECT_GT(runs, 100);
}

TEST(SkinFuzz, AnimatedCursorContainer)
{
    const QByteArray frame = CursorWriter::cur(CursorWriter::solid(2, 2, qRgb(1, 2, 3)), {0, 0});
    // Puts a list of another type ahead of the frames, which the reader has to get past.
    const QByteArray withList = CursorWriter::riff(CursorWriter::anih(2, 2, 1) + CursorWriter::chunk("LIST", "INFOab") +
                                                   CursorWriter::values("rate", {1, 2}) +
                                                   CursorWriter::framList({frame, frame}));
    const int runs = fuzz(99, {CursorWriter::ani({frame}, 1), withList}, [](const QByteArray& bytes) {
        if (const auto data = AniCursorReader::read(bytes)) {
            ASSERT_LE(data->frames.size(), AniCursorReader::kMaxFrames);
            // Frames are pieces of the input, so together they can't exceed it. A chunk size
            // trusted beyond the end of the data, or a frame stored twice, could break this.
            std::int64_t total = 0;
            for (const QByteArray& f : data->frames)
                total += f.size();
            ASSERT_LE(total, bytes.size());
        }
    });
    EXPECT_GT(runs, 100);
}

TEST(SkinFuzz, PleditText)
{
    const QByteArray typical = "[Text]\r\nNormal=#00FF00\r\nCurrent=#FFFFFF\r\nNormalBG=#000000\r\n"
                               "SelectedBG=#0000C6\r\nFont=Arial\r\nUseGenNums=1\r\n";
    // The second seed has a byte order mark, no section line, bytes above 0x7F and a bare line
    // feed.
    const int runs = fuzz(7, {typical, QByteArray("\xEF\xBB\xBFNormal=\xC0\xFF\x98\n")}, [](const QByteArray& bytes) {
        const QString text = Windows1251::decode(bytes);
        // Windows-1251 uses one byte per character, so decoding never changes the length, whatever
        // the bytes are.
        ASSERT_EQ(text.size(), bytes.size());
        const PlaylistViewParams params = PlaylistMapper::parse(text);
        // Must hold even if the colour line is missing or unreadable.
        ASSERT_TRUE(params.textColor.isValid());
        // The 5 extra characters leave room for a name when the text is empty.
        ASSERT_LE(params.fontName.size(), text.size() + 5);
    });
    EXPECT_GT(runs, 100);
}

TEST(SkinFuzz, HintsText)
{
    const QByteArray typical = "[skin]\r\nskinDescription=Wide\r\nmainwinWidth=425\r\nmainwinHeight=100\r\n"
                               "mainwinPlayX=33\r\nmainwinPlayY=48\r\nmainwinTextWidth=319\r\nmainwinVisVisible=0\r\n"
                               "mainwinNumber0X=105\r\ntextboxBGColor=#FFFFFF\r\n";
    // The second seed varies the form: a comment, an upper-case section name, spaces around the
    // key and the equals sign, a negative number and a key in another section.
    const int runs = fuzz(53, {typical, QByteArray("# c\n[SKIN]\n MainwinCloseX = -4096\n[x]\nmainwinWidth=9\n")},
                          [](const QByteArray& bytes) {
                              // The parser returns plain hints, not an optional, so these limits
                              // have to hold even for text without a single usable key.
                              const SkinHints hints = SkinHintsReader::parse(Windows1251::decode(bytes));
                              const QSize size = hints.mainWindowSize;
                              ASSERT_GE(std::min(size.width(), size.height()), SkinHintsReader::kMinMainSide);
                              ASSERT_LE(std::max(size.width(), size.height()), SkinHintsReader::kMaxMainSide);
                              ASSERT_GE(hints.textWidth, 1);
                              ASSERT_LE(hints.textWidth, SkinHintsReader::kMaxMainSide);
                              for (const QPoint& p : hints.places) {
                                  ASSERT_LE(std::abs(p.x()), SkinHintsReader::kMaxCoordinate);
                                  ASSERT_LE(std::abs(p.y()), SkinHintsReader::kMaxCoordinate);
                              }
                              if (hints.textboxBackground) {
                                  ASSERT_TRUE(hints.textboxBackground->isValid());
                              }
                          });
    EXPECT_GT(runs, 100);
}

TEST(SkinFuzz, SheetImages)
{
    const auto seeds = sheetSeeds();
    // A seed that failed here would make its mutations useless, as they would start from a file
    // that is already refused.
    for (const QByteArray& seed : seeds)
        EXPECT_TRUE(SkinSheet::decode(seed)) << seed.size();
    const int runs = fuzz(2024, seeds, [](const QByteArray& bytes) {
        if (const auto image = SkinSheet::decode(bytes)) {
            ASSERT_LE(image->width(), SkinSheet::kMaxSide);
            ASSERT_LE(image->height(), SkinSheet::kMaxSide);
            // The last pixel is the one most likely to lie outside the buffer if the size and the
            // data disagree.
            const SkinSheet sheet(*image);
            (void)sheet.pixelColor(image->width() - 1, image->height() - 1);
            // Four bytes per pixel. The cast comes before the multiplication so that the product
            // is computed in 64 bits.
            ASSERT_EQ(sheet.decodedBytes(), std::int64_t(image->width()) * image->height() * 4);
        }
        // A budget below the picture's pixels refuses it undecoded.
        if (const auto small = SkinSheet::decode(bytes, nullptr, 64)) {
            // 64 bytes are 16 pixels: the 8 x 2 seed just fits, while the 17 x 9 one needs 612
            // bytes.
            ASSERT_LE(std::int64_t(small->width()) * small->height() * 4, 64);
        }
    });
    EXPECT_GT(runs, 100);
}

TEST(SkinFuzz, RegionText)
{
    const QByteArray typical = "[Normal]\r\nNumPoints=4,4\r\nPointList=0,0 275,0 275,14 0,14 3,14, 272,14, 272,116, "
                               "3,116\r\n[WindowShade]\r\nNumPoints=4\r\nPointList=0 0 275 0 275 14 0 14\r\n";
    // The second seed has signs, an empty item, a tab and five numbers, so the last has no
    // partner, while its NumPoints asks for three points.
    const int runs = fuzz(
        31, {typical, QByteArray("[Equalizer]\nNumPoints=3\nPointList=-5,+7,,\t9 1 2\n")}, [](const QByteArray& bytes) {
            const QString text = Windows1251::decode(bytes);
            for (const TransparentMapper::Values& section : TransparentMapper::parse(text)) {
                ASSERT_LE(section.pointsList.size(), TransparentMapper::kMaxPoints);
                for (const QPointF& p : section.pointsList) {
                    ASSERT_LE(std::abs(p.x()), double(TransparentMapper::kMaxCoordinate));
                    ASSERT_LE(std::abs(p.y()), double(TransparentMapper::kMaxCoordinate));
                }
                // The counts and the list are separate lines that can disagree. In the first seed,
                // 4,4 splits eight points into two polygons; a damaged count must not yield more
                // points than the list has.
                if (const auto polygons = TransparentMapper::splitPolygons(section.numPoints, section.pointsList)) {
                    std::size_t used = 0;
                    for (const QPolygonF& polygon : *polygons)
                        used += std::size_t(polygon.size());
                    ASSERT_LE(used, section.pointsList.size());
                }
            }
            // A point list holds at most half as many points as it has characters.
            const auto points = TransparentMapper::pointList(text);
            // The whole file is passed as if it were one list, keys and section names included.
            // For "1,2", one point from three characters gives 2 <= 4.
            ASSERT_LE(points.size() * 2, std::size_t(text.size()) + 1);
        });
    EXPECT_GT(runs, 100);
}

} // namespace kavio::test
