// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the library store and the importer.
//
// Targets (median, Release): fetching all 100k tracks sorted by any column
// as the songs list takes them (BM_FetchListBy),
// and a substring search over them, under 150 ms (the search box waits
// 300 ms after the last key); the first rows of a sorted fetch well under
// that; 10k inserts in one transaction under 1 s; importing files (tags read
// and stored in a new library) at no less than 0.8x the rate of a bare
// tag-reading loop on as many threads over the same files, at 1k and at
// 100k files. BM_ImportAgainstBareLoop times both in each iteration and
// prints the ratio (over all iterations, and the median and the lowest of
// the iterations' own).

#include "BenchLibrary.h"

#include "medialibrary/MLController.h"
#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLFilesProcessor.h"
#include "medialibrary/MLSortType.h"
#include "medialibrary/MLTracksRepository.h"
#include "tags/TagLibWrapper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kavio;
using namespace kavio::bench;
namespace fs = std::filesystem;

const int insertTracks = scaled(10000);

// `asList`: the whole fetch as the songs list takes it (the order of every
// track; records built only for the rows later drawn, see MLTrackList);
// else every record built.
void fetchAllSorted(benchmark::State& state, MLSortType sort, bool asList)
{
    MLDatabase& db = library();
    std::size_t count = 0;
    for (auto _ : state) {
        if (asList) {
            auto list = db.tracks().fetchTrackList(std::nullopt, {}, sort, true);
            count = list.size();
            benchmark::DoNotOptimize(list);
        } else {
            auto tracks = db.tracks().fetchTracks(std::nullopt, {}, sort, true);
            count = tracks.size();
            benchmark::DoNotOptimize(tracks);
        }
    }
    state.counters["tracks"] = static_cast<double>(count);
}

void fetchFirstRows(benchmark::State& state, MLSortType sort)
{
    MLDatabase& db = library();
    for (auto _ : state) {
        auto page = db.tracks().fetchFirstTracks(std::nullopt, sort, true, 256);
        benchmark::DoNotOptimize(page);
    }
}

