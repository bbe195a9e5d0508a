// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder table against ffmpeg-made files: which decoder takes which
// file, and the built-in MP3 decoder beside FFmpeg's decode of the same
// file (format, length, every sample, the position after a seek).

#include "AudioTestKit.h"

#include "platform/audio/Decoders.h"
#include "platform/audio/FfmpegModule.h"
#include "platform/audio/FileInput.h"
#include "platform/audio/FlacSource.h"
#include "platform/audio/KavioAudio.h"
#include "platform/audio/Mpg123Source.h"
#include "platform/audio/PlayableExtensions.h"
#include "platform/audio/ffmpeg/AvDemuxer.h"
#include "platform/audio/ffmpeg/FfmpegSource.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

using namespace kavio;
using namespace kavio::audio;
using kavio::test::AudioFixtures;
using kavio::test::writeFile;

namespace {

std::unique_ptr<ByteInput> fileInput(const std::filesystem::path& path)
{
    int error = KA_OK;
    auto in = FileInput::open(path.string(), 0, 0, error);
    EXPECT_TRUE(in) << path << " " << error;
    return in;
}

std::vector<float> readAll(SampleSource& s, int64_t block = 1000)
{
    std::vector<float> out;
    std::vector<float> buf(static_cast<size_t>(block) * s.format().channels);
    for (;;) {
        const int64_t n = s.read(buf.data(), block);
        if (n <= 0)
            break;
        out.insert(out.end(), buf.begin(), buf.begin() + n * s.format().channels);
    }
    return out;
}

std::unique_ptr<SampleSource> ffmpegDecode(const std::filesystem::path& path)
{
    int error = KA_OK;
    auto s = FfmpegSource::open(fileInput(path), FfmpegSource::Options{}, error);
    EXPECT_TRUE(s) << path << " " << error;
    return s;
}

float maxDifference(const std::vector<float>& a, size_t aFrom, const std::vector<float>& b, size_t bFrom, size_t n)
{
    float worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(a[aFrom + i] - b[bFrom + i]));
    return worst;
}

// A file of the table below, made by ffmpeg, and the built-in decoder it goes to.
struct NativeCase {
    const char* name;
    const char* lavfi;
    const char* codec;
    bool gaplessHeader; // MP3 with the encoder's header: the length stated is exact
};

// MP3: stereo and mono, MPEG-1, -2 and -2.5 rates, CBR and VBR, with and
// without the encoder's gapless header, behind an ID3v2 tag.
const NativeCase kMp3Cases[] = {
    {"cbr44.mp3", "sine=frequency=440:duration=3.1:sample_rate=44100", "-ac 2 -c:a libmp3lame -b:a 192k", true},
    {"vbr48mono.mp3", "sine=frequency=1000:duration=2.3:sample_rate=48000", "-ac 1 -c:a libmp3lame -q:a 4", true},
    {"mpeg2.mp3", "sine=frequency=300:duration=1.7:sample_rate=22050", "-ac 2 -c:a libmp3lame -b:a 64k", true},
    {"mpeg25.mp3", "sine=frequency=200:duration=1.2:sample_rate=8000", "-ac 1 -c:a libmp3lame -b:a 16k", true},
    {"noxing.mp3", "sine=frequency=440:duration=2:sample_rate=44100", "-ac 2 -c:a libmp3lame -b:a 128k -write_xing 0",
     false},
    {"tagged.mp3", "sine=frequency=440:duration=2:sample_rate=44100",
     "-ac 2 -c:a libmp3lame -b:a 128k -metadata title=Tagged -metadata artist=Someone -id3v2_version 4", true},
};

