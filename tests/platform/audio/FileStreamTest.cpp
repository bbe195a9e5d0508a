// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <thread>

using namespace kavio;
using namespace kavio::test;

namespace {

// A 16-bit WAV whose sample n holds (n mod 1000) / 32768 in both channels,
// so every frame says where it is.
std::filesystem::path indexedWav()
{
    // The doubled backslash reaches the filter as "\,", which keeps the comma inside mod() from
    // being taken as the end of the filter. The "|" parts one channel's expression from the next,
    // so the file is stereo. Dividing by 32768 makes each 16-bit sample hold the plain number n
    // mod 1000.
    return AudioFixtures::lavfi("indexed.wav", "aevalsrc=exprs=mod(n\\,1000)/32768|mod(n\\,1000)/32768:s=44100:d=4",
                                "-c:a pcm_s16le");
}

// The float a decoder should give for a frame of the indexed files. The pattern wraps every 1000
// frames: frame 999 gives 999/32768, frame 1000 gives 0 and frame 100003 gives 3/32768.
float indexValue(int64_t frame) { return static_cast<float>(frame % 1000) / 32768.0f; }

} // namespace

// Takes one stream through its whole life: what it reports before it plays, the end sync, the
// position it stops at, and its freeing.
TEST(AudioFileStream, PlaysToTheEndOnTheNoSoundDevice)
{
    AudioSession session;
    EXPECT_EQ(KA_GetDevice(), KA_DEVICE_NOSOUND);
    const auto wav = AudioFixtures::lavfi("tone.wav", "sine=frequency=1000:duration=3:sample_rate=44100",
                                          "-ac 2 -c:a pcm_s16le");
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    KA_CHANNELINFO info{};
    ASSERT_TRUE(KA_ChannelGetInfo(s, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_WAV_PCM);
    EXPECT_EQ(info.origres, 16u);
    EXPECT_EQ(info.flags & KA_SAMPLE_FLOAT, KA_SAMPLE_FLOAT);
    EXPECT_STREQ(info.filename, wav.c_str());
    // Lengths and positions count decoded bytes in the stream's own sample format, not bytes of
    // the 16-bit file: 3 s * 44100 frames * 2 channels * 4 bytes = 1058400.
    EXPECT_EQ(KA_ChannelGetLength(s, KA_POS_BYTE), 3u * 44100 * 2 * 4);
    EXPECT_DOUBLE_EQ(KA_ChannelBytes2Seconds(s, KA_ChannelGetLength(s, KA_POS_BYTE)), 3.0);
    // 1.5 s * 44100 is 66150 frames, at 8 bytes for a stereo float frame 529200 bytes.
    EXPECT_EQ(KA_ChannelSeconds2Bytes(s, 1.5), static_cast<uint64_t>(66150) * 8);
    EXPECT_EQ(KA_StreamGetFilePosition(s, KA_FILEPOS_SIZE), std::filesystem::file_size(wav));
    // A position that can't be given comes back as all ones. The reason is in the last error,
    // which is read straight after, before another call can change it.
    EXPECT_EQ(KA_StreamGetFilePosition(s, KA_FILEPOS_BUFFERING), static_cast<uint64_t>(-1));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_NOTAVAIL);
    SyncRecorder rec;
    // The sync is set before the play starts, so the end can't go by before something listens for
    // it.
    ASSERT_NE(rec.watch(s, KA_SYNC_END), 0u);
    // A stream that was never played reads as stopped, just as an ended one does. It is the sync
    // and the final position further down that show it really ran.
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_STOPPED);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_STOPPED);
    EXPECT_EQ(KA_ChannelGetPosition(s, KA_POS_BYTE), 3u * 44100 * 2 * 4);
    EXPECT_EQ(rec.events().size(), 1u);
    EXPECT_TRUE(KA_StreamFree(s));
}

