// SPDX-License-Identifier: GPL-3.0-or-later
// What a PulseAudio server of the test's own plays of Kavio's stream, heard
// through its null sink's monitor: the stream asks for a long buffer (the
// server wakes seldom), and still a seek, a stop, a pause, a volume or an
// equalizer change are heard at once, and the shown position is what is
// heard. The file is a rising sweep (400 Hz + 200 Hz a second), so each
// stretch of the capture tells which moment of the file it is.
#include "AudioTestKit.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

using namespace kavio;
using namespace kavio::test;

namespace {

constexpr int kCaptureRate = 48000; // the null sink's
constexpr double kSweepStart = 400.0; // Hz at the file's start
constexpr double kSweepRise = 200.0; // Hz a second
// How far what is heard may be from what the position shows, and how late
// a seek, a stop, a pause or a volume change may be heard, with room for a
// busy machine. The stream's buffer is several times that, and so is the
// part the server's sink renders ahead when nothing holds it shorter.
constexpr double kBound = 0.2;
// What the recordings ask of the server: the usual one holds the sink at
// that latency (the server runs its sink at the shortest any client asks
// for); the long one asks for more than the stream, so the sink runs at the
// latency the stream leaves it.
constexpr int kShortCaptureMs = 10;
constexpr int kLongCaptureMs = 4000;

double seconds(KA_HSTREAM s) { return KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)); }

// The null sink's monitor, recorded by parec (mono floats at the sink's
// rate, asking for `latencyMs`) into a file of the test's folder. The
// monitor hands out what the sink renders as it renders it: when the server
// rewinds its sink (to play new frames in place of what it had rendered
// ahead), the recording keeps what was rendered first, and the new frames
// show from where the sink had got to, at their own time.
class MonitorCapture {
public:
    explicit MonitorCapture(int latencyMs)
    {
        static int count = 0;
        path_ = testHome() / ("monitor-" + std::to_string(++count) + ".raw");
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
        std::vector<std::string> args = {"parec",
                                         "--raw",
                                         "--format=float32le",
                                         "--rate=48000",
                                         "--channels=1",
                                         "--latency-msec=" + std::to_string(latencyMs),
                                         "--device=kavionull.monitor"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "parec", &actions, nullptr, argv.data(), environ) == 0)
            pid_ = pid;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fd);
    }
    ~MonitorCapture() { stop(); }
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    bool ok() const { return pid_ > 0; }
    // Whether anything louder than silence was recorded.
    bool heardSound() const
    {
        const std::vector<float> all = samples();
        return std::any_of(all.begin(), all.end(), [](float v) { return std::abs(v) > 0.1f; });
    }
    // Seconds recorded so far.
    double length() const
    {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(path_, ec);
        return ec ? 0.0 : static_cast<double>(bytes / sizeof(float)) / kCaptureRate;
    }
    // Waits until `more` seconds more than now were recorded: the server
    // went on playing that long (parec's first data comes late: it waits
    // for data flowing, never for a time).
    bool waitForMore(double more) const
    {
        const double until = length() + more;
        return pollUntil([&] { return length() >= until; });
    }
    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }
    std::vector<float> samples() const
    {
        std::vector<float> out;
        std::ifstream in(path_, std::ios::binary);
        in.seekg(0, std::ios::end);
        out.resize(static_cast<size_t>(in.tellg()) / sizeof(float));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(float)));
        return out;
    }

private:
    std::filesystem::path path_;
    pid_t pid_ = 0;
};

// One stretch of the capture: where it is in the capture (seconds), the
// moment of the sweep heard there and its level.
struct Heard {
    double at = 0;
    double file = 0;
    double level = 0;
};