// FLAC: 16 and 24 bits, mono to 6 channels, small and large blocks, a
// picture block before the audio.
const NativeCase kFlacCases[] = {
    {"s16.flac", "sine=frequency=440:duration=2.2:sample_rate=44100", "-ac 2 -c:a flac -sample_fmt s16", true},
    {"s24.flac", "aevalsrc=exprs=0.7*sin(2*PI*997*t)|0.3*sin(2*PI*3*t):s=96000:d=1.3",
     "-c:a flac -sample_fmt s32 -bits_per_raw_sample 24", true},
    {"mono8k.flac", "sine=frequency=300:duration=1.1:sample_rate=8000", "-ac 1 -c:a flac -frame_size 256", true},
    {"six.flac", "sine=frequency=500:duration=0.9:sample_rate=48000", "-ac 6 -c:a flac -compression_level 12", true},
    {"picture.flac", "sine=frequency=440:duration=1:sample_rate=44100",
     "-f lavfi -i color=c=red:s=64x64:d=1 -map 0:a -map 1:v -frames:v 1 -c:v png -disposition:v attached_pic "
     "-ac 2 -c:a flac -metadata title=Pictured",
     true},
};

using NativeOpen = std::function<std::unique_ptr<SampleSource>(std::unique_ptr<ByteInput>&, int&)>;

std::unique_ptr<SampleSource> openMpg123(std::unique_ptr<ByteInput>& in, int& error)
{
    return Mpg123Source::open(in, error);
}

std::unique_ptr<SampleSource> openFlac(std::unique_ptr<ByteInput>& in, int& error)
{
    return FlacSource::open(in, error);
}

// The native decoder beside FFmpeg's decode of each file: the same shape,
// the same number of frames, the samples within `tolerance` (0: equal).
void expectSameAsFfmpeg(const NativeCase* cases, size_t count, const NativeOpen& open, float tolerance)
{
    for (const NativeCase& c : std::span(cases, count)) {
        const auto path = AudioFixtures::lavfi(c.name, c.lavfi, c.codec);
        auto in = fileInput(path);
        int error = KA_OK;
        auto mine = open(in, error);
        ASSERT_TRUE(mine) << c.name << " " << error;
        auto theirs = ffmpegDecode(path);
        ASSERT_TRUE(theirs);
        const SourceFormat& a = mine->format();
        const SourceFormat& b = theirs->format();
        EXPECT_EQ(a.rate, b.rate) << c.name;
        EXPECT_EQ(a.channels, b.channels) << c.name;
        EXPECT_EQ(a.ctype, b.ctype) << c.name;
        EXPECT_EQ(a.bits, b.bits) << c.name;
        EXPECT_TRUE(a.seekable) << c.name;
        EXPECT_NEAR(a.bitrate, b.bitrate, b.bitrate * 0.02) << c.name;
        const auto x = readAll(*mine, 777);
        const auto y = readAll(*theirs);
        ASSERT_EQ(x.size(), y.size()) << c.name;
        // The length stated up front: what plays, exactly, when the file
        // says (FFmpeg states an MP3's padded length); an estimate from the
        // size otherwise.
        const int64_t decoded = static_cast<int64_t>(x.size() / a.channels);
        if (c.gaplessHeader)
            EXPECT_EQ(a.frames, decoded) << c.name;
        else
            EXPECT_NEAR(static_cast<double>(a.frames), static_cast<double>(decoded), a.rate * 0.03) << c.name;
        if (tolerance == 0)
            EXPECT_TRUE(x == y) << c.name << ": samples differ";
        else
            EXPECT_LT(maxDifference(x, 0, y, 0, x.size()), tolerance) << c.name;
        EXPECT_TRUE(mine->finished()) << c.name;
    }
}

// After each seek the next frames are those of a plain decode from the start.
void expectExactSeeks(const NativeCase* cases, size_t count, const NativeOpen& open)
{
    for (const NativeCase& c : std::span(cases, count)) {
        const auto path = AudioFixtures::lavfi(c.name, c.lavfi, c.codec);
        auto in = fileInput(path);
        int error = KA_OK;
        auto whole = open(in, error);
        ASSERT_TRUE(whole) << c.name;
        const auto all = readAll(*whole);
        const uint32_t ch = whole->format().channels;
        const int64_t total = static_cast<int64_t>(all.size() / ch);
        auto in2 = fileInput(path);
        auto s = open(in2, error);
        ASSERT_TRUE(s);
        // Forward, back, into the first frames, near the end, the same place twice, the start.
        for (int64_t target :
             {total / 2, int64_t{1}, int64_t{1151}, int64_t{4095}, total - 300, total / 3, total / 3, int64_t{0}}) {
            ASSERT_TRUE(s->seek(target)) << c.name << " " << target;
            std::vector<float> got(400 * ch);
            const int64_t n = s->read(got.data(), 400);
            ASSERT_EQ(n, std::min<int64_t>(400, total - target)) << c.name << " " << target;
            EXPECT_LT(maxDifference(got, 0, all, static_cast<size_t>(target) * ch, static_cast<size_t>(n) * ch), 1e-6f)
                << c.name << " " << target;
        }
        EXPECT_FALSE(s->seek(-1)) << c.name;
    }
}