TEST(AudioFileStream, OpensEveryFormatOfTheTable)
{
    AudioSession session;
    struct Case {
        const char* name;
        const char* codec;
        uint32_t ctype;
    };
    // The type follows what is inside more than the file's name: FLAC in Matroska is still FLAC,
    // while Opus shares the Ogg type and ALAC in an .m4a shares the AAC one. WavPack and .au get
    // the general KA_CTYPE_STREAM.
    const std::vector<Case> cases = {
        {"a.mp3", "-c:a libmp3lame -b:a 128k", KA_CTYPE_STREAM_MP3},
        {"a.mp2", "-c:a mp2", KA_CTYPE_STREAM_MP2},
        {"a.flac", "-c:a flac", KA_CTYPE_STREAM_FLAC},
        {"a.ogg", "-c:a libvorbis", KA_CTYPE_STREAM_OGG},
        {"a.opus", "-c:a libopus", KA_CTYPE_STREAM_OGG},
        {"a.m4a", "-c:a aac", KA_CTYPE_STREAM_AAC},
        {"b.m4a", "-c:a alac", KA_CTYPE_STREAM_AAC},
        {"a.aiff", "-c:a pcm_s16be", KA_CTYPE_STREAM_AIFF},
        {"f.wav", "-c:a pcm_f32le", KA_CTYPE_STREAM_WAV_FLOAT},
        {"a.wv", "-c:a wavpack", KA_CTYPE_STREAM},
        {"a.mka", "-c:a flac", KA_CTYPE_STREAM_FLAC},
        {"a.au", "-c:a pcm_s16be", KA_CTYPE_STREAM},
    };
    for (const auto& c : cases) {
        // 48 kHz suits every row: Opus decodes at that rate, so one expected frequency serves the
        // whole table.
        const auto path = AudioFixtures::lavfi(c.name, "sine=frequency=440:duration=1:sample_rate=48000", c.codec);
        const KA_HSTREAM s = KA_StreamCreateFile(false, path.c_str(), 0, 0, KA_SAMPLE_FLOAT);
        ASSERT_NE(s, 0u) << c.name << " code " << KA_ErrorGetCode();
        KA_CHANNELINFO info{};
        ASSERT_TRUE(KA_ChannelGetInfo(s, &info));
        EXPECT_EQ(info.ctype, c.ctype) << c.name;
        EXPECT_EQ(info.freq, 48000u) << c.name;
        // A new recorder for each file, so the count of one end belongs to this stream and not to
        // an earlier row.
        SyncRecorder rec;
        rec.watch(s, KA_SYNC_END);
        ASSERT_TRUE(KA_ChannelPlay(s, false));
        EXPECT_TRUE(rec.waitForCount(KA_SYNC_END, 1)) << c.name;
        const double played = KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE));
        // Lossy coders work in whole blocks and may add padding at either end. 0.06 s is 2880
        // frames at 48 kHz, two and a half MP3 frames of 1152.
        EXPECT_NEAR(played, 1.0, 0.06) << c.name;
        EXPECT_TRUE(KA_StreamFree(s));
    }
    const auto exts = KA_FileExtensions();
    for (const char* e : {"mp3", "flac", "ogg", "opus", "m4a", "wav", "aiff", "wv", "ape", "dsf", "dff", "wma"})
        EXPECT_NE(std::find(exts.begin(), exts.end(), e), exts.end()) << e;
    // Playlists and cue sheets are no audio files of their own, and mp4 stays out although m4a is
    // in.
    for (const char* e : {"m3u", "m3u8", "pls", "cue", "mp4", "txt"})
        EXPECT_EQ(std::find(exts.begin(), exts.end(), e), exts.end()) << e;
}

