// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder table against ffmpeg-made files: which decoder takes which
// file, and the built-in MP3 decoder beside FFmpeg's decode of the same
// file (format, length, every sample, the position after a seek).

#include "AudioTestKit.h"
#include "fixtures/audio/AudioFixtures.h"

#include "platform/audio/decode/Decoders.h"
#include "platform/audio/decode/FfmpegModule.h"
#include "platform/audio/decode/FileInput.h"
#include "platform/audio/decode/FlacSource.h"
#include "platform/audio/KavioAudio.h"
#include "platform/audio/decode/Mpg123Source.h"
#include "platform/audio/decode/OpusSource.h"
#include "platform/audio/decode/PlayableExtensions.h"
#include "platform/audio/decode/VorbisSource.h"
#include "platform/audio/decode/ffmpeg/AvDemuxer.h"
#include "platform/audio/decode/ffmpeg/FfmpegSource.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <opusfile.h>
#include <vorbis/vorbisfile.h>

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

// Opens a file for the decoders. A failure is recorded with EXPECT because ASSERT cannot be used
// in a function that returns a value; the caller then receives null and has to check what it
// builds from it.
std::unique_ptr<ByteInput> fileInput(const std::filesystem::path& path)
{
    int error = KA_OK;
    auto in = FileInput::open(path.string(), 0, 0, error);
    EXPECT_TRUE(in) << path << " " << error;
    return in;
}

// Decodes to the end in blocks of the given number of frames. An end and an error both stop the
// loop, so a caller that must tell them apart asks finished() afterwards. Passing different block
// sizes for two decoders places their read boundaries differently.
std::vector<float> readAll(SampleSource& s, int64_t block = 1000)
{
    std::vector<float> out;
    std::vector<float> buf(static_cast<size_t>(block) * s.format().channels);
    for (;;) {
        const int64_t n = s.read(buf.data(), block);
        if (n <= 0)
            break;
        // read() counts frames, so the number of samples to keep is that count times the channels.
        out.insert(out.end(), buf.begin(), buf.begin() + n * s.format().channels);
    }
    return out;
}

// The reference for the native decoders: the same file opened with FFmpeg directly, past the
// decoder table, which would pick the native decoder again.
std::unique_ptr<SampleSource> ffmpegDecode(const std::filesystem::path& path)
{
    int error = KA_OK;
    auto s = FfmpegSource::open(fileInput(path), FfmpegSource::Options{}, error);
    EXPECT_TRUE(s) << path << " " << error;
    return s;
}

// The largest absolute difference between two runs of n samples. The offsets count samples, not
// frames, and the caller makes sure that both runs lie inside their vectors.
float maxDifference(const std::vector<float>& a, size_t aFrom, const std::vector<float>& b, size_t bFrom, size_t n)
{
    float worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(a[aFrom + i] - b[bFrom + i]));
    return worst;
}