// A file input that counts the reads reaching it.
class CountingInput final : public ByteInput {
public:
    explicit CountingInput(std::unique_ptr<ByteInput> in)
        : in_(std::move(in))
    {
    }
    int64_t read(uint8_t* buf, int64_t size) override
    {
        ++reads;
        return in_->read(buf, size);
    }
    bool seek(int64_t pos) override { return in_->seek(pos); }
    int64_t size() const override { return in_->size(); }
    int64_t position() const override { return in_->position(); }
    bool seekable() const override { return in_->seekable(); }
    int reads = 0;

private:
    std::unique_ptr<ByteInput> in_;
};

} // namespace

TEST(DecoderTable, NativeDecodersReadTheirFileInLargePieces)
{
    // Every read is a system call on the playing thread: a file goes in
    // pieces of 16 KiB or more (a few more for the probe and the headers),
    // not frame by frame. The same samples come out.
    struct Case {
        const NativeCase& file;
        NativeOpen open;
    };
    const Case cases[] = {{kMp3Cases[0], &openMpg123},
                          {kMp3Cases[1], &openMpg123},
                          {kMp3Cases[5], &openMpg123},
                          {kFlacCases[0], &openFlac},
                          {kFlacCases[3], &openFlac}};
    for (const Case& c : cases) {
        const auto path = AudioFixtures::lavfi(c.file.name, c.file.lavfi, c.file.codec);
        auto counting = std::make_unique<CountingInput>(fileInput(path));
        CountingInput* counter = counting.get();
        std::unique_ptr<ByteInput> in = std::move(counting);
        int error = KA_OK;
        auto s = c.open(in, error);
        ASSERT_TRUE(s) << c.file.name;
        const auto got = readAll(*s, 777);
        const int64_t size = std::filesystem::file_size(path);
        EXPECT_LE(counter->reads, size / 16384 + 8) << c.file.name << ": " << size << " bytes";
        auto plain = fileInput(path);
        auto reference = c.open(plain, error);
        ASSERT_TRUE(reference);
        EXPECT_TRUE(readAll(*reference, 1000) == got) << c.file.name;
        EXPECT_EQ(s->bytesConsumed(), static_cast<uint64_t>(size)) << c.file.name << ": the whole file was read";
    }
}

TEST(DecoderTable, ListsTheDecodersInTheOrderTheyAreTried)
{
    std::vector<std::string> names;
    for (const DecoderDescriptor* d : decoders()) {
        ASSERT_NE(d->probe, nullptr) << d->name;
        ASSERT_NE(d->open, nullptr) << d->name;
        names.emplace_back(d->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"dop", "mpg123", "flac", "ffmpeg"}));
}

