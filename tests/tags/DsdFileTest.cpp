// SPDX-License-Identifier: GPL-3.0-or-later
#include "TagTestSupport.h"

#include "fixtures/audio/DsdWriter.h"
#include "fixtures/audio/Id3v2Writer.h"
#include "support/TestEnvironment.h"
#include "tags/DffFile.h"
#include "tags/DsdLayout.h"
#include "tags/DsfFile.h"
#include "tags/TagLibWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace kavio {
namespace {

using test::AudioFixtures;
using test::DsdWriter;
using Bytes = std::vector<std::uint8_t>;

// Tests how DSD audio in DSF and DSDIFF containers is parsed, tagged and saved. Byte vectors, made
// by DsdWriter or read back from disk, go through parse, which hands DsdLayoutParser a bounded
// reader from readerOf. le64 and be64 fetch header fields straight from the bytes, so the sizes
// and pointers left by a save are checked without the parser's help. Tests that save work on files
// in temporary directories, and the round trips compare the sound bytes before and after. One test
// checks the writer itself, comparing its bit stream with the sine it encodes.
DsdLayoutParser::Reader readerOf(const Bytes& bytes)
{
    // The vector is captured by reference, so the reader may only be used while that vector lives.
    return [&bytes](std::int64_t offset, std::size_t size) {
        Bytes out;
        if (offset < 0 || static_cast<std::size_t>(offset) >= bytes.size())
            return out;
        // A read across the end comes back short: with 100 bytes, asking for 20 at offset 90 gives
        // 10.
        const std::size_t n = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
        out.assign(bytes.begin() + offset, bytes.begin() + offset + static_cast<std::ptrdiff_t>(n));
        return out;
    };
}

// Passes the real size of the vector as the file length, so sizes declared in the header are
// judged against what is there.
std::optional<DsdLayout> parse(const Bytes& bytes, bool dsf)
{
    const auto length = static_cast<std::int64_t>(bytes.size());
    return dsf ? DsdLayoutParser::parseDsf(readerOf(bytes), length)
               : DsdLayoutParser::parseDff(readerOf(bytes), length);
}

// Starts at the highest byte, since DSF stores the lowest first: 02 01 and six zeros give 258. The
// caller must make sure that eight bytes exist at the offset.
std::uint64_t le64(const Bytes& b, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// DSDIFF stores the highest byte first: six zeros, then 01 02 give 258. The same eight-byte
// precondition holds.
std::uint64_t be64(const Bytes& b, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

TEST(DsdFiles, LengthsRatesAndTagsOfTheFixtures)
{
    struct Case {
        const char* name;
        int rate;
    } cases[] = {{"tagged-dsd64.dsf", 2822400},
                 {"tagged-dsd128.dsf", 5644800},
                 {"tagged-dsd64.dff", 2822400},
                 {"tagged-dsd128.dff", 5644800}};
    TagLibWrapper wrapper;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TagLibItem item = wrapper.getItemInfo(test::qpath(AudioFixtures::path(c.name)));
        EXPECT_EQ(item.length, 1);
        EXPECT_EQ(item.sampleRate, c.rate);
        EXPECT_EQ(item.channels, 2);
        // One bit per sample and channel, in kbit/s with the fraction dropped: 2822400 * 2 / 1000
        // is 5644, and the double rate gives 11289.
        EXPECT_EQ(item.bitrate, c.rate * 2 / 1000);
        EXPECT_EQ(item.title, QStringLiteral("DSD Tïtle"));
        EXPECT_EQ(item.trackNumber, 3);
        EXPECT_EQ(item.totalTracksNumber, 12);
        EXPECT_EQ(item.discNumber, 1);
        EXPECT_EQ(item.totalDiscsNumber, 2);
    }
}

TEST(DsdFiles, LayoutParsersReadWhatTheWriterWrote)
{
    DsdWriter::Recipe recipe;
    recipe.seconds = 0.5;
    recipe.channels = 1;
    recipe.id3 = test::Id3v2Writer(4).text("TIT2", "x").render();
    const Bytes dsf = DsdWriter::dsf(recipe);
    const auto l = parse(dsf, true);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->channels, 1);
    EXPECT_EQ(l->sampleRate, 2822400);
    EXPECT_EQ(l->sampleCount, 2822400u / 2);
    EXPECT_EQ(l->lengthMs, 500u);
    EXPECT_EQ(l->declaredFileSize, dsf.size());
    // The ID3 block is the last thing in a DSF file, so its offset is the file size less the
    // block's size.
    EXPECT_EQ(l->metadataOffset, dsf.size() - recipe.id3.size());
    EXPECT_FALSE(l->truncated);

    recipe.channels = 2;
    const Bytes dff = DsdWriter::dff(recipe);
    const auto d = parse(dff, false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->channels, 2);
    EXPECT_EQ(d->lengthMs, 500u);
    EXPECT_EQ(d->formEnd, static_cast<std::int64_t>(dff.size()));
    ASSERT_TRUE(d->id3ChunkOffset);
    EXPECT_EQ(d->id3ChunkSize, recipe.id3.size());
    EXPECT_FALSE(d->compressed);
}

TEST(DsdFiles, HostileHeadersAreRefusedOrBounded)
{
    DsdWriter::Recipe recipe;
    recipe.seconds = 0.1;
    const Bytes dsf = DsdWriter::dsf(recipe);
    const Bytes dff = DsdWriter::dff(recipe);
    struct Case {
        const char* what;
        bool isDsf;
        // Where the bytes overwrite an otherwise valid file. In DSF, a 28-byte header chunk and a
        // 52-byte fmt chunk put the data chunk at 80 and its size field at 84.
        std::size_t at;
        // In the file's own byte order: 0x7F comes last in the DSF row and first in the DSDIFF
        // rows, and either way the value is the largest positive 64-bit integer.
        std::vector<std::uint8_t> bytes;
        bool parses;
        // Compared only when the parse succeeds, so it has no meaning in rows that are refused.
        bool truncated;
    } cases[] = {
        {"dsf: wrong magic", true, 0, {'D', 'S', 'X'}, false, false},
        {"dsf: fmt size huge", true, 32, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, false},
        {"dsf: zero channels", true, 52, {0, 0, 0, 0}, false, false},
        {"dsf: zero rate", true, 56, {0, 0, 0, 0}, false, false},
        {"dsf: compressed format", true, 44, {1}, false, false},
        {"dsf: data size past the end", true, 84, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, true, true},
        {"dsf: data size below the header", true, 84, {3, 0, 0, 0, 0, 0, 0, 0}, false, false},
        {"dff: wrong form type", false, 12, {'A', 'I', 'F', 'F'}, false, false},
        {"dff: form size past the end", false, 4, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, true},
        {"dff: PROP size past the end", false, 32, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, false},
        {"dff: form size tiny", false, 4, {0, 0, 0, 0, 0, 0, 0, 2}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each row keeps one row's damage out of the next.
        Bytes b = c.isDsf ? dsf : dff;
        std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(c.at));
        const auto l = parse(b, c.isDsf);
        ASSERT_EQ(l.has_value(), c.parses);
        if (l) {
            EXPECT_EQ(l->truncated, c.truncated);
            // Even with a huge declared size, the sound range must end within the bytes that
            // exist.
            EXPECT_LE(l->dataOffset + l->dataSize, static_cast<std::int64_t>(b.size()));
        }
    }
    // Every prefix of both files parses or is refused without reading past the end.
    for (const Bytes* whole : {&dsf, &dff}) {
        // Tries lengths 0, 3, 6 and so on up to 198, which cut the headers at many different
        // points.
        for (std::size_t n = 0; n < 200; n += 3) {
            const Bytes head(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(n));
            const auto l = parse(head, whole == &dsf);
            if (l) {
                EXPECT_LE(l->dataOffset + l->dataSize, static_cast<std::int64_t>(n));
            }
        }
    }
}

TEST(DsdFiles, SavingADsfRewritesTheBlockPointerAndSize)
{
    TagLibWrapper wrapper;
    for (const char* fixture : {"tagged-dsd64.dsf", "untagged-dsd64.dsf"}) {
        SCOPED_TRACE(fixture);
        const auto file = AudioFixtures::copy(fixture, test::makeTempDir("dsf"));
        const Bytes before = AudioFixtures::readBytes(file);
        const auto oldLayout = parse(before, true);
        ASSERT_TRUE(oldLayout);
        TagLibItem item = test::everyField(test::qpath(file), QStringLiteral("dsf"));
        item.albumImageData = test::toQByteArray(AudioFixtures::coverImage("jpeg"));
        // The second round saves over a tag the first one wrote, so the untagged fixture covers
        // both adding a block and replacing one.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(wrapper.saveItem(item));
            const Bytes after = AudioFixtures::readBytes(file);
            const auto l = parse(after, true);
            ASSERT_TRUE(l);
            EXPECT_EQ(le64(after, 12), after.size()) << "total size";
            const std::uint64_t pointer = le64(after, 20);
            // Also fails for a pointer of zero, which in DSF means that there is no tag, and for a
            // tag that would overlap the sound.
            ASSERT_GE(pointer, static_cast<std::uint64_t>(oldLayout->dataOffset + oldLayout->dataSize));
            EXPECT_EQ(std::memcmp(after.data() + pointer, "ID3", 3), 0);
            // The comparison starts at 28 because the header chunk before it holds the total size
            // and the pointer, which a save may change.
            EXPECT_TRUE(std::equal(before.begin() + 28, before.begin() + oldLayout->dataOffset + oldLayout->dataSize,
                                   after.begin() + 28))
                << "format and sound data are untouched";
        }
        const TagLibItem back = wrapper.getItemInfo(test::qpath(file));
        EXPECT_EQ(test::tagFieldsOnly(back), test::tagFieldsOnly(item));
        EXPECT_EQ(back.albumImageData, item.albumImageData);
        EXPECT_EQ(back.length, 1);
    }
}