// A file of the table below, made by ffmpeg, and the built-in decoder it goes to.
struct NativeCase {
    // The file name's extension matters, since ffmpeg picks the container by it unless the codec
    // options name one.
    const char* name;
    const char* lavfi;
    // Output options for ffmpeg as one string, which may also hold further inputs, as the FLAC
    // case with a picture does.
    const char* codec;
    bool gaplessHeader; // MP3 with the encoder's header: the length stated is exact
    // Frames of the source: the decode is exactly this long, where FFmpeg's
    // own falls short (it drops the last block of some Ogg files); 0 to
    // compare the length with FFmpeg's.
    int64_t sourceFrames = 0;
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

// Ogg Vorbis: stereo and mono, several rates and qualities, six channels
// of six tones (their order is WAVE's, as FFmpeg gives it), tags.
const NativeCase kVorbisCases[] = {
    {"q5.ogg", "sine=frequency=440:duration=2.1:sample_rate=44100", "-ac 2 -c:a libvorbis -q:a 5", true, 92610},
    {"mono22.ogg", "sine=frequency=700:duration=1.3:sample_rate=22050", "-ac 1 -c:a libvorbis -q:a 2", true, 28665},
    {"six48.ogg",
     "aevalsrc=exprs=0.3*sin(2*PI*300*t)|0.3*sin(2*PI*500*t)|0.3*sin(2*PI*700*t)|0.1*sin(2*PI*60*t)|"
     "0.3*sin(2*PI*1100*t)|0.3*sin(2*PI*1300*t):c=5.1:s=48000:d=0.9",
     "-c:a libvorbis", true, 43200},
    {"tagged.ogg", "sine=frequency=440:duration=1.5:sample_rate=44100",
     "-ac 2 -c:a libvorbis -metadata title=Tagged -metadata artist=Someone", true, 66150},
};

// Ogg Opus: every rate the encoder takes comes out at 48 kHz; stereo,
// mono, six channels of six tones.
const NativeCase kOpusCases[] = {
    {"s48.opus", "sine=frequency=440:duration=2.2:sample_rate=48000", "-ac 2 -c:a libopus -b:a 128k", true, 105600},
    {"mono16.opus", "sine=frequency=300:duration=1.1:sample_rate=16000", "-ac 1 -c:a libopus -b:a 24k", true, 52800},
    {"six.opus",
     "aevalsrc=exprs=0.3*sin(2*PI*300*t)|0.3*sin(2*PI*500*t)|0.3*sin(2*PI*700*t)|0.1*sin(2*PI*60*t)|"
     "0.3*sin(2*PI*1100*t)|0.3*sin(2*PI*1300*t):c=5.1:s=48000:d=0.9",
     "-c:a libopus -b:a 256k", true, 43200},
};

using NativeOpen = std::function<std::unique_ptr<SampleSource>(std::unique_ptr<ByteInput>&, int&)>;

// This and the next three functions bring the decoders' open calls to the one signature of
// NativeOpen, so the helpers below can run with each of them.
std::unique_ptr<SampleSource> openMpg123(std::unique_ptr<ByteInput>& in, int& error)
{
    return Mpg123Source::open(in, error);
}

std::unique_ptr<SampleSource> openFlac(std::unique_ptr<ByteInput>& in, int& error)
{
    return FlacSource::open(in, error);
}

// Vorbis and Opus take decode options as well; the defaults ask for neither network handling nor
// DSD over PCM.
std::unique_ptr<SampleSource> openVorbis(std::unique_ptr<ByteInput>& in, int& error)
{
    return VorbisSource::open(in, DecodeOptions{}, error);
}

std::unique_ptr<SampleSource> openOpus(std::unique_ptr<ByteInput>& in, int& error)
{
    return OpusSource::open(in, DecodeOptions{}, error);
}

// The native decoder beside FFmpeg's decode of each file: the same shape,
// the same number of frames, the samples within `tolerance` (0: equal).
void expectSameAsFfmpeg(const NativeCase* cases, size_t count, const NativeOpen& open, float tolerance)
{
    for (const NativeCase& c : std::span(cases, count)) {
        // An ASSERT that fails in this helper returns from the helper, so the remaining files of
        // the table are not compared.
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
        // The two may count the container's own bytes differently, so the bit rates have to agree
        // within 2 percent only.
        EXPECT_NEAR(a.bitrate, b.bitrate, b.bitrate * 0.02) << c.name;
        // Blocks of 777 frames do not line up with the codecs' own frame sizes, so what a decoder
        // holds over between reads is tested as well.
        const auto x = readAll(*mine, 777);
        auto y = readAll(*theirs);
        // FFmpeg may stop short on these files, so the native decode is held to the source's own
        // length instead: 2.1 s at 44100 Hz is 92610 frames. FFmpeg may lack at most 2048 frames.
        // Its missing tail is filled with the native samples, which makes the sizes equal and
        // limits the comparison below to what both decoded.
        if (c.sourceFrames > 0) {
            ASSERT_EQ(static_cast<int64_t>(x.size() / a.channels), c.sourceFrames) << c.name;
            ASSERT_LE(y.size(), x.size()) << c.name;
            // The inner minimum keeps the unsigned subtraction from wrapping when the whole decode
            // is shorter than 2048 frames.
            ASSERT_GE(y.size(), x.size() - std::min<size_t>(x.size(), 2048 * a.channels)) << c.name;
            y.insert(y.end(), x.begin() + static_cast<std::ptrdiff_t>(y.size()), x.end());
        }
        ASSERT_EQ(x.size(), y.size()) << c.name;
        // The length stated up front: what plays, exactly, when the file
        // says (FFmpeg states an MP3's padded length); an estimate from the
        // size otherwise.
        const int64_t decoded = static_cast<int64_t>(x.size() / a.channels);
        // Without the header the length is allowed to be off by 3 percent of a second, 1323 frames
        // at 44100 Hz.
        if (c.gaplessHeader)
            EXPECT_EQ(a.frames, decoded) << c.name;
        else
            EXPECT_NEAR(static_cast<double>(a.frames), static_cast<double>(decoded), a.rate * 0.03) << c.name;
        if (tolerance == 0)
            EXPECT_TRUE(x == y) << c.name << ": samples differ";
        else
            EXPECT_LT(maxDifference(x, 0, y, 0, x.size()), tolerance) << c.name;
        // Shows that the loop in readAll stopped at the end of the file and not on an error.
        EXPECT_TRUE(mine->finished()) << c.name;
    }
}

// How the frames after a seek compare with a plain decode from the start:
// the same samples, or (a codec whose decoder restarts, like Opus) nearly
// the same, closest at the frame asked for and not at its neighbours.
enum class SeekMatch { Exact, Aligned };

// The root of the mean squared difference, with the sum in double so that many tiny squares are
// not lost. Unlike the largest difference it weighs the whole run, which makes it fit to compare
// neighbouring positions. For n of 0 it returns 0 instead of dividing.
double rmsDifference(const std::vector<float>& a, const std::vector<float>& b, size_t bFrom, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += (double(a[i]) - b[bFrom + i]) * (double(a[i]) - b[bFrom + i]);
    return n ? std::sqrt(sum / double(n)) : 0;
}

// After each seek the next frames are those of a plain decode from the start.
void expectExactSeeks(const NativeCase* cases, size_t count, const NativeOpen& open, SeekMatch match = SeekMatch::Exact)
{
    for (const NativeCase& c : std::span(cases, count)) {
        const auto path = AudioFixtures::lavfi(c.name, c.lavfi, c.codec);
        auto in = fileInput(path);
        int error = KA_OK;
        // One decoder reads the file from start to end and never seeks; its samples are the
        // reference for the second one, which does the seeking.
        auto whole = open(in, error);
        ASSERT_TRUE(whole) << c.name;
        const auto all = readAll(*whole);
        const uint32_t ch = whole->format().channels;
        const int64_t total = static_cast<int64_t>(all.size() / ch);
        auto in2 = fileInput(path);
        // The same decoder object serves all targets in turn, so state left over from one seek
        // would spoil the next.
        auto s = open(in2, error);
        ASSERT_TRUE(s);
        // Forward, back, into the first frames, near the end, the same place twice, the start.
        for (int64_t target :
             {total / 2, int64_t{1}, int64_t{1151}, int64_t{4095}, total - 300, total / 3, total / 3, int64_t{0}}) {
            ASSERT_TRUE(s->seek(target)) << c.name << " " << target;
            std::vector<float> got(400 * ch);
            const int64_t n = s->read(got.data(), 400);
            // Near the end fewer frames are left than asked for: a seek to total - 300 has to give
            // exactly 300.
            ASSERT_EQ(n, std::min<int64_t>(400, total - target)) << c.name << " " << target;
            if (match == SeekMatch::Exact) {
                EXPECT_LT(maxDifference(got, 0, all, static_cast<size_t>(target) * ch, static_cast<size_t>(n) * ch),
                          1e-6f)
                    << c.name << " " << target;
                continue;
            }
            // From frames to samples, for the two difference functions.
            const size_t m = static_cast<size_t>(n) * ch;
            EXPECT_LT(maxDifference(got, 0, all, static_cast<size_t>(target) * ch, m), 1.5e-2f)
                << c.name << " " << target;
            // A steady tone changes little from one sample to the next, so the tolerance above
            // could pass a seek that lands one frame off. The difference at the target must
            // therefore be smaller than at one or two frames to either side.
            const double here = rmsDifference(got, all, static_cast<size_t>(target) * ch, m);
            for (int64_t shift : {-2, -1, 1, 2}) {
                // A shifted run has to lie inside the reference. At target 0 the negative shifts
                // are left out, and at total - 300 the positive ones.
                if (target + shift < 0 || target + n + shift > total)
                    continue;
                EXPECT_LT(here, rmsDifference(got, all, static_cast<size_t>(target + shift) * ch, m))
                    << c.name << " " << target << " against " << shift;
            }
        }
        // A position before the start is refused, after the valid seeks have left the decoder in
        // use.
        EXPECT_FALSE(s->seek(-1)) << c.name;
    }
}

// A file input that counts the reads reaching it.
class CountingInput final : public ByteInput {
public:
    // Takes over the real input and passes the calls on to it, so a decoder behaves as it would
    // without the counter.
    explicit CountingInput(std::unique_ptr<ByteInput> in)
        : in_(std::move(in))
    {
    }
    int64_t read(uint8_t* buf, int64_t size) override
    {
        // Counts calls, whatever their size, so a read that returns nothing at the end of the file
        // counts too.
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
        // A reference into the tables above, which last for the whole program.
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
        // Ownership moves on to the input pointer and from there to the decoder, so this plain
        // pointer is the way left to the count. It is good for as long as the input and the
        // decoder live, which here is the rest of the loop body.
        CountingInput* counter = counting.get();
        std::unique_ptr<ByteInput> in = std::move(counting);
        int error = KA_OK;
        auto s = c.open(in, error);
        ASSERT_TRUE(s) << c.file.name;
        const auto got = readAll(*s, 777);
        const int64_t size = std::filesystem::file_size(path);
        // For cbr44.mp3, 3.1 s at 192 kbit/s make about 74400 bytes: four whole pieces of 16384,
        // so at most 12 reads.
        EXPECT_LE(counter->reads, size / 16384 + 8) << c.file.name << ": " << size << " bytes";
        auto plain = fileInput(path);
        auto reference = c.open(plain, error);
        ASSERT_TRUE(reference);
        // The reference runs on an input without the counter and in blocks of another size, so the
        // samples must depend on neither.
        EXPECT_TRUE(readAll(*reference, 1000) == got) << c.file.name;
        EXPECT_EQ(s->bytesConsumed(), static_cast<uint64_t>(size)) << c.file.name << ": the whole file was read";
    }
}

// Opens a file of each codec through the decoder table and checks whether the source calls its
// samples integers or floats. For integers the number of bits is checked too, and that the floats
// handed out still are those integers.
TEST(DecoderTable, EachSourceSaysWhatItsCodecsOwnSamplesAre)
{
    struct Case {
        const char* name;
        const char* lavfi;
        const char* codec;
        NativeSamples native;
        uint32_t bits; // of the integers
    };
    // One tone for all rows, so that the codec is what differs between them.
    const char* tone = "sine=frequency=440:duration=0.5:sample_rate=48000";
    const Case cases[] = {
        {"native16.flac", tone, "-c:a flac -sample_fmt s16", NativeSamples::Integer, 16},
        {"native24.flac", tone, "-c:a flac -sample_fmt s32 -bits_per_raw_sample 24", NativeSamples::Integer, 24},
        {"native16.wav", tone, "-c:a pcm_s16le", NativeSamples::Integer, 16},
        {"native24.wav", tone, "-c:a pcm_s24le", NativeSamples::Integer, 24},
        {"nativef.wav", tone, "-c:a pcm_f32le", NativeSamples::Float, 32},
        {"native.ogg", tone, "-c:a libvorbis", NativeSamples::Float, 0},
        {"native.opus", tone, "-c:a libopus", NativeSamples::Float, 0},
        {"native.mp3", tone, "-c:a libmp3lame", NativeSamples::Float, 0},
        {"native.m4a", tone, "-c:a aac", NativeSamples::Float, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = AudioFixtures::lavfi(c.name, c.lavfi, c.codec);
        int error = KA_OK;
        auto source = openDecoder(fileInput(path), DecodeOptions{}, error);
        ASSERT_TRUE(source) << error;
        EXPECT_EQ(source->format().native, c.native);
        // The lossy codecs and float WAV have no integers to recover; for them the bits in the
        // table are not compared.
        if (c.native != NativeSamples::Integer)
            continue;
        EXPECT_EQ(source->format().bits, c.bits);
        // Integers come out as value / 2^(bits-1), exactly.
        const double scale = std::ldexp(1.0, static_cast<int>(c.bits) - 1);
        const auto all = readAll(*source);
        ASSERT_FALSE(all.empty());
        // Counts the samples that are not whole numbers after scaling. With 16 bits the scale is
        // 32768. A float holds 24-bit integers exactly, so a single fraction means that dither,
        // gain or another scale was applied on the way.
        size_t fractional = 0;
        for (float v : all)
            fractional += static_cast<double>(v) * scale != std::round(static_cast<double>(v) * scale);
        EXPECT_EQ(fractional, 0u);
    }
    // DSD converted to PCM has no such samples.
    const auto dsf = kavio::test::AudioFixtures::tone("dsf", 0.2, 2822400, 2);
    int error = KA_OK;
    auto source = openDecoder(fileInput(dsf), DecodeOptions{}, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->format().native, NativeSamples::Unknown);
}

// Decodes with libvorbisfile and opusfile directly and expects the very same floats from the
// sources built on them. Clipping, scaling or a detour over integers would break the equality.
TEST(DecoderTable, VorbisAndOpusHandOutTheCodecsFloatsUntouched)
{
    // The library's own reads of the same files, straight from the codec.
    const auto ogg = AudioFixtures::lavfi(kVorbisCases[0].name, kVorbisCases[0].lavfi, kVorbisCases[0].codec);
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(ogg.c_str(), &vf), 0);
    std::vector<float> vorbis;
    float** pcm = nullptr;
    int link = 0;
    // The library returns the number of frames and a separate array for each channel, while the
    // source hands out interleaved samples. The loop interleaves them and may name two channels
    // because the file is encoded as stereo. Zero is the end, a negative value an error.
    for (long n; (n = ov_read_float(&vf, &pcm, 4096, &link)) > 0;)
        for (long i = 0; i < n; ++i)
            vorbis.insert(vorbis.end(), {pcm[0][i], pcm[1][i]});
    ov_clear(&vf);
    auto in = fileInput(ogg);
    int error = KA_OK;
    auto mine = VorbisSource::open(in, DecodeOptions{}, error);
    ASSERT_TRUE(mine);
    EXPECT_TRUE(readAll(*mine, 333) == vorbis);

    const auto opus = AudioFixtures::lavfi(kOpusCases[0].name, kOpusCases[0].lavfi, kOpusCases[0].codec);
    OggOpusFile* of = op_open_file(opus.c_str(), &error);
    ASSERT_NE(of, nullptr);
    std::vector<float> reference;
    std::vector<float> buf(11520);
    // The buffer size is given in floats but the result counts frames per channel, hence 2 * n for
    // this stereo file.
    for (int n; (n = op_read_float(of, buf.data(), static_cast<int>(buf.size()), nullptr)) > 0;)
        reference.insert(reference.end(), buf.begin(), buf.begin() + 2 * n);
    op_free(of);
    auto in2 = fileInput(opus);
    auto mineOpus = OpusSource::open(in2, DecodeOptions{}, error);
    ASSERT_TRUE(mineOpus);
    EXPECT_TRUE(readAll(*mineOpus, 333) == reference);
}

// Builds a chained Ogg file by joining four encoded files, the last one of another shape. The
// length stated, the samples played and the seeks all have to keep to the first three links.
TEST(DecoderTable, AChainedOggFilePlaysEveryLinkOfItsShapeAndSeeksAcrossThem)
{
    // Three links of one rate, then one at another rate: the chain's length
    // is the first three, they play in order, a seek lands in any of them.
    struct Link {
        int frequency;
        int rate;
    };
    for (const char* codec : {"libvorbis", "libopus"}) {
        SCOPED_TRACE(codec);
        const bool opus = std::string(codec) == "libopus";
        const std::string ext = opus ? "opus" : "ogg";
        std::vector<uint8_t> chain;
        int64_t firstThree = 0;
        int n = 0;
        for (const Link& l : {Link{300, 44100}, Link{500, 44100}, Link{700, 44100}, Link{900, 22050}}) {
            ++n;
            // Opus comes out at 48 kHz whatever the encoder was given, so another rate would not
            // set its last link apart; that link is made mono instead. The serial offset gives
            // each link its own stream number, which the links of a chain need to be told apart.
            const auto part = AudioFixtures::lavfi("link" + std::to_string(n) + "." + ext,
                                                   "sine=frequency=" + std::to_string(l.frequency) +
                                                       ":duration=0.5:sample_rate=" + std::to_string(l.rate),
                                                   std::string("-ac ") + (opus && n == 4 ? "1" : "2") + " -c:a " +
                                                       codec + " -serial_offset " + std::to_string(n * 100));
            const auto bytes = kavio::test::readFile(part);
            // Ogg allows whole streams to follow one another, so appending the bytes is enough.
            chain.insert(chain.end(), bytes.begin(), bytes.end());
            // Each link lasts half a second: 24000 frames at the 48 kHz of Opus, 22050 at 44100
            // Hz. The first three add up to 72000 or 66150.
            if (n < 4)
                firstThree += opus ? 24000 : 22050;
        }
        const auto path = writeFile("chain." + ext, chain);
        int error = KA_OK;
        const char* chosen = nullptr;
        auto whole = openDecoder(fileInput(path), DecodeOptions{}, error, &chosen);
        ASSERT_TRUE(whole) << error;
        EXPECT_STREQ(chosen, opus ? "opus" : "vorbis");
        EXPECT_EQ(whole->format().frames, firstThree);
        const auto all = readAll(*whole);
        EXPECT_EQ(static_cast<int64_t>(all.size() / 2), firstThree) << "the link of another shape is not played";
        // Into the second and the third link, and back into the first.
        auto s = openDecoder(fileInput(path), DecodeOptions{}, error);
        ASSERT_TRUE(s);
        // For Vorbis these are frame 33075 in the second link, which spans 22050 to 44100, frame
        // 65150 in the third, and frame 100 in the first, which takes the decoder back over two
        // links.
        for (int64_t target : {firstThree / 2, firstThree - 1000, int64_t{100}}) {
            ASSERT_TRUE(s->seek(target)) << target;
            std::vector<float> got(2 * 500);
            ASSERT_EQ(s->read(got.data(), 500), 500) << target;
            // Opus gets a wider tolerance, since its decoder starts afresh after a seek and comes
            // close to the plain decode without being equal.
            EXPECT_LT(maxDifference(got, 0, all, static_cast<size_t>(target) * 2, got.size()), opus ? 0.02f : 1e-6f)
                << target;
        }
    }
}

// The order is part of the behaviour: a decoder ahead in the list is asked first, so the native
// ones have to stand before ffmpeg, which can read their files too. The test of the MP3 probe also
// relies on mpg123 being the second entry.
TEST(DecoderTable, ListsTheDecodersInTheOrderTheyAreTried)
{
    std::vector<std::string> names;
    for (const DecoderDescriptor* d : decoders()) {
        ASSERT_NE(d->probe, nullptr) << d->name;
        ASSERT_NE(d->open, nullptr) << d->name;
        names.emplace_back(d->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"dop", "mpg123", "flac", "vorbis", "opus", "ffmpeg"}));
}