// The sweep's moments heard in the capture (mono, at `rate`), stretch by
// stretch (1024 samples each, 21 ms at the sink's rate); silence and
// stretches that hold no clean tone (a jump) are left out.
std::vector<Heard> heardMoments(const std::vector<float>& capture, int rate = kCaptureRate)
{
    constexpr size_t kWindow = 1024;
    std::vector<Heard> out;
    for (size_t start = 0; start + kWindow <= capture.size(); start += kWindow / 2) {
        const float* w = capture.data() + start;
        double energy = 0;
        for (size_t i = 0; i < kWindow; ++i)
            energy += static_cast<double>(w[i]) * w[i];
        const double rms = std::sqrt(energy / kWindow);
        if (rms < 0.01)
            continue;
        // The tone's frequency from its rising zero crossings (interpolated).
        double first = -1;
        double last = -1;
        int periods = -1;
        for (size_t i = 1; i < kWindow; ++i)
            if (w[i - 1] < 0 && w[i] >= 0) {
                const double x = static_cast<double>(i - 1) + w[i - 1] / (w[i - 1] - w[i]);
                if (first < 0)
                    first = x;
                last = x;
                ++periods;
            }
        if (periods < 4)
            continue;
        const double frequency = periods * rate / (last - first);
        const double mid = static_cast<double>(start) + (first + last) / 2;
        out.push_back({mid / rate, (frequency - kSweepStart) / kSweepRise, rms * std::sqrt(2.0)});
    }
    return out;
}

// The runs of the capture that play on: each follows the one before it by
// as much file as capture (a jump, a gap or a pause starts another).
struct Stretch {
    double from = 0; // file seconds
    double to = 0;
    double startsAt = 0; // capture seconds
    double endsAt = 0;
    std::vector<Heard> moments;
};

std::vector<Stretch> stretchesOf(const std::vector<Heard>& moments)
{
    // Two moments in a row: as much file as capture between them.
    const auto follows = [](const Heard& a, const Heard& b) {
        return b.at > a.at && b.at - a.at < 0.05 && std::abs((b.file - a.file) - (b.at - a.at)) < 0.01;
    };
    std::vector<Stretch> runs;
    for (size_t i = 0; i < moments.size(); ++i) {
        const Heard& h = moments[i];
        // A stretch that straddles a jump or a change of level reads as a
        // moment of its own: left out.
        const bool fits = (i > 0 && follows(moments[i - 1], h)) ||
                          (i + 1 < moments.size() && follows(h, moments[i + 1]));
        if (!fits)
            continue;
        const bool continues = !runs.empty() && h.at - runs.back().endsAt < 0.05 &&
                               std::abs((h.file - runs.back().to) - (h.at - runs.back().endsAt)) < 0.01;
        if (!continues)
            runs.push_back({h.file, h.file, h.at, h.at, {}});
        runs.back().to = h.file;
        runs.back().endsAt = h.at;
        runs.back().moments.push_back(h);
    }
    return runs;
}

std::string describe(const std::vector<Stretch>& runs)
{
    std::string out;
    char line[160];
    for (const Stretch& r : runs) {
        std::snprintf(line, sizeof line, "file %.3f-%.3f s heard at %.3f-%.3f s\n", r.from, r.to, r.startsAt, r.endsAt);
        out += line;
    }
    return out;
}