TEST(DsdFiles, SavingADffRewritesTheId3ChunkAndTheFormSize)
{
    TagLibWrapper wrapper;
    for (const char* fixture : {"tagged-dsd64.dff", "untagged-dsd64.dff", "cover-png.dff"}) {
        SCOPED_TRACE(fixture);
        const auto file = AudioFixtures::copy(fixture, test::makeTempDir("dff"));
        const Bytes before = AudioFixtures::readBytes(file);
        const auto oldLayout = parse(before, false);
        ASSERT_TRUE(oldLayout);
        TagLibItem item = test::everyField(test::qpath(file), QStringLiteral("dff odd"));
        // DSDIFF follows a chunk of odd size with a pad byte that the chunk's own size leaves out
        // but the form size must count.
        for (const char* title : {"a", "ab", "abc"}) { // odd and even tag sizes
            item.title = QString::fromUtf8(title);
            ASSERT_TRUE(wrapper.saveItem(item));
            const Bytes after = AudioFixtures::readBytes(file);
            // The form size excludes its own 4-byte id and 8-byte size field, so a file of 1000
            // bytes declares 988.
            EXPECT_EQ(be64(after, 4), after.size() - 12) << "FRM8 size";
            const auto l = parse(after, false);
            ASSERT_TRUE(l);
            ASSERT_TRUE(l->id3ChunkOffset);
            // The sound must stay where it was, whatever the length of the tag.
            EXPECT_EQ(l->dataOffset, oldLayout->dataOffset);
            EXPECT_TRUE(std::equal(before.begin() + oldLayout->dataOffset,
                                   before.begin() + oldLayout->dataOffset + oldLayout->dataSize,
                                   after.begin() + l->dataOffset))
                << "sound data untouched";
            const TagLibItem back = wrapper.getItemInfo(test::qpath(file));
            EXPECT_EQ(test::tagFieldsOnly(back), test::tagFieldsOnly(item));
            EXPECT_EQ(back.length, 1);
        }
    }
}