// Pairs each kind of bad input with its error code, and asks both the stream's open and the probe,
// which have to agree. A cut but readable file is the counterexample at the end.
TEST(AudioFileStream, BadFilesFailWithClearCodes)
{
    AudioSession session;
    const auto dir = makeTempDir("bad");
    const auto fifo = dir / "pipe.mp3";
    // Opening a pipe for reading normally blocks until a writer comes, and none ever does here.
    // The open has to refuse it without waiting, or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> random(64 * 1024);
    uint32_t x = 12345;
    for (auto& b : random) {
        // A fixed seed and unsigned arithmetic, which wraps at 32 bits, give the same noise on
        // each run. The top byte is taken because the low bits of such a generator repeat after
        // short periods.
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    const auto noise = writeFile("noise.mp3", random);
    const auto text = writeFile("list.mp3", {'#', 'E', 'X', 'T', 'M', '3', 'U', '\n', 'a', '.', 'm', 'p', '3', '\n'});
    // A playlist under an audio name whose entry points at another local file. The expected code
    // is that of an unknown format, so the entry must not be followed and opened as a stream; the
    // ffconcat script below is the same case in another syntax.
    const std::string hls = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile:///etc/passwd\n#EXT-X-ENDLIST\n";
    const auto hlsFile = writeFile("hls.mp3", std::vector<uint8_t>(hls.begin(), hls.end()));
    const std::string concat = "ffconcat version 1.0\nfile '/etc/passwd'\n";
    const auto concatFile = writeFile("concat.flac", std::vector<uint8_t>(concat.begin(), concat.end()));
    // An empty file can be opened, so it fails for its format and not for its opening.
    const auto empty = writeFile("empty.wav", {});
    auto flac = readFile(
        AudioFixtures::lavfi("cut.flac", "sine=frequency=440:duration=2:sample_rate=44100", "-c:a flac"));
    // FLAC keeps its header at the front, so half the bytes still name the format and the full 2
    // s, while the audio stops at around 1 s.
    flac.resize(flac.size() / 2);
    const auto truncated = writeFile("truncated.flac", flac);
    struct Case {
        std::filesystem::path path;
        int code;
    };
    // KA_ERROR_FILEOPEN is for paths that are missing or no regular file: a directory, a pipe, a
    // device. KA_ERROR_FILEFORM is for regular files whose content no decoder takes, whatever
    // their extension says.
    const std::vector<Case> cases = {
        {dir / "missing.mp3", KA_ERROR_FILEOPEN},
        {dir, KA_ERROR_FILEOPEN},
        {fifo, KA_ERROR_FILEOPEN},
        {"/dev/zero", KA_ERROR_FILEOPEN},
        {noise, KA_ERROR_FILEFORM},
        {text, KA_ERROR_FILEFORM},
        {hlsFile, KA_ERROR_FILEFORM},
        {concatFile, KA_ERROR_FILEFORM},
        {empty, KA_ERROR_FILEFORM},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KA_StreamCreateFile(false, c.path.c_str(), 0, 0, KA_SAMPLE_FLOAT), 0u) << c.path;
        EXPECT_EQ(KA_ErrorGetCode(), c.code) << c.path;
        // A probe says the same, without a stream.
        EXPECT_FALSE(KA_ProbeFile(c.path.c_str(), 4u << 20, 10000)) << c.path;
        EXPECT_EQ(KA_ErrorGetCode(), c.code) << "probed " << c.path;
    }
    EXPECT_TRUE(KA_ProbeFile(truncated.c_str(), 4u << 20, 10000)) << KA_ErrorGetCode();
    // A file cut in half plays what it has and ends.
    const KA_HSTREAM s = KA_StreamCreateFile(false, truncated.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    SyncRecorder rec;
    rec.watch(s, KA_SYNC_END);
    KA_ChannelPlay(s, false);
    EXPECT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    // Half of the 2 s file holds about 1 s; 1.5 leaves room for uneven compression, yet still
    // fails a position that jumped to the 2 s the header promises.
    EXPECT_LT(KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)), 1.5);
    KA_StreamFree(s);
}