// Opens each file through the table and compares the name of the decoder that took it. The file
// with FLAC inside Ogg shows that the container counts as well as the codec: it goes to ffmpeg,
// not to the FLAC decoder.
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
        {"table.ogg", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a libvorbis", "vorbis"},
        {"table.opus", "sine=frequency=440:duration=1:sample_rate=48000", "-c:a libopus", "opus"},
        {"table.spx", "sine=frequency=440:duration=1:sample_rate=16000", "-c:a libspeex", "ffmpeg"},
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
        // Being chosen is not enough: the decoder must also deliver samples.
        EXPECT_GT(readAll(*source).size(), 0u) << c.name;
    }
}

TEST(DecoderTable, Mpg123ProbeTakesOnlyLayerThreeFramesAndLeavesTheInputWhereItWas)
{
    const auto mp3 = AudioFixtures::lavfi("probe.mp3", "sine=frequency=440:duration=1:sample_rate=44100",
                                          "-c:a libmp3lame");
    // Pseudo-random bytes from a fixed start value, so the probe sees the same noise in each run.
    // The top byte is used because the low bits of such a generator repeat after few steps.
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
        // Puts the input at a known position, so that the check after the probe has something to
        // compare with.
        ASSERT_TRUE(in->seek(0));
        EXPECT_EQ(Mpg123Source::probe(*in), c.mp3) << c.path;
        // The decoders further down the list read the same input, so a probe that left it
        // elsewhere would make them start in the middle of the file.
        EXPECT_EQ(in->position(), 0) << c.path;
    }
    // Streams and DSD-over-PCM requests never go to it.
    DecodeOptions network;
    network.network = true;
    DecodeOptions dop;
    dop.dop = true;
    for (const DecodeOptions& o : {network, dop}) {
        auto in = fileInput(mp3);
        // Asks through the table entry, since the source's own probe takes no options. The file is
        // the MP3 accepted above, so the refusal can come from the options alone.
        EXPECT_FALSE(decoders()[1]->probe(*in, o));
    }
}