TEST(DsdFiles, SavesThatCantWorkFailAndSaySo)
{
    const auto dir = test::makeTempDir("dsdfail");
    TagLibWrapper::registerFileTypes();
    for (const char* fixture : {"broken-pointer.dsf", "broken-cut.dsf"}) {
        SCOPED_TRACE(fixture);
        const auto file = AudioFixtures::copy(fixture, dir);
        DsfFile dsf(file.c_str());
        // The damaged file still opens as valid; it is the save that must refuse.
        ASSERT_TRUE(dsf.isValid());
        dsf.ID3v2Tag()->setTitle("x");
        EXPECT_FALSE(dsf.save());
        EXPECT_FALSE(dsf.errorText().empty());
    }
    // A DSDIFF file whose form claims more than the file holds.
    Bytes cut = AudioFixtures::readBytes(AudioFixtures::path("tagged-dsd64.dff"));
    // Only the tail is dropped, so the header keeps the form size of the whole file, about twice
    // what is left.
    cut.resize(cut.size() / 2);
    const auto file = dir / "cut.dff";
    {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before DffFile opens the path.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    }
    DffFile dff(file.c_str());
    ASSERT_TRUE(dff.isValid());
    dff.ID3v2Tag()->setTitle("x");
    EXPECT_FALSE(dff.save());
    // A refused save must leave the file as it was, byte for byte.
    EXPECT_EQ(AudioFixtures::readBytes(file), cut);
}