// The probe asks the decoders as a stream's open does, within its bounds in
// bytes and time, and makes no stream (nor needs an output: no session).
TEST(AudioFileStream, AProbeTakesWhatTheDecodersOpenWithinItsBounds)
{
    const std::vector<std::pair<const char*, const char*>> formats = {
        {"p.mp3", "-c:a libmp3lame -b:a 128k"},
        {"p.flac", "-c:a flac"},
        {"p.ogg", "-c:a libvorbis"},
        {"p.opus", "-c:a libopus"},
        {"p.m4a", "-c:a aac"},
        {"p.wav", "-c:a pcm_s16le"},
        {"p.wv", "-c:a wavpack"},
    };
    for (const auto& [name, codec] : formats) {
        SCOPED_TRACE(name);
        const auto path = AudioFixtures::lavfi(name, "sine=frequency=440:duration=1:sample_rate=48000", codec);
        // The first bound is 4 * 2^20 = 4194304 bytes, far more than these one-second files need
        // to be recognised. A success also resets the last error to KA_OK, which the next line
        // relies on.
        EXPECT_TRUE(KA_ProbeFile(path.c_str(), 4u << 20, 10000)) << KA_ErrorGetCode();
        EXPECT_EQ(KA_ErrorGetCode(), KA_OK);
        // Too few bytes to see the format's header: not taken.
        EXPECT_FALSE(KA_ProbeFile(path.c_str(), 4, 10000));
        EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_FILEFORM);
        // No time at all: given up, and said so.
        EXPECT_FALSE(KA_ProbeFile(path.c_str(), 4u << 20, 0));
        // Running out of time has a code of its own, so a caller can tell a file that wasn't
        // judged from one that is no audio.
        EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_TIMEOUT);
    }
}

TEST(AudioFileStream, SegmentPlaysFromItsStartAndEndsAtItsEnd)
{
    AudioSession session;
    // 270 s of a ramp whose value is the time / 300, at a low rate to stay small.
    const auto path = AudioFixtures::lavfi("long.flac", "aevalsrc=exprs=t/300:s=8000:d=270", "-c:a flac");
    const KA_HSTREAM s = KA_StreamCreateFile(false, path.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    // The file is mono at 8000 Hz, so a float frame is 4 bytes: 60 s is 480000 frames or 1920000
    // bytes, and the end at 260 s is byte 8320000.
    const uint64_t start = KA_ChannelSeconds2Bytes(s, 60);
    const uint64_t end = KA_ChannelSeconds2Bytes(s, 60 + 200);
    ASSERT_TRUE(KA_ChannelSetPosition(s, start, KA_POS_BYTE));
    // KA_POS_END sets where playing stops and doesn't move the stream; the check below finds it
    // still at the start.
    ASSERT_TRUE(KA_ChannelSetPosition(s, end, KA_POS_END));
    EXPECT_EQ(KA_ChannelGetPosition(s, KA_POS_BYTE), start);
    SyncRecorder rec;
    std::vector<float> first(4, -1.0f);
    // 4 frames of 4 bytes past the start. This sync has to fire once, which shows that playing
    // began in front of it and passed it a single time.
    rec.watch(s, KA_SYNC_POS, start + 4 * 4);
    rec.watch(s, KA_SYNC_END);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    EXPECT_EQ(rec.count(KA_SYNC_POS), 1u);
    EXPECT_EQ(KA_ChannelGetPosition(s, KA_POS_BYTE), end);
    EXPECT_DOUBLE_EQ(KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)), 260.0);
    // The last frames played are those just before 260 s.
    float last[4] = {};
    ASSERT_EQ(KA_ChannelGetData(s, last, sizeof last), sizeof last);
    // The ramp rises by 1/300 a second, so a tolerance of 2e-4 stands for 0.06 s, or 480 frames at
    // 8000 Hz. Data from the start of the segment would be near 0.2 instead of 0.867.
    EXPECT_NEAR(last[3], 260.0f / 300.0f, 2e-4f);
    KA_StreamFree(s);

    // A decoding channel of the same file gives the frame at 60 s exactly.
    const KA_HSTREAM d = KA_StreamCreateFile(false, path.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    ASSERT_NE(d, 0u);
    ASSERT_TRUE(KA_ChannelSetPosition(d, start, KA_POS_BYTE));
    float v[2] = {};
    ASSERT_EQ(KA_ChannelGetData(d, v, sizeof v), sizeof v);
    // 60 / 300 is 0.2, and 1e-4 of the ramp is 0.03 s or 240 frames. Accuracy to the single frame
    // is the matter of SeeksAreSampleAccurate.
    EXPECT_NEAR(v[0], 60.0f / 300.0f, 1e-4f);
    KA_StreamFree(d);
}

