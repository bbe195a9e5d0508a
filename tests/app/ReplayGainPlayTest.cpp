// SPDX-License-Identifier: GPL-3.0-or-later
// A file plays at its ReplayGain level from the first sample: the host and
// the real engine on the capture output, the level measured from what was
// captured against the same file played with ReplayGain off.
#include "CaptureHostTest.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace kavio::test {
namespace {

using Tags = std::vector<std::pair<std::string, std::string>>;

// Sample `i` of a capture, full scale 1 (integers and floats).
double sampleAt(const WavFile& wav, size_t i)
{
    return wav.isFloat ? wav.floats[i] : std::ldexp(static_cast<double>(wav.ints[i]), 1 - wav.validBits);
}

// The root mean square of frames [from, to) of a capture.
double rms(const WavFile& wav, int64_t from, int64_t to)
{
    double sum = 0;
    const auto c = static_cast<size_t>(wav.channels);
    for (auto i = static_cast<size_t>(from) * c; i < static_cast<size_t>(to) * c; ++i)
        sum += sampleAt(wav, i) * sampleAt(wav, i);
    return std::sqrt(sum / static_cast<double>(static_cast<size_t>(to - from) * c));
}

// The largest sample's size, full scale 1.
double peak(const WavFile& wav)
{
    double most = 0;
    const size_t n = wav.isFloat ? wav.floats.size() : wav.ints.size();
    for (size_t i = 0; i < n; ++i)
        most = std::max(most, std::fabs(sampleAt(wav, i)));
    return most;
}

struct LevelCase {
    std::string name;
    std::string format;
    Tags tags;
    ReplayGainModeConfig mode = ReplayGainModeConfig::off;
    double preamp = 0;
    double untaggedPreamp = 0;
    bool preventClipping = true;
    double expectedDb = 0;
};

class ReplayGainPlayTest : public CaptureHostTest {
protected:
    // Plays `file` alone with `replayGain` and returns the capture.
    WavFile played(const QString& file, const ReplayGainConfig& replayGain, const std::string& name)
    {
        finish();
        config.sound.replayGain = replayGain;
        start(name);
        fill({file});
        playThrough(1);
        return capture();
    }
};

TEST_F(ReplayGainPlayTest, EachModeAndPreampPlaysAtItsLevel)
{
    // The signal's peaks are 0.5 (left) and 0.35 (right) of full scale.
    const std::string tg = "REPLAYGAIN_TRACK_GAIN";
    const std::string tp = "REPLAYGAIN_TRACK_PEAK";
    const std::string ag = "REPLAYGAIN_ALBUM_GAIN";
    const std::string ap = "REPLAYGAIN_ALBUM_PEAK";
    using M = ReplayGainModeConfig;
    const std::vector<LevelCase> cases{
        {"untagged, off", "flac", {}, M::off, 0, 0, true, 0.0},
        {"track tag, off", "flac", {{tg, "-12.00 dB"}}, M::off, 6, -6, true, 0.0},
        {"track tag, track", "flac", {{tg, "-12.00 dB"}}, M::track, 0, 0, true, -12.0},
        {"both tags, track", "flac", {{tg, "-12.00 dB"}, {ag, "-3.00 dB"}}, M::track, 0, 0, true, -12.0},
        {"both tags, album", "flac", {{tg, "-12.00 dB"}, {ag, "-3.00 dB"}}, M::album, 0, 0, true, -3.0},
        {"track tag, album: the track's", "flac", {{tg, "-12.00 dB"}}, M::album, 0, 0, true, -12.0},
        {"track tag, preamp", "flac", {{tg, "-12.00 dB"}}, M::track, 2.5, -6, true, -9.5},
        {"untagged, untagged preamp", "flac", {}, M::track, 2.5, -6, true, -6.0},
        {"untagged, album, untagged preamp", "flac", {{tp, "0.5"}}, M::album, 2.5, 3, true, 3.0},
        {"a gain above unity", "flac", {{tg, "+4.00 dB"}, {tp, "0.5"}}, M::track, 0, 0, true, 4.0},
        // Without a peak tag nothing tells how far the samples may rise.
        {"no peak: no rise", "flac", {{tg, "+4.00 dB"}}, M::track, 0, 0, true, 0.0},
        {"no peak, prevention off: the rise", "flac", {{tg, "+4.00 dB"}}, M::track, 0, 0, false, 4.0},
        {"no peak: a cut", "flac", {{tg, "-4.00 dB"}}, M::track, 0, 0, true, -4.0},
        // Gains no scanner writes are damaged tags: the untagged level.
        {"a damaged gain plays untagged", "flac", {{tg, "+63.90 dB"}}, M::track, 0, -3, true, -3.0},
        {"a damaged gain, prevention off", "flac", {{tg, "+63.90 dB"}}, M::track, 0, -3, false, -3.0},
        {"a damaged album gain: the track's", "flac", {{tg, "-5 dB"}, {ag, "-40 dB"}}, M::album, 0, 0, true, -5.0},
        {"ID3v2 TXXX", "mp3", {{tg, "-6.50 dB"}}, M::track, 0, 0, true, -6.5},
        {"Opus R128", "opus", {{"R128_TRACK_GAIN", "-1024"}}, M::track, 0, 0, false, 1.0},
        // Clipping prevention: the peak tag caps the factor at 1 / peak.
        {"track peak caps",
         "flac",
         {{tg, "+10.00 dB"}, {tp, "0.800000"}},
         M::track,
         0,
         0,
         true,
         20 * std::log10(1 / 0.8)},
        {"prevention off: the peak is not asked",
         "flac",
         {{tg, "+3.00 dB"}, {tp, "0.800000"}},
         M::track,
         0,
         0,
         false,
         3.0},
        {"album peak caps the album gain",
         "flac",
         {{tg, "-20 dB"}, {tp, "0.9"}, {ag, "+10 dB"}, {ap, "0.625"}},
         M::album,
         0,
         0,
         true,
         20 * std::log10(1 / 0.625)},
        {"a low gain is not raised by the peak", "flac", {{tg, "-12.00 dB"}, {tp, "0.5"}}, M::track, 0, 0, true, -12.0},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        const LevelCase& c = cases[n];
        SCOPED_TRACE(c.name);
        AudioFixtures::SignalShape shape = AudioFixtures::signalPart(c.format, 44100, 0, -1, 2.0);
        shape.tags = c.tags;
        const QString file = q(AudioFixtures::signal(shape));
        const WavFile off = played(file, ReplayGainConfig{}, "off" + std::to_string(n));
        ReplayGainConfig replayGain;
        replayGain.mode = c.mode;
        replayGain.preamp = c.preamp;
        replayGain.untaggedPreamp = c.untaggedPreamp;
        replayGain.preventClipping = c.preventClipping;
        const WavFile got = played(file, replayGain, "case" + std::to_string(n));
        ASSERT_TRUE(off.ok) << off.error;
        ASSERT_TRUE(got.ok) << got.error;
        ASSERT_EQ(got.rate, off.rate);
        ASSERT_EQ(got.isFloat, off.isFloat);
        // After the first stream's half-second rise, to the end.
        const auto from = static_cast<int64_t>(got.rate * 6 / 10);
        const int64_t to = std::min(got.frames(), off.frames());
        ASSERT_GT(to, from + static_cast<int64_t>(got.rate));
        const double db = 20 * std::log10(rms(got, from, to) / rms(off, from, to));
        EXPECT_NEAR(db, c.expectedDb, 0.1);
        // Nothing clips: the peak stays where the level puts it.
        EXPECT_LT(peak(got), 0.999);
        EXPECT_NEAR(peak(got), 0.5 * std::pow(10, c.expectedDb / 20), c.format == "flac" ? 0.002 : 0.05);
    }
}

TEST_F(ReplayGainPlayTest, ARaisedPeakStaysUnderFullScale)
{
    // A square wave of +-26215 (0.800018 of full scale, its peak tag to six
    // decimals, cut as scanners write it) raised by +6 dB: the peak caps the
    // rise, and neither +32767 nor -32768 is reached in a 16-bit capture.
    const QString file = q(AudioFixtures::lavfi("square-peak-0.800018.flac",
                                                "aevalsrc=exprs=0.800018310546875*sgn(sin(2*PI*100*t))|"
                                                "0.800018310546875*sgn(sin(2*PI*100*t)):s=44100:d=2",
                                                "-c:a flac -sample_fmt s16 -metadata REPLAYGAIN_TRACK_GAIN=+6.00 "
                                                "-metadata REPLAYGAIN_TRACK_PEAK=0.800018"));
    const WavFile off = played(file, ReplayGainConfig{}, "square-off");
    ASSERT_TRUE(off.ok) << off.error;
    ASSERT_EQ(off.validBits, 16);
    ASSERT_EQ(*std::max_element(off.ints.begin(), off.ints.end()), 26215) << "the tag is the true peak";
    ASSERT_EQ(*std::min_element(off.ints.begin(), off.ints.end()), -26215) << "the tag is the true peak";
    ReplayGainConfig replayGain;
    replayGain.mode = ReplayGainModeConfig::track;
    replayGain.preventClipping = true;
    const WavFile got = played(file, replayGain, "square-raised");
    ASSERT_TRUE(got.ok) << got.error;
    ASSERT_EQ(got.validBits, 16);
    ASSERT_GT(got.frames(), got.rate);
    const auto most = std::count(got.ints.begin(), got.ints.end(), 32767);
    const auto least = std::count(got.ints.begin(), got.ints.end(), -32768);
    EXPECT_EQ(most, 0) << "samples at +32767";
    EXPECT_EQ(least, 0) << "samples at -32768";
    // The rise is taken up to the ceiling, not stopped short of it.
    EXPECT_GE(*std::max_element(got.ints.begin(), got.ints.end()), 32760);
    EXPECT_LE(*std::min_element(got.ints.begin(), got.ints.end()), -32760);
}

TEST_F(ReplayGainPlayTest, AFollowingTrackHasItsLevelFromItsFirstSample)
{
    // Two parts of one signal, the second tagged 20 log10(0.5) dB: after a
    // join without a gap, its first frame already plays at half the level.
    constexpr int64_t cut = 44100;
    AudioFixtures::SignalShape second = AudioFixtures::signalPart("flac", 44100, cut, -1, 2.0);
    second.tags = {{"REPLAYGAIN_TRACK_GAIN", "-6.0206 dB"}};
    finish();
    config.sound.replayGain.mode = ReplayGainModeConfig::track;
    start("joined");
    fill({q(AudioFixtures::signal(AudioFixtures::signalPart("flac", 44100, 0, cut, 2.0))),
          q(AudioFixtures::signal(second))});
    playThrough(2);
    const WavFile got = capture();
    ASSERT_TRUE(got.ok) << got.error;
    const WavFile signal = wholeSignal(second);
    ASSERT_EQ(got.validBits, 16);
    ASSERT_GE(got.frames(), 88200);
    // The first part at its own level (untagged, preamp 0) after its rise;
    // the second halved from the frame of the cut on.
    expectFrames(got, 22050, signal, 22050, cut - 22050);
    int64_t far = 0;
    for (size_t i = cut * 2; i < 88200 * 2; ++i)
        far += std::abs(got.ints[i] - signal.ints[i] / 2.0) > 1.0 ? 1 : 0;
    EXPECT_EQ(far, 0) << "samples of the second part more than 1 off half the signal";
    EXPECT_NEAR(got.ints[cut * 2], signal.ints[cut * 2] / 2.0, 1.0) << "its first sample";
}

} // namespace
} // namespace kavio::test