// A private server, its monitor recorded, Kavio playing to it (chosen by
// name), and the sweep.
class PulseStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.ok()) << "pulseaudio could not be started";
        server_.use();
        capture_ = std::make_unique<MonitorCapture>(kShortCaptureMs);
        ASSERT_TRUE(capture_->ok()) << "parec could not be started";
        ASSERT_TRUE(capture_->waitForMore(0.2)) << "the monitor gives nothing";
        ::unsetenv("KAVIO_AUDIO_DEVICE");
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "pulse");
        ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
        ASSERT_EQ(driverInUse(), "pulse");
        const std::string sweep = "aevalsrc=exprs=0.5*sin(2*PI*(" + std::to_string(kSweepStart) + "*t+" +
                                  std::to_string(kSweepRise / 2) + "*t*t)):s=44100:d=14";
        file_ = AudioFixtures::lavfi("pulse-sweep.flac", sweep, "-ac 2 -c:a flac");
        stream_ = KA_StreamCreateFile(false, file_.c_str(), 0, 0, KA_SAMPLE_FLOAT);
        ASSERT_NE(stream_, 0u);
    }
    void TearDown() override
    {
        if (stream_)
            KA_StreamFree(stream_);
        KA_Free();
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
        ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
    }
    // Plays on until the position reads `at` seconds; returns the position then.
    double playUntil(double at)
    {
        double now = 0;
        EXPECT_TRUE(pollUntil([&] { return (now = seconds(stream_)) >= at; })) << "stuck at " << seconds(stream_);
        return now;
    }
    // What was heard, once the server has played on for longer than any
    // buffer it may hold.
    std::vector<Stretch> heard()
    {
        EXPECT_TRUE(capture_->waitForMore(2.5));
        capture_->stop();
        return stretchesOf(heardMoments(capture_->samples()));
    }
    // Plays the stream; once it is heard, the usual recording gives way to
    // a long one, so the server's sink runs at the latency the stream
    // leaves it (an idle sink renders far ahead: a stream that comes then
    // is heard only after that, so the short one holds it until then).
    // Returns the sink's latency then (seconds).
    double playOnALongSink()
    {
        auto longer = std::make_unique<MonitorCapture>(kLongCaptureMs);
        EXPECT_TRUE(longer->ok()) << "parec could not be started";
        EXPECT_TRUE(KA_ChannelPlay(stream_, false));
        EXPECT_TRUE(pollUntil([&] { return capture_->heardSound(); })) << "the stream is never heard";
        capture_ = std::move(longer);
        const std::regex configured("configured ([0-9]+) usec");
        std::smatch found;
        std::string sinks;
        double latency = 0;
        EXPECT_TRUE(pollUntil([&] {
            sinks = server_.pactl("list sinks");
            latency = std::regex_search(sinks, found, configured) ? std::stod(found[1]) / 1e6 : 0;
            return latency >= 0.3;
        })) << sinks;
        return latency;
    }

    PulseServer server_;
    std::unique_ptr<MonitorCapture> capture_;
    std::filesystem::path file_;
    KA_HSTREAM stream_ = 0;
};

} // namespace

TEST_F(PulseStream, AsksTheServerForALongBufferSoThatItWakesSeldom)
{
    // With nothing holding it shorter, the server's sink renders over half
    // a second ahead, so it wakes seldom; the stream's own buffer on the
    // server holds more than that.
    EXPECT_GE(playOnALongSink(), 0.5);
    // What the server holds of the stream grows as the stream fills it: on a
    // busy machine that takes a while after the start.
    const std::regex buffered("Buffer Latency: ([0-9]+) usec");
    std::smatch found;
    std::string listing;
    EXPECT_TRUE(pollUntil([&] {
        listing = server_.streams();
        return std::regex_search(listing, found, buffered) && std::stol(found[1]) >= 600000;
    })) << listing;
    KA_INFO info{};
    ASSERT_TRUE(KA_GetInfo(&info));
    EXPECT_GE(info.latency, 1100u) << "the stream's buffer and its sink's part";
}

