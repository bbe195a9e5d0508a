// SPDX-License-Identifier: GPL-3.0-or-later
// A bounded random-mutation run over the playlist readers: seed playlists
// are mutated byte by byte and with format tokens, then decoded and parsed
// by the reader of every format in the list (PlaylistFormats), and by the
// readers' other modes. Nothing may crash, hang or break the readers'
// promises.
// The seed is fixed, so a failure repeats; KAVIO_FUZZ_SECONDS sets the time
// bound (3 s by default, a minute in the `fuzz`-labelled CTest run).

#include "playback/HtmlPlaylist.h"
#include "playback/PlaylistCUE.h"
#include "playback/PlaylistFormats.h"
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistPLS.h"
#include "playback/PlaylistText.h"

#include "support/TestEnvironment.h"

#include "ThrowAwayPlaylistFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>

namespace kavio::test {
namespace {

const std::vector<QByteArray> seeds = {
    "#EXTM3U\n#EXTINF:123,Artist - Title\n#EXTOFFSET:60\n/music/a.mp3\nrel/b c.mp3\n"
    "#EXTINF:-1,Radio\nhttp://radio.example/live\nfile:///x/y.mp3\n../up.mp3\n./AC:DC.mp3\n",
    "[playlist]\n\nFile1=/a.mp3\nTitle1=A\nLength1=61\nOffset1=5\n\nFile2=rel%20x.mp3\nTitle2=B\n\n"
    "File3=http://radio.example/live\nNumberOfEntries=3\nVersion=2",
    "REM GENRE Rock\nPERFORMER \"Band\"\nTITLE \"Album\"\nFILE \"The Album.flac\" WAVE\n  TRACK 01 AUDIO\n"
    "    TITLE \"One\"\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    PERFORMER \"Guest\"\n    INDEX 00 04:08:00\n"
    "    INDEX 01 04:10:37\nFILE \"b.wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 08:02:74\n",
    "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:5,\xC3\xA9t\xC3\xA9\r\n/m\xC3\xBAsica/\xC3\xB1.mp3\r\n",
};

const std::vector<QByteArray> tokens = {
    "#EXTINF:",
    "#EXTOFFSET:",
    "#EXTM3U",
    ",",
    "\n",
    "\r\n",
    "\r",
    "\xE2\x80\xA8",
    "\xC2\x85",
    "\xEF\xBB\xBF",
    "File1=",
    "Title1=",
    "Length1=",
    "Offset1=",
    "NumberOfEntries=",
    "[playlist]",
    "=",
    "File",
    "FILE \"",
    "TRACK 01 AUDIO",
    "TITLE ",
    "PERFORMER ",
    "INDEX 01 ",
    "INDEX 01 99999999999999999999:00:00",
    ":",
    "\"",
    "%",
    "%2F",
    "%00",
    "%0A",
    "#",
    "?",
    "/",
    "..",
    "./",
    "http://",
    "https://h.example/",
    "file://",
    "C:",
    "//",
    "-9223372036854775808",
    "9223372036854775807",
    "+",
    "-",
    "\t",
    " ",
    "\xC2\xA0",
    "\xFF",
    "\xC3",
    "\xED\xA0\x80",
    "\0",
};

QByteArray mutate(QByteArray data, std::mt19937_64& rng)
{
    const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % (n ? n : 1)); };
    const int rounds = 1 + static_cast<int>(rng() % 8);
    for (int r = 0; r < rounds; ++r) {
        const qsizetype pos = static_cast<qsizetype>(pick(static_cast<size_t>(data.size()) + 1));
        switch (rng() % 7) {
        case 0: // flip a bit
            if (!data.isEmpty())
                data[pos % data.size()] = static_cast<char>(data[pos % data.size()] ^ (1 << (rng() % 8)));
            break;
        case 1: // random byte
            data.insert(pos, static_cast<char>(rng() & 0xFF));
            break;
        case 2: // remove a run
            data.remove(pos, static_cast<qsizetype>(1 + pick(16)));
            break;
        case 3: // duplicate a run
            if (!data.isEmpty()) {
                const qsizetype from = static_cast<qsizetype>(pick(static_cast<size_t>(data.size())));
                data.insert(pos, data.mid(from, static_cast<qsizetype>(1 + pick(64))));
            }
            break;
        default: // insert a token of the formats
            data.insert(pos, tokens[pick(tokens.size())]);
            break;
        }
    }
    if (data.size() > 1 << 16)
        data.truncate(1 << 16);
    return data;
}

void checkEntries(const std::vector<PlaylistItem>& items)
{
    for (const PlaylistItem& item : items) {
        ASSERT_FALSE(item.path.isEmpty());
        ASSERT_FALSE(item.selected);
        ASSERT_FALSE(item.active);
    }
}