TEST(DecoderTable, Mpg123DecodesWhatFfmpegDecodes)
{
    // Two decoders of the same MP3 agree to rounding, not to the bit.
    expectSameAsFfmpeg(kMp3Cases, std::size(kMp3Cases), &openMpg123, 1e-4f);
}

// FLAC is lossless, so there is one right result. A tolerance of 0 makes the helper compare for
// equality.
TEST(DecoderTable, FlacDecodesExactlyWhatFfmpegDecodes)
{
    expectSameAsFfmpeg(kFlacCases, std::size(kFlacCases), &openFlac, 0);
}

// The tolerance is ten times that of MP3. The expected lengths come from the table, because FFmpeg
// may leave out the last block.
TEST(DecoderTable, VorbisDecodesWhatFfmpegDecodes)
{
    expectSameAsFfmpeg(kVorbisCases, std::size(kVorbisCases), &openVorbis, 1e-3f);
}

// The widest tolerance of the four codecs, 0.02 of full scale.
TEST(DecoderTable, OpusDecodesWhatFfmpegDecodes)
{
    expectSameAsFfmpeg(kOpusCases, std::size(kOpusCases), &openOpus, 2e-2f);
}

// Runs the seek checks over all four tables. Opus is held to the closest position instead of equal
// samples, because its decoder does not return to the exact state of a plain decode.
TEST(DecoderTable, NativeDecodersSeekToTheExactFrame)
{
    expectExactSeeks(kVorbisCases, std::size(kVorbisCases), &openVorbis);
    expectExactSeeks(kOpusCases, std::size(kOpusCases), &openOpus, SeekMatch::Aligned);
    expectExactSeeks(kMp3Cases, std::size(kMp3Cases), &openMpg123);
    expectExactSeeks(kFlacCases, std::size(kFlacCases), &openFlac);
}

