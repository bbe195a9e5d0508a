// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixtures/audio/AudioFixtures.h"
#include "tags/TagLibWrapper.h"

#include <benchmark/benchmark.h>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using kavio::TagLibItem;
using kavio::TagLibWrapper;
using kavio::test::AudioFixtures;

// Only the variable's presence counts, so even an empty value selects the small sets: 200 queue
// files instead of 10000 and 8 cover files instead of 64.
bool quick() { return std::getenv("KAVIO_BENCH_QUICK") != nullptr; }

// Created on the first call and the same folder afterwards. The process id in its name keeps two
// runs at once apart, and main() deletes the whole tree at the end.
fs::path workDir()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("kavio-tags-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// 10k paths (hard links to a few tagged files of several formats, so the
// disk cache holds them all and the numbers show parsing, not the disk).
const std::vector<QString>& queueFiles()
{
    static const std::vector<QString> files = [] {
        const char* sources[] = {"tagged-v24.mp3", "tagged-v23.mp3", "tagged.flac", "tagged.ogg",       "tagged.opus",
                                 "tagged.m4a",     "tagged.wma",     "tagged.aiff", "tagged-dsd64.dsf", "tagged.wav"};
        const fs::path dir = workDir() / "queue";
        fs::create_directories(dir);
        const int count = quick() ? 200 : 10000;
        std::vector<QString> out;
        for (int i = 0; i < count; ++i) {
            const std::string source = sources[i % std::size(sources)];
            // The index makes each name unique, while the source name behind it keeps the
            // extension: i = 12 gives "12-tagged.flac".
            const fs::path link = dir / (std::to_string(i) + "-" + source);
            // Throws when the link exists already or when the fixtures lie on another file system
            // than the temporary folder, as hard links can't cross one.
            fs::create_hard_link(AudioFixtures::path(source), link);
            out.push_back(QString::fromStdString(link.string()));
        }
        return out;
    }();
    return files;
}

// Files with JPEG-signed covers of 1 to 5 MB, written by the bridge itself.
const std::vector<QString>& coverFiles()
{
    static const std::vector<QString> files = [] {
        const char* sources[] = {"tagged-v24.mp3", "tagged.flac", "tagged.m4a", "tagged.ogg"};
        const fs::path dir = workDir() / "covers";
        const int count = quick() ? 8 : 64;
        // A fixed seed gives the same cover bytes on every run, so timings of different runs
        // compare.
        std::mt19937 rng(7);
        TagLibWrapper wrapper;
        std::vector<QString> out;
        for (int i = 0; i < count; ++i) {
            const fs::path file = AudioFixtures::copy(sources[i % std::size(sources)], dir,
                                                      std::to_string(i) + "-" + sources[i % std::size(sources)]);
            const QString path = QString::fromStdString(file.string());
            TagLibItem item = wrapper.getItemInfo(path);
            // Sizes cycle by five and formats by four, so each format gets every size within 20
            // files: i = 4 is an MP3 with 5 MB, i = 5 a FLAC with 1 MB.
            QByteArray cover(static_cast<qsizetype>((1 + i % 5) * 1024 * 1024), '\0');
            for (auto& c : cover)
                c = static_cast<char>(rng());
            cover[0] = '\xFF';
            cover[1] = '\xD8';
            cover[2] = '\xFF';
            item.albumImageData = cover;
            // A file left without its cover would make the full read look faster than it is, so
            // the run ends here.
            if (!wrapper.saveItem(item))
                std::abort();
            out.push_back(path);
        }
        return out;
    }();
    return files;
}

// Filled by timed() and read by main() after the runs. The keys must match the names passed to
// ratio() there, or no ratio is printed.
std::map<std::string, double>& secondsPerRun()
{
    static std::map<std::string, double> m;
    return m;
}

// Keeps the fastest pass, which other load on the machine disturbs least. The library may call a
// benchmark several times while it settles the iteration count; each call overwrites the entry, so
// the last one stands.
template <typename Body>
void timed(benchmark::State& state, const std::string& name, Body body)
{
    double best = 1e100;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    secondsPerRun()[name] = best;
}

// Runs `read` over `files` on `threads` threads, each taking the next file.
template <typename Read>
void parallel(const std::vector<QString>& files, int threads, Read read)
{
    // The increment hands out each index once, so no file is read twice and a thread stuck on a 5
    // MB cover doesn't hold up the others. A thread ends when its index reaches files.size().
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < files.size(); i = next++)
                read(files[i]);
        });
    }
    // The threads hold references to this function's locals, so all must end before it returns.
    for (auto& th : pool)
        th.join();
}

void BareShortLoop(benchmark::State& state)
{
    // Fetched before timed(), so building the files is not measured.
    const auto& files = queueFiles();
    TagLibWrapper::registerFileTypes();
    timed(state, "bare short", [&] {
        for (const QString& f : files) {
            TagLib::FileRef ref(f.toUtf8().constData(), true, TagLib::AudioProperties::Average);
            if (!ref.isNull() && ref.tag()) {
                benchmark::DoNotOptimize(ref.audioProperties() ? ref.audioProperties()->lengthInSeconds() : 0);
                benchmark::DoNotOptimize(ref.tag()->properties());
            }
        }
    });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}

void ShortRead(benchmark::State& state)
{
    const auto& files = queueFiles();
    TagLibWrapper wrapper;
    timed(state, "short", [&] {
        for (const QString& f : files)
            benchmark::DoNotOptimize(wrapper.getShortItemInfo(f));
    });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}

void BareFullLoop8(benchmark::State& state)
{
    const auto& files = coverFiles();
    TagLibWrapper::registerFileTypes();
    timed(state, "bare full", [&] {
        parallel(files, 8, [](const QString& f) {
            TagLib::FileRef ref(f.toUtf8().constData(), true, TagLib::AudioProperties::Average);
            if (!ref.isNull() && ref.tag())
                benchmark::DoNotOptimize(ref.file()->properties());
        });
    });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}

// All eight threads call getItemInfo() on the one wrapper at the same time.
void FullRead8(benchmark::State& state)
{
    const auto& files = coverFiles();
    TagLibWrapper wrapper;
    timed(state, "full",
          [&] { parallel(files, 8, [&](const QString& f) { benchmark::DoNotOptimize(wrapper.getItemInfo(f)); }); });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}

// Wall time is needed for the threaded benchmarks: the main thread's CPU time leaves out the work
// of the threads it waits for.
BENCHMARK(BareShortLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ShortRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareFullLoop8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FullRead8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& s = secondsPerRun();
    // Prints nothing when a filter left out either benchmark. With 1.5 s against 1.25 s it shows
    // 1.20x.
    auto ratio = [&](const char* ours, const char* bare) {
        if (s.count(ours) && s.count(bare) && s.at(bare) > 0)
            std::printf("%s / %s: %.2fx\n", ours, bare, s.at(ours) / s.at(bare));
    };
    ratio("short", "bare short");
    std::printf("(target for the short read: within 1.20x)\n");
    ratio("full", "bare full");
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing, so leftovers don't change the
    // exit status.
    fs::remove_all(workDir(), ec);
    return 0;
}