// BM_FetchAllBy/<column> (every record built), BM_FetchListBy/<column> (the
// list the songs view shows) and BM_FetchFirstRowsBy/<column> for every sort
// column.
[[maybe_unused]] const bool registeredFetches = [] {
    for (const MLSortType sort : allMLSortTypes) {
        const std::string column = rawValue(sort);
        benchmark::RegisterBenchmark(("BM_FetchAllBy/" + column).c_str(),
                                     [sort](benchmark::State& state) { fetchAllSorted(state, sort, false); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BM_FetchListBy/" + column).c_str(),
                                     [sort](benchmark::State& state) { fetchAllSorted(state, sort, true); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BM_FetchFirstRowsBy/" + column).c_str(),
                                     [sort](benchmark::State& state) { fetchFirstRows(state, sort); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
    return true;
}();

void BM_SearchSubstring(benchmark::State& state)
{
    MLDatabase& db = library();
    std::size_t count = 0;
    for (auto _ : state) {
        auto tracks = db.tracks().fetchTracks(QString("ight"), {}, MLSortType::title, true);
        count = tracks.size();
        benchmark::DoNotOptimize(tracks);
    }
    state.counters["found"] = static_cast<double>(count);
}

void BM_Insert10kInOneTransaction(benchmark::State& state)
{
    const auto items = makeTracks(insertTracks, 0, 2);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = scratchPath(QString("insert-%1.kmldb").arg(round++));
        auto db = std::make_unique<MLDatabase>(path);
        state.ResumeTiming();
        db->tracks().saveTracks(items, false);
        state.PauseTiming();
        db.reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path + suffix);
        state.ResumeTiming();
    }
}

// `count` audio files: hard links to four files made by the ffmpeg command
// line in a few encodings.
QList<QUrl> importUrls(int count)
{
    const fs::path dir = fs::path(scratch().path().toStdString()) / ("audio-" + std::to_string(count));
    const fs::path sources = fs::path(scratch().path().toStdString()) / "sources";
    const char* kinds[] = {"mp3", "flac", "ogg", "m4a"};
    if (!fs::exists(sources)) {
        fs::create_directories(sources);
        for (const char* kind : kinds) {
            const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                        "sine=frequency=440:duration=3 -metadata title=Bench -metadata artist=Kavio "
                                        "-metadata album=Benchmarks -metadata track=3/9 '" +
                                        (sources / (std::string("source.") + kind)).string() + "'";
            if (std::system(command.c_str()) != 0)
                std::abort();
        }
    }
    fs::create_directories(dir);
    QList<QUrl> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        const char* kind = kinds[i % std::size(kinds)];
        const fs::path file = dir / ("file" + std::to_string(i) + "." + kind);
        if (!fs::exists(file))
            fs::create_hard_link(sources / (std::string("source.") + kind), file);
        list << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    }
    return list;
}

// Each iteration times a bare loop of the same tag reads on as many threads
// as the importer uses, then the import of the same files into a new
// library (tags read, then stored), and prints both rates and their ratio.
void BM_ImportAgainstBareLoop(benchmark::State& state)
{
    const int count = scaled(static_cast<int>(state.range(0)));
    const QList<QUrl> urls = importUrls(count);
    std::vector<QString> paths;
    QStringList pathList;
    for (const QUrl& url : urls) {
        paths.push_back(url.toLocalFile());
        pathList << paths.back();
    }
    TagLibWrapper wrapper;
    MLFilesProcessor processor;
    using Clock = std::chrono::steady_clock;
    double bareSeconds = 0, importSeconds = 0, storeSeconds = 0;
    std::vector<double> ratios; // of each iteration: the bare loop and the import side by side
    int round = 0;
    for (auto _ : state) {
        const auto bareStart = Clock::now();
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < MLFilesProcessor::maxConcurrentReads; ++t) {
            threads.emplace_back([&] {
                for (std::size_t i = next++; i < paths.size(); i = next++) {
                    auto item = wrapper.getItemInfo(paths[i]);
                    benchmark::DoNotOptimize(item);
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        const auto bareEnd = Clock::now();

        const QString path = scratchPath(QString("import-%1-%2.kmldb").arg(count).arg(round++));
        auto db = std::make_unique<MLDatabase>(path);
        const auto importStart = Clock::now();
        // As the library controller imports: batches stored as they come.
        processor.processPaths(pathList, MLController::importBatchSize, [&](std::vector<MLTrackItem> batch) {
            const auto storeStart = Clock::now();
            db->tracks().saveTracks(batch, false);
            storeSeconds += std::chrono::duration<double>(Clock::now() - storeStart).count();
        });
        const auto importEnd = Clock::now();
        db.reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path + suffix);

        const double seconds = std::chrono::duration<double>(importEnd - importStart).count();
        const double bare = std::chrono::duration<double>(bareEnd - bareStart).count();
        bareSeconds += bare;
        importSeconds += seconds;
        ratios.push_back(bare / seconds);
        state.SetIterationTime(seconds);
    }
    const double files = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["files"] = count;
    state.counters["import_per_s"] = files / importSeconds;
    state.counters["bare_per_s"] = files / bareSeconds;
    state.counters["ratio"] = bareSeconds / importSeconds; // import rate over bare rate, all iterations
    // The median of the iterations' own ratios: one iteration that met a
    // burst of load elsewhere on the machine doesn't move it.
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.empty() ? 0.0 : ratios.front();
    // The share of the import the storing thread spent storing: near 1, it
    // is the long pole and the readers wait for it.
    state.counters["store_busy"] = storeSeconds / importSeconds;
    // The storing thread's time per row, in microseconds: what the readers
    // must not outrun for the import to keep their pace.
    state.counters["store_us_per_row"] = files > 0 ? storeSeconds * 1e6 / files : 0.0;
}

BENCHMARK(BM_SearchSubstring)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Insert10kInOneTransaction)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportAgainstBareLoop)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