TEST_F(PulseStream, ASeekIsHeardAtOnceAndThePositionShowsWhatIsHeard)
{
    // On a sink that renders far ahead: each seek is heard at once only if
    // the server rewinds what its sink rendered. Three of them, each from
    // a moment the sink stands elsewhere in its block.
    const double sink = playOnALongSink();
    const std::vector<std::pair<double, double>> seeks = {{1.2, 5.0}, {5.8, 9.0}, {9.9, 2.0}};
    std::vector<double> before;
    for (const auto& [from, to] : seeks) {
        before.push_back(playUntil(from));
        ASSERT_TRUE(KA_ChannelSetPosition(stream_, KA_ChannelSeconds2Bytes(stream_, to), KA_POS_BYTE));
        // The position reads the new place at once.
        EXPECT_NEAR(seconds(stream_), to, 0.05);
    }
    const double atStop = playUntil(3.0);
    ASSERT_TRUE(KA_ChannelStop(stream_));
    const std::vector<Stretch> runs = heard();
    ASSERT_EQ(runs.size(), seeks.size() + 1) << describe(runs);
    // How late a seek may be heard: the output's thread makes it, and on a
    // loaded machine it may wait a while to run. A sink played out instead
    // of rewound would make it a whole sink's latency late.
    const double late = std::max(kBound, std::min(0.35, sink / 2));
    for (size_t i = 0; i < seeks.size(); ++i) {
        const Stretch& old = runs[i];
        const Stretch& next = runs[i + 1];
        // The old place is heard up to where the position stood at least;
        // what the sink had rendered ahead is kept by the recording.
        EXPECT_GE(old.to, before[i] - kBound) << describe(runs);
        EXPECT_LE(old.to, before[i] + sink + kBound) << describe(runs);
        // The new place starts where the position stood, by the old place's
        // clock: its start lies that far back from where it shows.
        const double oldAtBefore = old.startsAt + (before[i] - old.from);
        const double nextAtStart = next.startsAt - (next.from - seeks[i].second);
        EXPECT_GE(nextAtStart - oldAtBefore, -0.02) << "seek " << i << "\n" << describe(runs);
        EXPECT_LE(nextAtStart - oldAtBefore, late) << "seek " << i << "\n" << describe(runs);
        EXPECT_LE(next.from - seeks[i].second, sink + kBound) << describe(runs);
    }
    // On up to the stop.
    EXPECT_NEAR(runs.back().to, atStop, kBound) << describe(runs);
}

TEST_F(PulseStream, TheAnalyserReadsWhatThePositionShows)
{
    // On a sink that renders far ahead, the frames heard were rendered
    // longer ago than the stream's buffer: the samples and the spectrum
    // read at the position (what is heard, as the test above shows) are
    // still the sweep's at that moment, not silence.
    playOnALongSink();
    constexpr int kFrames = 2048;
    constexpr double kRate = 44100.0;
    int looks = 0;
    double at = 0;
    while (looks < 12) {
        at = playUntil(at + 0.25);
        std::vector<float> samples(2 * kFrames);
        float spectrum[1024];
        const double before = seconds(stream_);
        const auto bytes = KA_ChannelGetData(stream_, samples.data(), 2 * kFrames * 4 | KA_DATA_FLOAT);
        ASSERT_EQ(KA_ChannelGetData(stream_, spectrum, KA_DATA_FFT2048), 1024u * 4);
        const double after = seconds(stream_);
        ASSERT_EQ(bytes, 2u * kFrames * 4);
        if (KA_ChannelIsActive(stream_) != KA_ACTIVE_PLAYING)
            break;
        // The sweep's moment in the last stretch of the left channel, and
        // so the moment they end at.
        std::vector<float> left(kFrames);
        for (int i = 0; i < kFrames; ++i)
            left[i] = samples[2 * static_cast<size_t>(i)];
        const std::vector<Heard> moments = heardMoments(left, static_cast<int>(kRate));
        ASSERT_FALSE(moments.empty()) << "the samples read at " << before << " s hold no tone";
        const double moment = moments.back().file + (kFrames / kRate - moments.back().at);
        EXPECT_GE(moment, before - 0.03) << "samples read between " << before << " and " << after << " s";
        EXPECT_LE(moment, after + 0.03) << "samples read between " << before << " and " << after << " s";
        // The spectrum's loudest bin is the sweep's frequency then (bins of
        // 21.5 Hz: the sweep crosses one in a tenth of a second).
        const int loudest = static_cast<int>(std::max_element(spectrum, spectrum + 1024) - spectrum);
        const double expected = (kSweepStart + kSweepRise * (before + after) / 2) * 2048 / kRate;
        EXPECT_NEAR(loudest, expected, 2.5) << "the spectrum read between " << before << " and " << after << " s";
        ++looks;
    }
    EXPECT_EQ(looks, 12);
}