// The position just behind the last frame is a valid target: the seek succeeds, the read gives
// nothing and the source is finished. One frame further is refused.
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

// Cuts a FLAC file at three lengths, from half of it down to 42 bytes. Opening may fail, but then
// with an error code; if it succeeds, decoding has to end.
TEST(DecoderTable, AFlacFileCutShortPlaysWhatItHas)
{
    const auto bytes = kavio::test::readFile(
        AudioFixtures::lavfi("whole.flac", "sine=frequency=440:duration=2:sample_rate=44100", "-c:a flac"));
    for (size_t keep : {bytes.size() / 2, size_t{200}, size_t{42}}) {
        // The length is part of the name, so each cut has a file of its own.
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
        // The whole file has 2 s at 44100 Hz, 88200 frames. A cut one must give fewer, so the
        // missing part is not made up with silence.
        EXPECT_LT(got.size() / source->format().channels, 88200u) << keep;
    }
}

TEST(DecoderTable, AFileTheFirstDecoderRefusesGoesToTheNext)
{
    // Three good layer III frames, then a WAV header's worth of junk: the
    // built-in decoder may take it or hand it on, never lose the input.
    const auto mp3 = kavio::test::readFile(AudioFixtures::lavfi(
        "short.mp3", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a libmp3lame -write_xing 0"));
    // Makes sure that the 1300 bytes copied next lie inside the file.
    ASSERT_GT(mp3.size(), 2000u);
    std::vector<uint8_t> bytes(mp3.begin(), mp3.begin() + 1300);
    bytes.resize(6000, 0x55);
    const auto path = writeFile("frames-then-junk.mp3", bytes);
    int error = KA_OK;
    const char* chosen = nullptr;
    auto source = openDecoder(fileInput(path), DecodeOptions{}, error, &chosen);
    // Either outcome is accepted, but it has to be consistent: a source comes with the name of its
    // decoder, a refusal with an error code.
    if (source) {
        EXPECT_TRUE(chosen != nullptr);
        // The samples are not looked at; what counts is that decoding gets through the junk and
        // returns.
        readAll(*source);
    } else {
        EXPECT_NE(error, KA_OK);
    }
    // Nothing for anyone: a clear error, no source.
    std::vector<uint8_t> zeros(4096, 0);
    // The variables still hold the first file's results, so the check of the error code shows that
    // this call set it.
    source = openDecoder(fileInput(writeFile("zeros.bin", zeros)), DecodeOptions{}, error, &chosen);
    EXPECT_FALSE(source);
    EXPECT_EQ(error, KA_ERROR_FILEFORM);
}

// Plays one file of each native codec and checks that the FFmpeg module stays unloaded, then opens
// an AAC file, which needs it. The order matters: once the module is loaded, the first half could
// not show anything.
TEST(DecoderTable, PlayingMp3FlacVorbisAndOpusDoesNotLoadTheFfmpegModule)
{
    // Own process (each test runs alone): nothing has loaded the module yet.
    ASSERT_FALSE(FfmpegModule::loaded());
    kavio::test::AudioSession session;
    struct Case {
        const char* name;
        const char* lavfi;
        const char* codec;
        uint32_t ctype;
    };
    const Case cases[] = {
        {"nomodule.mp3", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a libmp3lame", KA_CTYPE_STREAM_MP3},
        {"nomodule.flac", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a flac", KA_CTYPE_STREAM_FLAC},
        {"nomodule.ogg", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a libvorbis", KA_CTYPE_STREAM_OGG},
        {"nomodule.opus", "sine=frequency=440:duration=1:sample_rate=48000", "-c:a libopus", KA_CTYPE_STREAM_OGG},
    };
    for (const Case& c : cases) {
        const auto path = AudioFixtures::lavfi(c.name, c.lavfi, c.codec);
        KA_HSTREAM s = KA_StreamCreateFile(false, path.c_str(), 0, 0, KA_SAMPLE_FLOAT);
        ASSERT_NE(s, 0u) << c.name << " " << KA_ErrorGetCode();
        KA_CHANNELINFO info{};
        ASSERT_TRUE(KA_ChannelGetInfo(s, &info));
        // Opus is reported with the same type as Vorbis, that of an Ogg stream.
        EXPECT_EQ(info.ctype, c.ctype) << c.name;
        EXPECT_TRUE(KA_StreamFree(s));
    }
    // Listing the extensions, FFmpeg's among them, must not load the module either, so the list is
    // asked for before the check.
    EXPECT_FALSE(KA_FileExtensions().empty());
    EXPECT_FALSE(FfmpegModule::loaded());
    // An AAC file needs it: loaded from the private library folder.
    const auto m4a = AudioFixtures::lavfi("module.m4a", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a aac");
    KA_HSTREAM s = KA_StreamCreateFile(false, m4a.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode() << " " << FfmpegModule::path();
    EXPECT_TRUE(FfmpegModule::loaded());
    EXPECT_TRUE(KA_StreamFree(s));
}

// Guards two lists that have to agree: an extension offered as playable is of no use if its
// demuxer is unknown to FFmpeg or left out of the whitelist.
TEST(DecoderTable, EveryPlayableExtensionHasAnAllowedDemuxer)
{
    // Commas around the list and around the name looked for make the search match whole names, at
    // the ends of the list too; otherwise a name could be found inside a longer one.
    const std::string whitelist = std::string(",") + AvDemuxer::formatWhitelist() + ",";
    for (const PlayableFormat& f : playableFormats()) {
        EXPECT_NE(av_find_input_format(f.demuxer), nullptr) << f.ext;
        EXPECT_NE(whitelist.find(std::string(",") + f.demuxer + ","), std::string::npos) << f.ext;
    }
}
