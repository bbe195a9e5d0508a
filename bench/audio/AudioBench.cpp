// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the audio library. Every file is made at start-up in a private
// temporary folder with the ffmpeg command line (DSD with our own writer).

#include "DsfWriter.h"
#include "platform/audio/KavioAudio.h"
#include "platform/audio/mix/FftMagnitudes.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kavio;
namespace fs = std::filesystem;

namespace {

// Measures what the audio library costs beside a bare FFmpeg decode of the same file, and how long
// opening and seeking take. Input files are made on first request in one temporary folder and
// reused by name. A benchmark first calls library(), which starts the shared no-sound device once,
// then runs its loop and reports ratios or times as counters. bareDecode() and fullChain() read
// the same per-thread CPU clock, so their quotient compares like with like. main() removes the
// folder at the end. Setting KAVIO_BENCH_QUICK to any value, even 0, shortens the inputs.
bool quick() { return std::getenv("KAVIO_BENCH_QUICK") != nullptr; }

// CPU time of the calling thread: the decoding channel does all its work
// on it, so a busy machine doesn't skew the ratios.
double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Both parts are joined into one number: 2 s and 500000000 ns give 2.5.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The folder is made on the first call and the same path is returned after that. A failure aborts,
// since no benchmark could get its input.
fs::path workDir()
{
    static fs::path dir = [] {
        // mkdtemp() writes the chosen letters over the X's in this buffer, so it must be a
        // writable string, and the path returned below is the real folder name.
        std::string tmpl = (fs::temp_directory_path() / "kavio-audio-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

// The name alone is the cache key: a second call with the same name returns the existing file even
// if the other arguments differ, so each recipe needs its own name. The check also makes later
// calls cheap enough to sit inside a benchmark loop.
fs::path make(const std::string& name, const std::string& lavfi, const std::string& codec)
{
    const fs::path p = workDir() / name;
    if (!fs::exists(p)) {
        // The command goes through the shell, where the double quotes hold the lavfi graph and the
        // path together as single words. The codec options stay unquoted because they must split
        // into several.
        const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i \"" + lavfi + "\" " +
                                codec + " \"" + p.string() + "\"";
        if (std::system(cmd.c_str()) != 0)
            std::abort();
    }
    return p;
}

double seconds() { return quick() ? 3 : 30; }

fs::path mp3()
{
    return make("chain.mp3", "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds()),
                "-ac 2 -c:a libmp3lame -b:a 192k");
}

// A third of the usual length, 10 s or 1 s in a quick run, as each second holds eight times the
// frames of a 44100 Hz file.
fs::path hiRes()
{
    return make("hires.flac", "sine=frequency=440:sample_rate=352800:duration=" + std::to_string(seconds() / 3),
                "-ac 2 -c:a flac -sample_fmt s32");
}

// There is no -ac 2 here, so the file keeps the single channel of the sine source. BM_SeekLongFlac
// relies on that when it counts 4 bytes to a frame.
fs::path longFlac()
{
    return make("long.flac", "sine=frequency=440:sample_rate=44100:duration=" + std::string(quick() ? "60" : "600"),
                "-c:a flac");
}

// 5644800 is 128 times 44100, the DSD128 rate. BM_Dsd128ToPcm asks for 88200, a 64th of it.
fs::path dsd128()
{
    const fs::path p = workDir() / "tone128.dsf";
    if (!fs::exists(p))
        test::writeDsf(p, 5644800, quick() ? 1 : 5, 1000, nullptr);
    return p;
}

struct Library {
    Library()
    {
        // Set before KA_Init(), so the device starts with it. BM_PlayedMp3EqOff needs the device
        // unpaced, or it would wait out the length of the tone.
        KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 0);
        KA_Init(KA_DEVICE_NOSOUND, 44100, 0);
    }
    ~Library() { KA_Free(); }
};
// Built on the first call. The benchmarks call it ahead of their loops so that starting the device
// isn't part of a measured iteration.
Library& library()
{
    static Library l;
    return l;
}

// FFmpeg alone: demux and decode every packet, nothing else.
double bareDecode(const fs::path& path)
{
    // Opening, probing and closing are inside the measured span, as creating and freeing the
    // stream are in fullChain().
    const double t0 = threadSeconds();
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        std::abort();
    avformat_find_stream_info(fmt, nullptr);
    const AVCodec* dec = nullptr;
    const int idx = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    AVCodecContext* ctx = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(ctx, fmt->streams[idx]->codecpar);
    avcodec_open2(ctx, dec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        // Packets of other streams are skipped. One packet may yield no frame or several, so
        // frames are taken until the decoder has none ready.
        if (pkt->stream_index == idx && avcodec_send_packet(ctx, pkt) >= 0)
            while (avcodec_receive_frame(ctx, frame) >= 0)
                benchmark::DoNotOptimize(frame->data[0]);
        // Runs for skipped packets too: each av_read_frame() hands over a new reference that has
        // to be released.
        av_packet_unref(pkt);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return threadSeconds() - t0;
}

// The player's chain on a decoding channel: decode, preamp and ten bands,
// and a spectrum 30 times a second of audio. Returns wall seconds; `audio`
// gets the seconds of audio processed.
// `eqOff`: the player's chain with its equalizer switched off: the preamp
// fades in to unity and the ten bands stay in place at 0 dB.
double fullChain(const fs::path& path, double& audio, int bands = 10, bool withSpectrum = true, bool eqOff = false)
{
    const double t0 = threadSeconds();
    // With KA_STREAM_DECODE nothing is played: the KA_ChannelGetData() calls below pull the audio
    // through the effects on this thread, where the clock can see the work.
    const KA_HSTREAM d = KA_StreamCreateFile(false, path.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    if (!d)
        std::abort();
    KA_CHANNELINFO info{};
    KA_ChannelGetInfo(d, &info);
    const KA_HFX pre = KA_ChannelSetFX(d, KA_FX_VOLUME, 0);
    KA_FX_VOLUME_PARAM vp{eqOff ? 1.0f : 0.8f, 0.0f, 0.5f, 0};
    KA_FXSetParameters(pre, &vp);
    const float centres[10] = {60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
    // `bands` may be at most 10, the size of `centres`.
    for (int i = 0; i < bands; ++i) {
        // With the equalizer on, the gains run -2, -1, 0, 1, 2 and then repeat, so the bands at
        // 310 and 12000 Hz are at 0 dB even then.
        KA_PARAMEQ p{centres[i], 18.0f, eqOff ? 0.0f : static_cast<float>(i % 5) - 2.0f};
        KA_FXSetParameters(KA_ChannelSetFX(d, KA_FX_PARAMEQ, 0), &p);
    }
    static audio::FftMagnitudes spectrum(1024); // made once, as the player does
    // One thirtieth of a second per read: 1470 frames at 44100 Hz, which makes a stereo buffer of
    // 2940 floats or 11760 bytes.
    const uint32_t chunk = info.freq / 30;
    std::vector<float> buf(static_cast<size_t>(chunk) * info.chans);
    std::vector<float> mono(1024);
    float bins[512];
    uint64_t frames = 0;
    for (;;) {
        const uint32_t got = KA_ChannelGetData(d, buf.data(), static_cast<uint32_t>(buf.size() * 4));
        // Both the error value and 0 end the loop. The error value has to be caught here, before
        // it is divided into a huge frame count.
        if (got == static_cast<uint32_t>(-1) || got == 0)
            break;
        const uint32_t n = got / 4 / info.chans;
        frames += n;
        // A block shorter than 1024 frames, such as a short last one, gets no spectrum; without
        // this test n - 1024 would wrap around, being unsigned.
        if (withSpectrum && n >= 1024) {
            // Mixes the newest 1024 frames to mono: with n = 1470 these are frames 446 to 1469. It
            // reads two samples per frame, so the source must have at least two channels.
            for (uint32_t i = 0; i < 1024; ++i)
                mono[i] = 0.5f * (buf[(n - 1024 + i) * info.chans] + buf[(n - 1024 + i) * info.chans + 1]);
            spectrum.compute(mono.data(), bins);
            benchmark::DoNotOptimize(bins[10]);
        }
    }
    KA_StreamFree(d);
    audio = static_cast<double>(frames) / info.freq;
    return threadSeconds() - t0;
}

// Decodes the file both ways in each iteration, so a change in the machine's speed during the run
// touches both sums.
void chainBenchmark(benchmark::State& state, const fs::path& path)
{
    library();
    double bare = 0, chain = 0, audio = 0;
    for (auto _ : state) {
        bare += bareDecode(path);
        chain += fullChain(path, audio);
    }
    // fullChain() overwrites `audio` on each call, so it holds one pass and is multiplied by the
    // iterations: 30 s over 3 iterations in 0.9 s of CPU time gives 100.
    state.counters["realtime_x"] = audio * static_cast<double>(state.iterations()) / chain;
    state.counters["chain_vs_bare"] = chain / bare; // target: at most 1.5 for the MP3 (ten bands on)
}

void BM_ChainMp3At44k(benchmark::State& state) { chainBenchmark(state, mp3()); }
// Splits the chain's cost into parts: the first argument is the number of bands, the second turns
// the spectrum on. The preamp stays in for all combinations, so {0, 0} is the channel with the
// preamp alone.
void BM_ChannelOnlyMp3(benchmark::State& state)
{
    library();
    double bare = 0, chain = 0, audio = 0;
    for (auto _ : state) {
        // mp3() is evaluated before bareDecode() reads its clock, so making the file on first use
        // doesn't count towards the ratio.
        bare += bareDecode(mp3());
        chain += fullChain(mp3(), audio, static_cast<int>(state.range(0)), state.range(1) != 0);
    }
    state.counters["chain_vs_bare"] = chain / bare;
}
void BM_ChainFlacAt352k(benchmark::State& state) { chainBenchmark(state, hiRes()); }

// What a player pays by default: equalizer off (its effects in place but
// neutral), spectrum on.
void BM_PlayerChainMp3EqOff(benchmark::State& state)
{
    library();
    double bare = 0, chain = 0, audio = 0;
    for (auto _ : state) {
        bare += bareDecode(mp3());
        chain += fullChain(mp3(), audio, 10, true, true);
    }
    state.counters["chain_vs_bare"] = chain / bare; // target: at most 1.3
}

// The played path on the no-sound device running unpaced: decode, effects,
// the sample tap, conversion to the output and the mix, all on the output
// thread. The process's CPU time against a bare decode's.
void BM_PlayedMp3EqOff(benchmark::State& state)
{
    library();
    double bare = 0, played = 0;
    for (auto _ : state) {
        bare += bareDecode(mp3());
        timespec a{}, b{};
        // The process clock is needed here because the work runs on the output thread, which
        // threadSeconds() on this thread would miss.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        const KA_HSTREAM s = KA_StreamCreateFile(false, mp3().c_str(), 0, 0, KA_SAMPLE_FLOAT);
        if (!s)
            std::abort();
        const KA_HFX pre = KA_ChannelSetFX(s, KA_FX_VOLUME, 0);
        KA_FX_VOLUME_PARAM vp{1.0f, 0.0f, 0.5f, 0};
        KA_FXSetParameters(pre, &vp);
        for (int i = 0; i < 10; ++i) {
            KA_PARAMEQ p{60.0f * static_cast<float>(i + 1), 18.0f, 0.0f};
            KA_FXSetParameters(KA_ChannelSetFX(s, KA_FX_PARAMEQ, 0), &p);
        }
        KA_ChannelPlay(s, false);
        // Sleeping between polls keeps this thread's own CPU time, which the process clock also
        // counts, small.
        while (KA_ChannelIsActive(s) == KA_ACTIVE_PLAYING)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        KA_StreamFree(s);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        // The nanosecond difference may be negative and still adds up: from 1.9 s to 3.1 s is 2 -
        // 0.8 = 1.2.
        played += static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9;
    }
    state.counters["played_vs_bare"] = played / bare;
}

void BM_Dsd128ToPcm(benchmark::State& state)
{
    library();
    const fs::path path = dsd128();
    double audio = 0;
    for (auto _ : state) {
        const KA_HSTREAM d = KA_DSD_StreamCreateFile(false, path.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE,
                                                     88200);
        std::vector<float> buf(8192 * 2);
        uint64_t bytes = 0;
        for (;;) {
            const uint32_t got = KA_ChannelGetData(d, buf.data(), static_cast<uint32_t>(buf.size() * 4));
            if (got == static_cast<uint32_t>(-1) || got == 0)
                break;
            bytes += got;
        }
        // A frame is two floats, 8 bytes, so 705600 bytes are one second of audio.
        audio += static_cast<double>(bytes) / (88200.0 * 8);
        KA_StreamFree(d);
    }
    // kIsRate divides the sum by the measured time, giving seconds of audio converted per second.
    state.counters["audio_s_per_s"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}

void BM_OpenLocalFile(benchmark::State& state)
{
    library();
    const fs::path path = mp3();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const KA_HSTREAM s = KA_StreamCreateFile(false, path.c_str(), 0, 0, KA_SAMPLE_FLOAT); // decodes the first block
        // Read before the null check and the free, so open_ms covers the opening alone.
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!s)
            std::abort();
        KA_StreamFree(s);
    }
    state.counters["open_ms"] = total / static_cast<double>(state.iterations()); // target: under 30
}

// A loopback HTTP server that answers every request with the MP3.
class LoopbackServer {
public:
    explicit LoopbackServer(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        body_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which lets the system choose a free one; getsockname() below reads
        // back which it was.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, once the body, socket and port are set, since the thread reads members
        // without a lock. It holds `this`, so the object must stay where it is.
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                // accept() fails once the destructor shuts the socket down, and that is how the
                // thread ends.
                if (c < 0)
                    return;
                char req[2048];
                if (::read(c, req, sizeof req) > 0) {
                    // No length is sent: under HTTP/1.0 closing the connection marks the end of
                    // the body.
                    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
                    if (::write(c, head.data(), head.size()) > 0)
                        if (::write(c, body_.data(), body_.size()) < 0) {
                        }
                }
                ::close(c);
            }
        });
    }
    // The shutdown wakes a blocked accept(); without it the join would wait forever.
    ~LoopbackServer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stream.mp3"; }

private:
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

void BM_OpenLoopbackStream(benchmark::State& state)
{
    library();
    LoopbackServer server(mp3());
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const KA_HSTREAM s = KA_StreamCreateURL(server.url().c_str(), 0, KA_SAMPLE_FLOAT, nullptr, nullptr);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!s)
            std::abort();
        KA_StreamFree(s);
    }
    state.counters["open_ms"] = total / static_cast<double>(state.iterations());
}

void BM_SeekLongFlac(benchmark::State& state)
{
    library();
    const KA_HSTREAM d = KA_StreamCreateFile(false, longFlac().c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    // One mono float per frame, hence 4 bytes.
    const uint64_t frames = KA_ChannelGetLength(d, KA_POS_BYTE) / 4;
    // The fixed seed gives each run the same sequence of positions.
    std::mt19937_64 rng(42);
    float v[16];
    for (auto _ : state) {
        // Staying 16 frames short of the end leaves room for the full 16-float read. The file must
        // be longer than 16 frames.
        const uint64_t f = rng() % (frames - 16);
        KA_ChannelSetPosition(d, f * 4, KA_POS_BYTE);
        benchmark::DoNotOptimize(KA_ChannelGetData(d, v, sizeof v));
    }
    KA_StreamFree(d);
}

} // namespace

BENCHMARK(BM_ChainMp3At44k)->Unit(benchmark::kMillisecond)->Iterations(3);
// Bare channel, ten bands alone, spectrum alone.
BENCHMARK(BM_ChannelOnlyMp3)->Args({0, 0})->Args({10, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChainFlacAt352k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlayerChainMp3EqOff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlayedMp3EqOff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Dsd128ToPcm)->Unit(benchmark::kMillisecond)->Iterations(2);
// No fixed iteration count from here on: the benchmark library chooses one, as a single open or
// seek is short.
BENCHMARK(BM_OpenLocalFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLoopbackStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekLongFlac)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    library().~Library();
    std::error_code ec;
    // The error_code form reports a failed removal in `ec` instead of throwing.
    fs::remove_all(workDir(), ec);
    return 0;
}
