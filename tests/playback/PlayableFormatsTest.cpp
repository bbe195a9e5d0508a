// SPDX-License-Identifier: GPL-3.0-or-later
// Every format the player offers, from a file made at test time: ffmpeg's
// encoders and muxers where they exist, our own writers for DSD and tracker
// modules. Each row decodes its file to the end and reads its title as the
// play queue does.
#include "fixtures/audio/AudioFixtures.h"
#include "fixtures/audio/ModuleWriter.h"
#include "support/TestEnvironment.h"

#include "platform/audio/decode/Decoders.h"
#include "platform/audio/decode/FileInput.h"
#include "platform/audio/KavioAudio.h"
#include "platform/audio/decode/PlayableExtensions.h"
#include "tags/TagLibWrapper.h"

#include <gtest/gtest.h>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>

namespace kavio {
namespace {

using test::AudioFixtures;

struct Row {
    const char* ext;
    std::vector<std::string> ffmpegArgs; // codec and muxer; unused for modules and DSD
    bool titled; // the container holds a title tag the tag reader knows
    bool taggedByTagLib = false; // ffmpeg writes no tag into it: an ID3v2 tag is added as a tagger would
};

// Formats no encoder on a Debian 12 machine writes (FFmpeg has no encoder
// for them, and no Debian package brings one), and tracker module types
// without a writer of ours yet.
const std::set<std::string> kNotGenerated = {"mp1", "ape",  "mpc", "tak", "shn",  "amr",  "mptm", "stm", "med", "okt",
                                             "far", "ult",  "amf", "ams", "dbm",  "digi", "dmf",  "dsm", "dtm", "gdm",
                                             "ice", "imf",  "j2b", "m15", "mdl",  "mo3",  "mms",  "mt2", "nst", "plm",
                                             "psm", "pt36", "ptm", "sfx", "sfx2", "st26", "stk",  "stp", "umx", "wow"};

const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"mp3", {}, true},
        {"mp2", {"-c:a", "mp2"}, true, true},
        {"aac", {"-c:a", "aac", "-f", "adts", "-write_id3v2", "1"}, true},
        {"adts", {"-c:a", "aac", "-f", "adts", "-write_id3v2", "1"}, true},
        {"m4a", {}, true},
        {"m4b", {"-c:a", "aac", "-f", "ipod"}, true},
        {"alac", {"-c:a", "alac", "-f", "ipod"}, true},
        {"flac", {}, true},
        {"ogg", {}, true},
        {"oga", {"-c:a", "flac", "-f", "ogg"}, true},
        {"opus", {}, true},
        {"spx", {}, true},
        {"wav", {"-c:a", "pcm_s16le"}, true},
        {"w64", {"-c:a", "pcm_s16le"}, false},
        {"aif", {"-c:a", "pcm_s16be", "-f", "aiff", "-write_id3v2", "1"}, true},
        {"aiff", {}, true},
        {"aifc", {"-c:a", "pcm_s16be", "-f", "aiff", "-write_id3v2", "1"}, true},
        {"caf", {"-c:a", "pcm_s16le"}, false},
        {"au", {"-c:a", "pcm_s16be"}, false},
        {"snd", {"-c:a", "pcm_s16be", "-f", "au"}, false},
        {"wv", {}, true},
        {"tta", {}, true},
        {"ac3", {"-c:a", "ac3"}, false},
        {"eac3", {"-c:a", "eac3"}, false},
        {"dts", {"-c:a", "dca", "-strict", "-2", "-ar", "48000"}, false},
        {"wma", {}, true},
        {"mka", {"-c:a", "flac"}, false},
        {"dsf", {}, true},
        {"dff", {}, true},
        {"mod", {}, true},
        {"s3m", {}, true},
        {"xm", {}, true},
        {"it", {}, true},
        {"mtm", {}, true},
        {"669", {}, true},
    };
    return table;
}

std::filesystem::path makeFile(const Row& row, const std::filesystem::path& dir, const std::string& title)
{
    const std::string ext = row.ext;
    const auto modules = test::ModuleWriter::extensions();
    if (std::find(modules.begin(), modules.end(), ext) != modules.end()) {
        const auto bytes = test::ModuleWriter::ofExtension(ext, title);
        const auto path = dir / ("module." + ext);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    if (ext == "dsf" || ext == "dff")
        return AudioFixtures::path("tagged-dsd64." + ext);
    const auto made = AudioFixtures::taggedTone(ext, {{"title", title}}, row.ffmpegArgs);
    if (!row.taggedByTagLib)
        return made;
    const auto path = dir / ("tagged." + ext);
    std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
    TagLib::MPEG::File file(path.c_str());
    file.ID3v2Tag(true)->setTitle(TagLib::String(title, TagLib::String::UTF8));
    if (!file.save(TagLib::MPEG::File::ID3v2))
        throw std::runtime_error("can't tag " + path.string());
    return path;
}

int64_t decodedFrames(const std::filesystem::path& path, uint32_t& rate)
{
    int error = KA_OK;
    auto input = audio::FileInput::open(path.string(), 0, 0, error);
    if (!input)
        return -1;
    audio::DecodeOptions options;
    auto source = audio::openDecoder(std::move(input), options, error);
    if (!source)
        return -1;
    rate = source->format().rate;
    std::vector<float> buf(4096 * source->format().channels);
    int64_t frames = 0;
    for (int64_t n; (n = source->read(buf.data(), 4096)) > 0;)
        frames += n;
    return frames;
}

TEST(PlayableFormats, EveryFormatOfferedPlaysFromAGeneratedFileAndShowsItsTitle)
{
    const auto dir = test::makeTempDir("formats");
    std::set<std::string> covered;
    TagLibWrapper tags;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.ext);
        covered.insert(row.ext);
        const std::string title = std::string("Title of ") + row.ext;
        const auto path = makeFile(row, dir, title);
        uint32_t rate = 0;
        const int64_t frames = decodedFrames(path, rate);
        ASSERT_GT(rate, 0u) << "not opened";
        EXPECT_GT(static_cast<double>(frames) / rate, 0.8) << frames << " frames at " << rate;
        EXPECT_LT(static_cast<double>(frames) / rate, 2.0) << frames << " frames at " << rate;
        const std::optional<TagLibItem> item = tags.getTitleInfo(QString::fromStdString(path.string()));
        const std::optional<QString> shown = item ? item->title : std::nullopt;
        const TagLibItem shortItem = tags.getShortItemInfo(QString::fromStdString(path.string()));
        if (!row.titled) {
            EXPECT_FALSE(shown.has_value()) << shown->toStdString();
            continue;
        }
        const QString expected = std::string(row.ext) == "dsf" || std::string(row.ext) == "dff"
                                     ? QStringLiteral("DSD Tïtle")
                                     : QString::fromStdString(title);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(shortItem.title, expected);
    }
    // Every extension offered has its row, or is named as one no encoder writes.
    for (const audio::PlayableFormat& f : audio::playableFormats()) {
        EXPECT_TRUE(covered.count(f.ext) || kNotGenerated.count(f.ext)) << f.ext << " has no row";
        EXPECT_FALSE(covered.count(f.ext) && kNotGenerated.count(f.ext)) << f.ext;
    }
}

} // namespace
} // namespace kavio