// Mutated inputs through every format in the list, until `budget` has
// passed or `maxRuns` inputs were read; `runs` counts them.
void fuzzReaders(std::chrono::steady_clock::duration budget, uint64_t maxRuns, uint64_t& runs)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::mt19937_64 rng(0x6b6176696f); // fixed: a failure repeats

    const auto dir = makeTempDir("fuzz");
    const PlaylistFormats::List& formats = PlaylistFormats::all();
    ASSERT_GE(formats.size(), 3u);
    LogCapture quiet; // the readers log every malformed input

    std::vector<QByteArray> corpus = seeds;
    runs = 0;
    while (runs < maxRuns && Clock::now() - start < budget) {
        const QByteArray input = mutate(corpus[rng() % corpus.size()], rng);
        ++runs;
        // Files are read line by line as UTF-8 or else Windows-1252: that
        // never fails, and agrees with the strict decoder on valid UTF-8.
        const auto strict = PlaylistText::decodeUtf8(input);
        const PlaylistText::DecodedText decoded = PlaylistText::decodeText(input);
        ASSERT_EQ(strict.has_value(), decoded.windows1252Lines == 0) << input.toHex().toStdString();
        ASSERT_EQ(decoded.droppedLines, 0);
        if (strict) {
            ASSERT_EQ(decoded.text, *strict);
        }
        const std::optional<QString> text = decoded.text;
        {
            // Every format's reader, as the queue reads the format's files.
            size_t read = 0;
            for (const auto& format : formats) {
                const QString path = QStringLiteral("/music/list.") + format->fileExtensions().value(0);
                const std::vector<PlaylistItem> entries = format->parseText(*text, path);
                checkEntries(entries);
                read += entries.size();
            }
            // The readers' own promises and modes.
            const auto a = PlaylistM3U::parse(*text, QStringLiteral("/music/list.m3u"), false);
            const auto b = PlaylistM3U::parse(*text, QStringLiteral("http://h.example/d/list.m3u"), true);
            const auto c = PlaylistPLS::parse(*text, QStringLiteral("/music/list.pls"));
            std::vector<PlaylistItem> d;
            try {
                d = PlaylistCUE::parse(*text, QStringLiteral("/music/album.cue"));
                // The sheet's last track runs to the end of its file.
                if (!d.empty()) {
                    ASSERT_TRUE(d.back().beginOffset.has_value());
                    ASSERT_FALSE(d.back().duration.has_value());
                }
            } catch (const PlaylistCUE::CueParserError&) {
            }
            checkEntries(b);
            for (const auto& item : b) {
                ASSERT_TRUE(item.path.startsWith(u"http://", Qt::CaseInsensitive) ||
                            item.path.startsWith(u"https://", Qt::CaseInsensitive))
                    << item.path.toStdString() << " from " << input.toHex().toStdString();
            }
            // What was read can be written again without trouble.
            PlaylistM3U::parse(PlaylistM3U::render(a, QStringLiteral("/music"), false), "/music/x.m3u", false);
            PlaylistPLS::parse(PlaylistPLS::render(c, QStringLiteral("/music"), false), "/music/x.pls");
            HtmlPlaylist::page(d, QStringLiteral("/tmp/x.html"));
            // Inputs that still parse to something keep the corpus growing.
            if (read > 0 && corpus.size() < 512 && rng() % 16 == 0)
                corpus.push_back(input);
        }
        if (runs % 512 == 0) {
            // Now and then through the files, as the queue reads them.
            const auto file = dir / "f";
            std::ofstream(file, std::ios::binary | std::ios::trunc).write(input.constData(), input.size());
            const QString path = QString::fromStdString(file.string());
            for (const auto& format : formats) {
                const std::vector<PlaylistItem> entries = format->read(path);
                checkEntries(entries);
                // What a format that writes has read, it writes and reads again.
                if (format->canSave() && !entries.empty()) {
                    const QString copy = path + QStringLiteral(".") + format->fileExtensions().value(0);
                    format->save(entries, copy, false);
                    checkEntries(format->read(copy));
                }
            }
        }
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "input: " << input.toHex().toStdString();
            return;
        }
    }
}

TEST(PlaylistReadersFuzz, RandomMutationsNeverBreakTheReaders)
{
    const char* env = std::getenv("KAVIO_FUZZ_SECONDS");
    uint64_t runs = 0;
    fuzzReaders(std::chrono::seconds(env ? std::atoi(env) : 3), UINT64_MAX, runs);
    RecordProperty("runs", std::to_string(runs));
    EXPECT_GT(runs, 100u);
}

// A format of the tests' own that counts what it is given to read.
class CountedFormat final : public ThrowAwayPlaylistFormat {
public:
    std::vector<PlaylistItem> read(const QString& path) const override
    {
        ++(path.endsWith(u'.' + extension) ? copies : files);
        return ThrowAwayPlaylistFormat::read(path);
    }
    std::vector<PlaylistItem> parseText(QStringView text, const QString& path) const override
    {
        ++texts;
        return ThrowAwayPlaylistFormat::parseText(text, path);
    }
    mutable uint64_t files = 0; // the run's input files
    mutable uint64_t copies = 0; // what it wrote of them, read back
    mutable uint64_t texts = 0; // every text, of a file or not
};

TEST(PlaylistReadersFuzz, AFormatAddedToTheListIsFuzzedWithTheOthers)
{
    // A new format needs no line here: the run reads the list.
    const auto format = std::make_shared<CountedFormat>();
    const auto added = PlaylistFormats::add(format);
    uint64_t runs = 0;
    fuzzReaders(std::chrono::minutes(5), 1024, runs);
    ASSERT_EQ(runs, 1024u);
    // Each input as text, every 512th as a file too (a file's text goes
    // through parseText as well), and what was written of it read back.
    EXPECT_EQ(format->files, 2u);
    EXPECT_EQ(format->texts, runs + format->files + format->copies);
}

} // namespace
} // namespace kavio::test
