// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistManager.h"
#include "playback/PlaylistPLS.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace kavio {
namespace {

std::vector<PlaylistItem> makeEntries(int n)
{
    std::vector<PlaylistItem> items;
    items.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        PlaylistItem item(QStringLiteral("/home/user/Music/Artist %1/Album %2/%3 - Track title number %3.flac")
                              .arg(i % 97)
                              .arg(i % 13)
                              .arg(i));
        item.title = QStringLiteral("Artist %1 - Track title number %2").arg((i * 7919) % 1000).arg(i);
        item.duration = 180 + i % 120;
        items.push_back(std::move(item));
    }
    return items;
}

struct Folder {
    QTemporaryDir dir;
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
};

void BM_M3URead(benchmark::State& state)
{
    Folder folder;
    const QString path = folder.file(QStringLiteral("big.m3u"));
    PlaylistM3U format;
    format.save(makeEntries(int(state.range(0))), path, false);
    for (auto _ : state) {
        auto items = format.read(path);
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_M3URead)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_M3UWrite(benchmark::State& state)
{
    Folder folder;
    const QString path = folder.file(QStringLiteral("big.m3u"));
    const auto items = makeEntries(int(state.range(0)));
    PlaylistM3U format;
    for (auto _ : state)
        format.save(items, path, false);
}
BENCHMARK(BM_M3UWrite)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PLSRead(benchmark::State& state)
{
    Folder folder;
    const QString path = folder.file(QStringLiteral("big.pls"));
    PlaylistPLS format;
    format.save(makeEntries(int(state.range(0))), path, false);
    for (auto _ : state) {
        auto items = format.read(path);
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_PLSRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PLSWrite(benchmark::State& state)
{
    Folder folder;
    const QString path = folder.file(QStringLiteral("big.pls"));
    const auto items = makeEntries(int(state.range(0)));
    PlaylistPLS format;
    for (auto _ : state)
        format.save(items, path, false);
}
BENCHMARK(BM_PLSWrite)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortByTitle(benchmark::State& state)
{
    const auto items = makeEntries(int(state.range(0)));
    PlaylistManager queue;
    for (auto _ : state) {
        state.PauseTiming();
        queue.clear();
        queue.appendRestoredItems(items);
        state.ResumeTiming();
        queue.sortByTitle();
        benchmark::DoNotOptimize(queue.count()); // waits for the sort
    }
}
BENCHMARK(BM_SortByTitle)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state)
{
    PlaylistManager queue;
    queue.appendRestoredItems(makeEntries(int(state.range(0))));
    std::atomic<int> told{0};
    queue.setPlaylistChangedCallback([&] { ++told; });
    for (auto _ : state) {
        queue.selectAll();
        benchmark::DoNotOptimize(queue.count());
    }
}
BENCHMARK(BM_SelectAll)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kavio

int main(int argc, char** argv)
{
    // The queue hands its trailing tag reads to the main thread's loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