TEST(AudioFileStream, SeeksAreSampleAccurate)
{
    AudioSession session;
    const auto wav = indexedWav();
    // Only one expression, so this file is mono where the WAV is stereo. 16-bit FLAC is lossless,
    // so both must give the same values.
    const auto flac = AudioFixtures::lavfi("indexed.flac", "aevalsrc=exprs=mod(n\\,1000)/32768:s=44100:d=4",
                                           "-c:a flac -sample_fmt s16");
    for (const auto& path : {wav, flac}) {
        const KA_HSTREAM d = KA_StreamCreateFile(false, path.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
        ASSERT_NE(d, 0u) << path;
        KA_CHANNELINFO info{};
        KA_ChannelGetInfo(d, &info);
        // 8 bytes for the stereo WAV and 4 for the mono FLAC. Seeks are given in whole frames
        // times this, so they land on a frame's first channel.
        const uint64_t frameBytes = info.chans * 4;
        // Frame 999 reads across the wrap of the pattern (999, 0, 1), and the last step from
        // 150000 back to 7 tests a long backward seek after forward ones. All lie within the
        // file's 176400 frames.
        for (int64_t frame : {0LL, 1LL, 999LL, 44100LL, 100003LL, 150000LL, 7LL}) {
            ASSERT_TRUE(KA_ChannelSetPosition(d, frame * frameBytes, KA_POS_BYTE)) << frame;
            std::vector<float> v(info.chans * 3);
            ASSERT_EQ(KA_ChannelGetData(d, v.data(), static_cast<uint32_t>(v.size() * 4)), v.size() * 4);
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(v[k * info.chans], indexValue(frame + k)) << path << " frame " << frame;
        }
        // 10 s is frame 441000, past the end at 176400: the seek is refused, not moved to the end.
        EXPECT_FALSE(KA_ChannelSetPosition(d, 10 * 44100 * frameBytes, KA_POS_BYTE));
        EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_POSITION);
        KA_StreamFree(d);
    }
}

TEST(AudioFileStream, StatesAndAttributes)
{
    // The same session as in RealTimeClockTakesTheFileLength, where playing takes the file's real
    // length. The 5 s stream is therefore still running when its states are read.
    AudioSession session(44100, 1);
    const auto mp3 = AudioFixtures::lavfi("state.mp3", "sine=frequency=440:duration=5:sample_rate=44100",
                                          "-c:a libmp3lame -b:a 128k");
    const KA_HSTREAM s = KA_StreamCreateFile(false, mp3.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    // A pause needs a playing stream. Before any play it fails with KA_ERROR_NOPLAY, and a second
    // pause further down fails with KA_ERROR_ALREADY.
    EXPECT_FALSE(KA_ChannelPause(s));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_NOPLAY);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_PLAYING);
    ASSERT_TRUE(KA_ChannelPause(s));
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_PAUSED);
    EXPECT_FALSE(KA_ChannelPause(s));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ALREADY);
    // Read twice, since a paused stream's position must stand still.
    const uint64_t paused = KA_ChannelGetPosition(s, KA_POS_BYTE);
    EXPECT_EQ(KA_ChannelGetPosition(s, KA_POS_BYTE), paused);
    ASSERT_TRUE(KA_ChannelStop(s));
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_STOPPED);

    struct Attr {
        uint32_t attrib;
        float set;
        float expected;
    };
    // Values out of range are accepted and clamped, to 0..1 for the volume and -1..1 for the pan:
    // 3.0 reads back as 1.0, and a pan of -7.0 as -1.0.
    for (const Attr& a : std::vector<Attr>{{KA_ATTRIB_VOL, 0.5f, 0.5f},
                                           {KA_ATTRIB_VOL, 3.0f, 1.0f},
                                           {KA_ATTRIB_VOL, -1.0f, 0.0f},
                                           {KA_ATTRIB_PAN, -0.25f, -0.25f},
                                           {KA_ATTRIB_PAN, 7.0f, 1.0f},
                                           {KA_ATTRIB_PAN, -7.0f, -1.0f}}) {
        ASSERT_TRUE(KA_ChannelSetAttribute(s, a.attrib, a.set));
        // No row expects -99, so a getter that reports success without writing is caught.
        float v = -99;
        ASSERT_TRUE(KA_ChannelGetAttribute(s, a.attrib, &v));
        EXPECT_FLOAT_EQ(v, a.expected);
    }
    // NaN compares false with both limits, so it can't be clamped like the rest and is refused as
    // a bad value. An unknown attribute, below, gets KA_ERROR_ILLTYPE instead.
    EXPECT_FALSE(KA_ChannelSetAttribute(s, KA_ATTRIB_VOL, std::nanf("")));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ILLPARAM);
    float bitrate = 0;
    ASSERT_TRUE(KA_ChannelGetAttribute(s, KA_ATTRIB_BITRATE, &bitrate));
    EXPECT_NEAR(bitrate, 128.0f, 8.0f);
    EXPECT_FALSE(KA_ChannelSetAttribute(s, 99, 1.0f));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ILLTYPE);
    KA_StreamFree(s);
}