TEST_F(PulseStream, APauseIsHeardAtOnceAndPlayGoesOnFromWhereItStopped)
{
    ASSERT_TRUE(KA_ChannelPlay(stream_, false));
    const double before = playUntil(1.0);
    ASSERT_TRUE(KA_ChannelPause(stream_));
    ASSERT_TRUE(capture_->waitForMore(1.0));
    EXPECT_NEAR(seconds(stream_), before, 0.05) << "the position stands still while paused";
    ASSERT_TRUE(KA_ChannelPlay(stream_, false));
    const double atStop = playUntil(before + 1.0);
    ASSERT_TRUE(KA_ChannelStop(stream_));
    const std::vector<Stretch> runs = heard();
    ASSERT_EQ(runs.size(), 2u) << describe(runs);
    EXPECT_NEAR(runs[0].to, before, kBound) << describe(runs);
    // Nothing lost or heard twice across the pause.
    EXPECT_NEAR(runs[1].from, runs[0].to, 0.03) << describe(runs);
    EXPECT_GE(runs[1].startsAt - runs[0].endsAt, 0.8) << describe(runs);
    EXPECT_NEAR(runs[1].to, atStop, kBound) << describe(runs);
}

TEST_F(PulseStream, AVolumeChangeIsHeardAtOnceWithoutASkip)
{
    ASSERT_TRUE(KA_ChannelPlay(stream_, false));
    const double before = playUntil(1.0);
    ASSERT_TRUE(KA_ChannelSetAttribute(stream_, KA_ATTRIB_VOL, 0.25f));
    playUntil(before + 1.0);
    ASSERT_TRUE(KA_ChannelStop(stream_));
    const std::vector<Stretch> runs = heard();
    ASSERT_EQ(runs.size(), 1u) << "played on without a skip\n" << describe(runs);
    // Loud (0.5) up to where the position stood, a quarter of it after.
    double quietFrom = -1;
    for (const Heard& h : runs[0].moments)
        if (h.level < 0.25 && quietFrom < 0)
            quietFrom = h.file;
        else if (h.level >= 0.25)
            quietFrom = -1;
    ASSERT_GE(quietFrom, 0) << "never quiet";
    EXPECT_NEAR(quietFrom, before, kBound);
}

TEST_F(PulseStream, AVolumeStepIsNeverBesideAudioFromElsewhereInTheFile)
{
    // Steps down and up while it plays: each one goes back to just past
    // what is heard and renders again from there. Every moment heard, the
    // steps' own included, lies on one line of file against time.
    ASSERT_TRUE(KA_ChannelPlay(stream_, false));
    double at = playUntil(0.8);
    for (int step = 0; step < 6; ++step) {
        ASSERT_TRUE(KA_ChannelSetAttribute(stream_, KA_ATTRIB_VOL, step % 2 == 0 ? 0.3f : 1.0f));
        at = playUntil(at + 0.35);
    }
    ASSERT_TRUE(KA_ChannelStop(stream_));
    EXPECT_TRUE(capture_->waitForMore(2.5));
    capture_->stop();
    const std::vector<Heard> moments = heardMoments(capture_->samples());
    const std::vector<Stretch> runs = stretchesOf(moments);
    ASSERT_EQ(runs.size(), 1u) << describe(runs);
    const double offset = runs[0].startsAt - runs[0].from;
    int astray = 0;
    std::string seen;
    for (const Heard& h : moments)
        if (h.at > runs[0].startsAt && h.at < runs[0].endsAt && std::abs(h.at - h.file - offset) > 0.01) {
            ++astray;
            seen += std::to_string(h.at) + " s reads file " + std::to_string(h.file) + " s\n";
        }
    EXPECT_EQ(astray, 0) << seen << describe(runs);
}

