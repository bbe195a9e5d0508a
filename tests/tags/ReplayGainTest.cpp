// SPDX-License-Identifier: GPL-3.0-or-later
// ReplayGain tags of real files: written by ffmpeg's own muxers where they
// write them (ID3v2 TXXX frames, Vorbis comments, APE items), by TagLib
// where ffmpeg can't (MP4 freeform atoms, an APE tag beside an MP3's ID3v2).
#include "TagTestSupport.h"

#include "support/TestEnvironment.h"
#include "tags/TagLibWrapper.h"

#include <gtest/gtest.h>

#include <taglib/apetag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>

#include <cmath>

namespace kavio {
namespace {

using test::AudioFixtures;

const std::map<std::string, std::string> kGainTags = {{"REPLAYGAIN_TRACK_GAIN", "-6.48 dB"},
                                                      {"REPLAYGAIN_TRACK_PEAK", "0.988525"},
                                                      {"REPLAYGAIN_ALBUM_GAIN", "+1.25 dB"},
                                                      {"REPLAYGAIN_ALBUM_PEAK", "1.042000"}};

void expectGain(const ReplayGain& got, std::optional<double> track, std::optional<double> trackPeak,
                std::optional<double> album, std::optional<double> albumPeak)
{
    const auto near = [](std::optional<double> a, std::optional<double> b, const char* what) {
        ASSERT_EQ(a.has_value(), b.has_value()) << what;
        if (a) {
            EXPECT_NEAR(*a, *b, 1e-6) << what;
        }
    };
    near(got.trackGain, track, "track gain");
    near(got.trackPeak, trackPeak, "track peak");
    near(got.albumGain, album, "album gain");
    near(got.albumPeak, albumPeak, "album peak");
}

TEST(ReplayGainTags, EveryTagKindOfEveryFormat)
{
    const auto dir = test::makeTempDir("replaygain");
    TagLibWrapper wrapper;
    struct Case {
        const char* what;
        std::filesystem::path file;
    };
    const Case written[] = {
        {"MP3, ID3v2 TXXX", AudioFixtures::taggedTone("mp3", kGainTags)},
        {"FLAC, Vorbis comments", AudioFixtures::taggedTone("flac", kGainTags)},
        {"Ogg Vorbis", AudioFixtures::taggedTone("ogg", kGainTags)},
        {"WavPack, APE", AudioFixtures::taggedTone("wv", kGainTags)},
        {"AIFF, ID3v2", AudioFixtures::taggedTone("aiff", kGainTags)},
    };
    for (const Case& c : written) {
        SCOPED_TRACE(c.what);
        expectGain(wrapper.getReplayGain(test::qpath(c.file)), -6.48, 0.988525, 1.25, 1.042);
    }

    // MP4 freeform atoms, as foobar2000 and iTunes-style taggers write them.
    const auto m4a = AudioFixtures::copy("tagged.m4a", dir, "gain.m4a");
    {
        TagLib::MP4::File file(m4a.c_str());
        ASSERT_TRUE(file.isValid());
        file.tag()->setItem("----:com.apple.iTunes:replaygain_track_gain", TagLib::StringList("-3.10 dB"));
        file.tag()->setItem("----:com.apple.iTunes:replaygain_track_peak", TagLib::StringList("0.5"));
        ASSERT_TRUE(file.save());
    }
    expectGain(wrapper.getReplayGain(test::qpath(m4a)), -3.10, 0.5, std::nullopt, std::nullopt);

    // An APE tag beside an MP3's ID3v2 tag (whose TXXX frame has the track gain) fills in what it lacks.
    const auto mp3 = AudioFixtures::copy("tagged-v24.mp3", dir, "ape.mp3");
    {
        TagLib::MPEG::File file(mp3.c_str());
        file.APETag(true)->addValue("REPLAYGAIN_ALBUM_GAIN", "-9.00 dB");
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2 | TagLib::MPEG::File::APE, TagLib::File::StripNone));
    }
    expectGain(wrapper.getReplayGain(test::qpath(mp3)), -6.5, std::nullopt, -9.0, std::nullopt);

    // Untagged, not audio, missing: empty.
    EXPECT_TRUE(wrapper.getReplayGain(test::qpath(AudioFixtures::tone("flac", 0.2))).empty());
    EXPECT_TRUE(wrapper.getReplayGain(test::qpath(dir / "missing.flac")).empty());
}

TEST(ReplayGainTags, OpusR128GainsAreConvertedToTheReplayGainReference)
{
    // Q7.8 dB to -23 LUFS: -1280 is -5 dB there, 0 dB to -18 LUFS; they win
    // over REPLAYGAIN_* texts in an Opus file.
    const auto opus = AudioFixtures::taggedTone(
        "opus", {{"R128_TRACK_GAIN", "-1280"}, {"R128_ALBUM_GAIN", "512"}, {"REPLAYGAIN_TRACK_GAIN", "-1.00 dB"}});
    TagLibWrapper wrapper;
    expectGain(wrapper.getReplayGain(test::qpath(opus)), 0.0, std::nullopt, 7.0, std::nullopt);
    // R128 keys mean nothing outside Opus.
    const auto ogg = AudioFixtures::taggedTone("ogg", {{"R128_TRACK_GAIN", "-1280"}});
    EXPECT_TRUE(wrapper.getReplayGain(test::qpath(ogg)).empty());
}

TEST(ReplayGainTags, TextsAsTaggersWriteThem)
{
    struct Case {
        const char* text;
        std::optional<double> gain;
    };
    const Case gains[] = {{"-6.48 dB", -6.48},
                          {"+1.5", 1.5},
                          {" 3,25 dB", 3.25},
                          {"-0.00 dB", 0.0},
                          {"dB", std::nullopt},
                          {"", std::nullopt},
                          {"nan", std::nullopt},
                          {"-1e9", std::nullopt},
                          {"65 dB", std::nullopt},
                          // Beyond what scanners write: a damaged tag.
                          {"+24.00 dB", 24.0},
                          {"-24 dB", -24.0},
                          {"+63.90 dB", std::nullopt},
                          {"-24.01 dB", std::nullopt}};
    for (const Case& c : gains) {
        SCOPED_TRACE(c.text);
        const auto v = ReplayGain::parseGain(c.text);
        ASSERT_EQ(v.has_value(), c.gain.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.gain);
        }
    }
    EXPECT_EQ(ReplayGain::parsePeak("0.988525"), 0.988525);
    EXPECT_EQ(ReplayGain::parsePeak("-0.1"), std::nullopt);
    EXPECT_EQ(ReplayGain::parseR128("-1280"), 0.0);
    EXPECT_EQ(ReplayGain::parseR128("+256"), 6.0);
    EXPECT_EQ(ReplayGain::parseR128("40000"), std::nullopt);
    EXPECT_EQ(ReplayGain::parseR128("4864"), 24.0);
    EXPECT_EQ(ReplayGain::parseR128("4865"), std::nullopt) << "beyond +24 dB";
    EXPECT_EQ(ReplayGain::parseR128("-7424"), -24.0);
    EXPECT_EQ(ReplayGain::parseR128("-7425"), std::nullopt) << "beyond -24 dB";
    EXPECT_EQ(ReplayGain::parseR128("-5.5 dB"), std::nullopt) << "an R128 gain is an integer";
}

} // namespace
} // namespace kavio