TEST(AudioFileStream, FreedHandlesFailAndLeaveBuffersAlone)
{
    AudioSession session;
    const auto wav = indexedWav();
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    // The effect is made while the channel lives. Freeing the stream has to end this handle as
    // well, which KA_FXGetParameters checks below.
    const KA_HFX fx = KA_ChannelSetFX(s, KA_FX_PARAMEQ, 0);
    ASSERT_NE(fx, 0u);
    ASSERT_TRUE(KA_StreamFree(s));

    KA_CHANNELINFO info{};
    // A marker value: a failed call must leave the caller's struct as it was. The buffer of 42s,
    // the 9 and the {1, 2, 3} below serve the same end.
    info.freq = 777;
    EXPECT_FALSE(KA_ChannelGetInfo(s, &info));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    EXPECT_EQ(info.freq, 777u);
    float data[512];
    std::fill(std::begin(data), std::end(data), 42.0f);
    EXPECT_EQ(KA_ChannelGetData(s, data, KA_DATA_FFT1024), static_cast<uint32_t>(-1));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    // The length is in bytes, so this asks for 128 floats. The failure value is all ones, the same
    // as for the FFT request above.
    EXPECT_EQ(KA_ChannelGetData(s, data, 512), static_cast<uint32_t>(-1));
    for (float f : data)
        ASSERT_EQ(f, 42.0f);
    float attr = 9;
    EXPECT_FALSE(KA_ChannelGetAttribute(s, KA_ATTRIB_VOL, &attr));
    EXPECT_EQ(attr, 9);
    KA_PARAMEQ eq{1, 2, 3};
    EXPECT_FALSE(KA_FXGetParameters(fx, &eq));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    EXPECT_EQ(eq.fCenter, 1);
    // This call has no return value for failure: a dead handle reads as stopped, and only the last
    // error tells it from a live stream that is stopped.
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_STOPPED);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    EXPECT_FALSE(KA_ChannelPlay(s, false));
    EXPECT_FALSE(KA_StreamFree(s));
    EXPECT_EQ(KA_ChannelGetPosition(s, KA_POS_BYTE), static_cast<uint64_t>(-1));
    EXPECT_EQ(KA_ChannelGetTags(s, KA_TAG_HTTP), nullptr);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    // A handle of another kind is no channel either.
    EXPECT_FALSE(KA_ChannelPlay(fx, false));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    EXPECT_FALSE(KA_ChannelPlay(0, false));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
}

TEST(AudioFileStream, LastErrorBelongsToEachThread)
{
    AudioSession session;
    EXPECT_EQ(KA_StreamCreateFile(false, "/nonexistent/x.mp3", 0, 0, 0), 0u);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_FILEOPEN);
    int other = -99;
    // The new thread makes a call that succeeds and then reads its own last error. It must see
    // neither the failure above nor change it for the main thread.
    std::thread t([&] {
        KA_INFO info{};
        KA_GetInfo(&info);
        other = KA_ErrorGetCode();
    });
    // The join comes before `other` is read, which is what lets a plain int be shared here.
    t.join();
    EXPECT_EQ(other, KA_OK);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_FILEOPEN);
}