TEST_F(PulseStream, AnEqualizerChangeIsHeardAtOnce)
{
    // A flat band at first; then a deep cut, wide around the sweep's
    // frequency at 1 s (600 Hz).
    const KA_HFX band = KA_ChannelSetFX(stream_, KA_FX_PARAMEQ, 0);
    ASSERT_NE(band, 0u);
    const KA_PARAMEQ flat{600.0f, 24.0f, 0.0f};
    ASSERT_TRUE(KA_FXSetParameters(band, &flat));
    ASSERT_TRUE(KA_ChannelPlay(stream_, false));
    const double before = playUntil(1.0);
    const KA_PARAMEQ cut{600.0f, 24.0f, -15.0f};
    ASSERT_TRUE(KA_FXSetParameters(band, &cut));
    playUntil(before + 1.0);
    ASSERT_TRUE(KA_ChannelStop(stream_));
    // The band's filter settles at the change: the sweep may read as two
    // stretches there, one right after the other.
    const std::vector<Stretch> runs = heard();
    ASSERT_GE(runs.size(), 1u);
    ASSERT_LE(runs.size(), 2u) << describe(runs);
    EXPECT_NEAR(runs.back().to, before + 1.0, kBound) << describe(runs);
    // At the old level up to where the position stood, cut after it.
    double quietFrom = -1;
    for (const Stretch& r : runs)
        for (const Heard& h : r.moments)
            if (h.level < 0.25 && quietFrom < 0)
                quietFrom = h.file;
            else if (h.level >= 0.25)
                quietFrom = -1;
    ASSERT_GE(quietFrom, 0) << "never quiet";
    EXPECT_NEAR(quietFrom, before, kBound) << describe(runs);
}

TEST_F(PulseStream, AVolumeChangeRightAfterAGaplessJoinLeavesTheEndOfTheTrackBeforeIt)
{
    // The first track is the sweep's first two seconds, the next one its
    // stretch from 6 s on, linked to follow it.
    const std::string later = "aevalsrc=exprs=0.5*sin(2*PI*(" + std::to_string(kSweepStart) + "*(t+6)+" +
                              std::to_string(kSweepRise / 2) + "*(t+6)*(t+6))):s=44100:d=4";
    const auto nextFile = AudioFixtures::lavfi("pulse-sweep-later.flac", later, "-ac 2 -c:a flac");
    const std::string early = "aevalsrc=exprs=0.5*sin(2*PI*(" + std::to_string(kSweepStart) + "*t+" +
                              std::to_string(kSweepRise / 2) + "*t*t)):s=44100:d=2";
    const auto firstFile = AudioFixtures::lavfi("pulse-sweep-early.flac", early, "-ac 2 -c:a flac");
    KA_StreamFree(stream_);
    stream_ = KA_StreamCreateFile(false, firstFile.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    const KA_HSTREAM next = KA_StreamCreateFile(false, nextFile.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(stream_, 0u);
    ASSERT_NE(next, 0u);
    ASSERT_TRUE(KA_ChannelSetNext(stream_, next));
    ASSERT_TRUE(KA_ChannelPlay(stream_, false));
    // The next one takes over as soon as the first one's last frame is
    // rendered, long before it is heard: the volume changes then.
    ASSERT_TRUE(pollUntil([&] { return KA_ChannelIsActive(next) == KA_ACTIVE_PLAYING; }));
    ASSERT_TRUE(KA_ChannelSetAttribute(next, KA_ATTRIB_VOL, 0.25f));
    ASSERT_TRUE(pollUntil([&] { return seconds(next) >= 1.0; }));
    ASSERT_TRUE(KA_ChannelStop(next));
    const std::vector<Stretch> runs = heard();
    KA_StreamFree(next);
    ASSERT_EQ(runs.size(), 2u) << describe(runs);
    EXPECT_NEAR(runs[0].to, 2.0, 0.03) << "the first track is heard to its end\n" << describe(runs);
    EXPECT_NEAR(runs[1].from, 6.0, 0.03) << describe(runs);
    EXPECT_LT(runs[1].startsAt - runs[0].endsAt, 0.05) << "joined without a gap\n" << describe(runs);
    EXPECT_LT(runs[1].moments.back().level, 0.25) << "the new volume is heard";
}
