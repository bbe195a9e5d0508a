// Speed of the library store and the importer.
//
// Targets (median, Release): fetching all 100k tracks sorted, and a
// substring search over them, under 150 ms (the search box waits 300 ms
// after the last key); 10k inserts in one transaction under 1 s; importing
// 2k files at no less than 0.8x the rate of a bare tag-reading loop on 8
// threads over the same files.

#include "BenchLibrary.h"

#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLFilesProcessor.h"
#include "medialibrary/MLTracksRepository.h"
#include "tags/TagLibWrapper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

namespace {

using namespace kavio;
using namespace kavio::bench;
namespace fs = std::filesystem;

const int insertTracks = scaled(10000);
const int importFiles = scaled(2000);

void fetchAllSorted(benchmark::State& state, MLSortType sort)
{
    MLDatabase& db = library();
    std::size_t count = 0;
    for (auto _ : state) {
        auto tracks = db.tracks().fetchTracks(std::nullopt, {}, sort, true);
        count = tracks.size();
        benchmark::DoNotOptimize(tracks);
    }
    state.counters["tracks"] = static_cast<double>(count);
}

void BM_FetchAllByTitle(benchmark::State& state) { fetchAllSorted(state, MLSortType::title); }
void BM_FetchAllByArtist(benchmark::State& state) { fetchAllSorted(state, MLSortType::artist); }
void BM_FetchAllByGenre(benchmark::State& state) { fetchAllSorted(state, MLSortType::genre); }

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

// 2k audio files: a few encodings made by the ffmpeg command line, copied.
const QList<QUrl>& importUrls()
{
    static const QList<QUrl> urls = [] {
        const fs::path dir = fs::path(scratch().path().toStdString()) / "audio";
        fs::create_directories(dir);
        const char* kinds[] = {"mp3", "flac", "ogg", "m4a"};
        for (const char* kind : kinds) {
            const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                        "sine=frequency=440:duration=3 -metadata title=Bench -metadata artist=Kavio "
                                        "-metadata album=Benchmarks -metadata track=3/9 '"
                                        + (dir / (std::string("source.") + kind)).string() + "'";
            if (std::system(command.c_str()) != 0)
                std::abort();
        }
        QList<QUrl> list;
        for (int i = 0; i < importFiles; ++i) {
            const char* kind = kinds[i % std::size(kinds)];
            const fs::path file = dir / ("file" + std::to_string(i) + "." + kind);
            fs::copy_file(dir / (std::string("source.") + kind), file, fs::copy_options::overwrite_existing);
            list << QUrl::fromLocalFile(QString::fromStdString(file.string()));
        }
        return list;
    }();
    return urls;
}

void BM_ImportFiles(benchmark::State& state)
{
    const auto& urls = importUrls();
    MLFilesProcessor processor;
    for (auto _ : state) {
        auto items = processor.processUrls(urls);
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * urls.size());
}

// The same full reads in a bare loop of 8 threads: what the importer is measured against.
void BM_BareTagReadLoop8Threads(benchmark::State& state)
{
    const auto& urls = importUrls();
    std::vector<QString> paths;
    for (const QUrl& url : urls)
        paths.push_back(url.toLocalFile());
    TagLibWrapper wrapper;
    for (auto _ : state) {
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
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}

BENCHMARK(BM_FetchAllByTitle)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FetchAllByArtist)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FetchAllByGenre)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchSubstring)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Insert10kInOneTransaction)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareTagReadLoop8Threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