TEST(DecoderTable, EachFileGoesToTheDecoderForIt)
{
    struct Case {
        const char* name;
        const char* lavfi;
        const char* codec;
        const char* decoder;
    };
    const Case cases[] = {
        {"table.mp3", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a libmp3lame", "mpg123"},
        {"table.flac", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a flac", "flac"},
        {"table.oga", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a flac -f ogg", "ffmpeg"},
        {"table.wav", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a pcm_s16le", "ffmpeg"},
        {"table.ogg", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a libvorbis", "ffmpeg"},
        {"table.m4a", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a aac", "ffmpeg"},
        // MP2 and MP3 inside WAV stay with FFmpeg: the built-in decoder takes bare layer III only.
        {"table.mp2", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a mp2", "ffmpeg"},
        {"mp3in.wav", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a libmp3lame", "ffmpeg"},
    };
    for (const Case& c : cases) {
        const auto path = AudioFixtures::lavfi(c.name, c.lavfi, c.codec);
        int error = KA_OK;
        const char* chosen = nullptr;
        auto source = openDecoder(fileInput(path), DecodeOptions{}, error, &chosen);
        ASSERT_TRUE(source) << c.name << " " << error;
        EXPECT_STREQ(chosen, c.decoder) << c.name;
        EXPECT_GT(readAll(*source).size(), 0u) << c.name;
    }
}

TEST(DecoderTable, Mpg123ProbeTakesOnlyLayerThreeFramesAndLeavesTheInputWhereItWas)
{
    const auto mp3 = AudioFixtures::lavfi("probe.mp3", "sine=frequency=440:duration=1:sample_rate=44100",
                                          "-c:a libmp3lame");
    std::vector<uint8_t> noise(8192);
    uint32_t x = 99;
    for (auto& b : noise) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    // Three sync words in a row that aren't layer III, and an ID3 tag claiming more than the file.
    std::vector<uint8_t> layer2 = {0xFF, 0xFD, 0x90, 0x00};
    layer2.resize(4096, 0);
    std::vector<uint8_t> hugeTag = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    hugeTag.resize(2048, 0);
    struct Case {
        std::filesystem::path path;
        bool mp3;
    };
    const Case cases[] = {
        {mp3, true},
        {writeFile("noise.bin", noise), false},
        {writeFile("layer2.bin", layer2), false},
        {writeFile("hugetag.bin", hugeTag), false},
        {AudioFixtures::lavfi("probe.wav", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a pcm_s16le"), false},
    };
    for (const Case& c : cases) {
        auto in = fileInput(c.path);
        ASSERT_TRUE(in->seek(0));
        EXPECT_EQ(Mpg123Source::probe(*in), c.mp3) << c.path;
        EXPECT_EQ(in->position(), 0) << c.path;
    }
    // Streams and DSD-over-PCM requests never go to it.
    DecodeOptions network;
    network.network = true;
    DecodeOptions dop;
    dop.dop = true;
    for (const DecodeOptions& o : {network, dop}) {
        auto in = fileInput(mp3);
        EXPECT_FALSE(decoders()[1]->probe(*in, o));
    }
}

TEST(DecoderTable, Mpg123DecodesWhatFfmpegDecodes)
{
    // Two decoders of the same MP3 agree to rounding, not to the bit.
    expectSameAsFfmpeg(kMp3Cases, std::size(kMp3Cases), &openMpg123, 1e-4f);
}

TEST(DecoderTable, FlacDecodesExactlyWhatFfmpegDecodes)
{
    expectSameAsFfmpeg(kFlacCases, std::size(kFlacCases), &openFlac, 0);
}

TEST(DecoderTable, NativeDecodersSeekToTheExactFrame)
{
    expectExactSeeks(kMp3Cases, std::size(kMp3Cases), &openMpg123);
    expectExactSeeks(kFlacCases, std::size(kFlacCases), &openFlac);
}

TEST(DecoderTable, FlacSeeksToItsEndAndNoFurther)
{
    const auto path = AudioFixtures::lavfi(kFlacCases[0].name, kFlacCases[0].lavfi, kFlacCases[0].codec);
    auto in = fileInput(path);
    int error = KA_OK;
    auto s = FlacSource::open(in, error);
    ASSERT_TRUE(s);
    const int64_t total = s->format().frames;
    ASSERT_TRUE(s->seek(total));
    std::vector<float> got(10 * s->format().channels);
    EXPECT_EQ(s->read(got.data(), 10), 0);
    EXPECT_TRUE(s->finished());
    EXPECT_FALSE(s->seek(total + 1));
}

TEST(DecoderTable, AFlacFileCutShortPlaysWhatItHas)
{
    const auto bytes = kavio::test::readFile(
        AudioFixtures::lavfi("whole.flac", "sine=frequency=440:duration=2:sample_rate=44100", "-c:a flac"));
    for (size_t keep : {bytes.size() / 2, size_t{200}, size_t{42}}) {
        const auto path = writeFile("cut-" + std::to_string(keep) + ".flac",
                                    std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep));
        int error = KA_OK;
        const char* chosen = nullptr;
        auto source = openDecoder(fileInput(path), DecodeOptions{}, error, &chosen);
        if (!source) {
            EXPECT_NE(error, KA_OK) << keep;
            continue;
        }
        const auto got = readAll(*source);
        EXPECT_LT(got.size() / source->format().channels, 88200u) << keep;
    }
}

TEST(DecoderTable, AFileTheFirstDecoderRefusesGoesToTheNext)
{
    // Three good layer III frames, then a WAV header's worth of junk: the
    // built-in decoder may take it or hand it on, never lose the input.
    const auto mp3 = kavio::test::readFile(AudioFixtures::lavfi(
        "short.mp3", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a libmp3lame -write_xing 0"));
    ASSERT_GT(mp3.size(), 2000u);
    std::vector<uint8_t> bytes(mp3.begin(), mp3.begin() + 1300);
    bytes.resize(6000, 0x55);
    const auto path = writeFile("frames-then-junk.mp3", bytes);
    int error = KA_OK;
    const char* chosen = nullptr;
    auto source = openDecoder(fileInput(path), DecodeOptions{}, error, &chosen);
    if (source) {
        EXPECT_TRUE(chosen != nullptr);
        readAll(*source);
    } else {
        EXPECT_NE(error, KA_OK);
    }
    // Nothing for anyone: a clear error, no source.
    std::vector<uint8_t> zeros(4096, 0);
    source = openDecoder(fileInput(writeFile("zeros.bin", zeros)), DecodeOptions{}, error, &chosen);
    EXPECT_FALSE(source);
    EXPECT_EQ(error, KA_ERROR_FILEFORM);
}

TEST(DecoderTable, PlayingMp3AndFlacDoesNotLoadTheFfmpegModule)
{
    // Own process (each test runs alone): nothing has loaded the module yet.
    ASSERT_FALSE(FfmpegModule::loaded());
    kavio::test::AudioSession session;
    const auto mp3 = AudioFixtures::lavfi("nomodule.mp3", "sine=frequency=440:duration=1:sample_rate=44100",
                                          "-c:a libmp3lame");
    KA_HSTREAM s = KA_StreamCreateFile(false, mp3.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    KA_CHANNELINFO info{};
    ASSERT_TRUE(KA_ChannelGetInfo(s, &info));
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_MP3);
    EXPECT_FALSE(KA_FileExtensions().empty());
    EXPECT_TRUE(KA_StreamFree(s));
    const auto flac = AudioFixtures::lavfi("nomodule.flac", "sine=frequency=440:duration=1:sample_rate=44100",
                                           "-c:a flac");
    s = KA_StreamCreateFile(false, flac.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    ASSERT_TRUE(KA_ChannelGetInfo(s, &info));
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_FLAC);
    EXPECT_TRUE(KA_StreamFree(s));
    EXPECT_FALSE(FfmpegModule::loaded());
    // An Ogg Vorbis file needs it: loaded from the private library folder.
    const auto ogg = AudioFixtures::lavfi("module.ogg", "sine=frequency=440:duration=1:sample_rate=44100",
                                          "-c:a libvorbis");
    s = KA_StreamCreateFile(false, ogg.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode() << " " << FfmpegModule::path();
    EXPECT_TRUE(FfmpegModule::loaded());
    EXPECT_TRUE(KA_StreamFree(s));
}

TEST(DecoderTable, EveryPlayableExtensionHasAnAllowedDemuxer)
{
    const std::string whitelist = std::string(",") + AvDemuxer::formatWhitelist() + ",";
    for (const PlayableFormat& f : playableFormats()) {
        EXPECT_NE(av_find_input_format(f.demuxer), nullptr) << f.ext;
        EXPECT_NE(whitelist.find(std::string(",") + f.demuxer + ","), std::string::npos) << f.ext;
    }
}