TEST(DsdWriter, TheBitStreamCarriesTheSine)
{
    DsdWriter::Recipe recipe;
    recipe.frequency = 1000;
    recipe.amplitude = 0.5;
    // 3528 bytes, or 28224 bits, which cover ten periods of the 1000 Hz sine.
    const std::size_t bytes = 2822400 / 8 / 100; // 10 ms
    const Bytes bits = DsdWriter::modulate(recipe, bytes, false);
    // A moving average over 256 bits follows the input within the noise of a
    // first-order modulator.
    const std::size_t window = 256;
    double worst = 0;
    std::vector<int> ones(bits.size() * 8);
    for (std::size_t i = 0; i < ones.size(); ++i)
        ones[i] = (bits[i / 8] >> (7 - i % 8)) & 1;
    // The step is not a multiple of 8, so windows start at varying positions within a byte.
    for (std::size_t start = 0; start + window <= ones.size(); start += 997) {
        double sum = 0;
        // A one counts +1 and a zero -1, so 192 ones and 64 zeros in a window average 128 / 256 =
        // 0.5.
        for (std::size_t i = start; i < start + window; ++i)
            sum += ones[i] ? 1.0 : -1.0;
        // An average over a window belongs to its middle; comparing it with the sine at the start
        // would add a lag of 128 samples.
        const double mid = static_cast<double>(start) + window / 2.0;
        // The 0.5 and 1000 repeat the recipe's amplitude and frequency and must change along with
        // them.
        const double expected = 0.5 * std::sin(2 * std::numbers::pi * 1000 * mid / 2822400);
        worst = std::max(worst, std::abs(sum / window - expected));
    }
    EXPECT_LT(worst, 0.05);
    // DSF stores the same stream least significant bit first.
    const Bytes lsb = DsdWriter::modulate(recipe, bytes, true);
    for (std::size_t i = 0; i < bytes; ++i) {
        std::uint8_t reversed = 0;
        for (int b = 0; b < 8; ++b)
            reversed |= static_cast<std::uint8_t>(((bits[i] >> b) & 1) << (7 - b));
        ASSERT_EQ(lsb[i], reversed);
    }
}

} // namespace
} // namespace kavio

namespace kavio {
namespace {

TEST(DsdFiles, AnId3v23BlockKeepsEveryFieldOnSave)
{
    test::DsdWriter::Recipe recipe;
    recipe.seconds = 0.2;
    recipe.id3 = test::Id3v2Writer(3).text("TIT2", "Old ✓").text("TPE1", "Artist").render();
    const auto dir = test::makeTempDir("v23");
    for (const char* name : {"v23.dsf", "v23.dff"}) {
        SCOPED_TRACE(name);
        const auto file = dir / name;
        const Bytes bytes = std::string(name).ends_with("dsf") ? DsdWriter::dsf(recipe) : DsdWriter::dff(recipe);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        TagLibWrapper wrapper;
        TagLibItem item = wrapper.getItemInfo(test::qpath(file));
        // The check mark lies outside Latin-1, so this also shows that the old block's text is
        // decoded as Unicode.
        ASSERT_EQ(item.title, QStringLiteral("Old ✓"));
        // ID3v2.4 brought in the frames for mood (TMOO) and original release time (TDOR), so these
        // two fields are the ones at risk when a 2.3 block is saved.
        item.mood = QStringLiteral("Calm");
        item.originalDate = QStringLiteral("1970");
        ASSERT_TRUE(wrapper.saveItem(item));
        const TagLibItem back = wrapper.getItemInfo(test::qpath(file));
        EXPECT_EQ(back.mood, QStringLiteral("Calm"));
        EXPECT_EQ(back.originalDate, QStringLiteral("1970"));
        // The artist was never edited here, so it shows that a field merely read from the old
        // block survives the save.
        EXPECT_EQ(back.artist, QStringLiteral("Artist"));
    }
}

} // namespace
} // namespace kavio