TEST(AudioFileStream, NeedsInitialisation)
{
    // No AudioSession is made here on purpose, so the test also relies on the earlier ones having
    // shut the library down. The missing initialisation is reported ahead of the missing file.
    EXPECT_EQ(KA_StreamCreateFile(false, "/x.mp3", 0, 0, 0), 0u);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_INIT);
    EXPECT_FALSE(KA_Free());
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_INIT);
    EXPECT_EQ(KA_GetDevice(), -1);
}

TEST(AudioFileStream, MemoryStreamsAndFileParts)
{
    AudioSession session;
    const auto bytes = readFile(
        AudioFixtures::lavfi("mem.flac", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a flac"));
    // With `true` the second argument is the data itself and the length has to be given. `bytes`
    // stays alive until after the stream is freed.
    const KA_HSTREAM m = KA_StreamCreateFile(true, bytes.data(), 0, bytes.size(), KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    ASSERT_NE(m, 0u) << KA_ErrorGetCode();
    // The sine source is mono: 1 s * 44100 frames * 4 bytes = 176400.
    EXPECT_EQ(KA_ChannelGetLength(m, KA_POS_BYTE), 44100u * 4);
    KA_StreamFree(m);
    // The same file behind 1000 bytes of something else.
    std::vector<uint8_t> padded(1000 + bytes.size(), 0xAB);
    std::copy(bytes.begin(), bytes.end(), padded.begin() + 1000);
    const auto file = writeFile("padded.bin", padded);
    // Starts 1000 bytes in, and a length of 0 means up to the file's end. The size reported below
    // is that of the part alone, without the padding.
    const KA_HSTREAM f = KA_StreamCreateFile(false, file.c_str(), 1000, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    ASSERT_NE(f, 0u) << KA_ErrorGetCode();
    EXPECT_EQ(KA_StreamGetFilePosition(f, KA_FILEPOS_SIZE), bytes.size());
    KA_StreamFree(f);
}

TEST(AudioFileStream, SixteenBitDecodingChannels)
{
    AudioSession session;
    const KA_HSTREAM d = KA_StreamCreateFile(false, indexedWav().c_str(), 0, 0, KA_STREAM_DECODE);
    ASSERT_NE(d, 0u);
    // Without KA_SAMPLE_FLOAT the stream counts in 16-bit samples: 4 s * 44100 * 2 channels * 2
    // bytes = 705600. A frame is 4 bytes, so the seek below goes to frame 500.
    EXPECT_EQ(KA_ChannelGetLength(d, KA_POS_BYTE), 4u * 44100 * 2 * 2);
    ASSERT_TRUE(KA_ChannelSetPosition(d, 500 * 4, KA_POS_BYTE));
    int16_t v[4] = {};
    ASSERT_EQ(KA_ChannelGetData(d, v, sizeof v), sizeof v);
    EXPECT_EQ(v[0], 500);
    // The channels are interleaved, so v[2] is the first channel of the next frame.
    EXPECT_EQ(v[2], 501);
    float f[2] = {};
    // The flag is or-ed into the byte count and asks for floats from a 16-bit stream. The read
    // before took 8 bytes, frames 500 and 501, so this one goes on at 502.
    ASSERT_EQ(KA_ChannelGetData(d, f, sizeof f | KA_DATA_FLOAT), sizeof f);
    EXPECT_FLOAT_EQ(f[0], indexValue(502));
    KA_StreamFree(d);
}

TEST(AudioFileStream, RealTimeClockTakesTheFileLength)
{
    AudioSession session(44100, 1);
    const auto wav = AudioFixtures::lavfi("short.wav", "sine=frequency=440:duration=0.3:sample_rate=44100",
                                          "-c:a pcm_s16le");
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    SyncRecorder rec;
    rec.watch(s, KA_SYNC_END);
    // Taken before the play call, so the measured time covers all of the playing.
    const auto t0 = std::chrono::steady_clock::now();
    KA_ChannelPlay(s, false);
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    // The file lasts 300 ms; 10 ms are allowed for rounding at the ends. There is no upper limit
    // here, so a busy machine that runs late doesn't fail this check.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(290));
    KA_StreamFree(s);
}
