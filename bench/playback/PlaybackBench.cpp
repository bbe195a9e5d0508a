// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistCUE.h"
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistManager.h"
#include "playback/PlaylistPLS.h"
#include "playback/PlaylistText.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace kavio {
namespace {

// Times playlist file reading and writing, CUE parsing, sorting and selecting on generated data.
// Each benchmark takes its size from range(0) and builds its input with makeEntries or bigSheet
// before the loop, so generating it isn't measured. The read cases first save the list to a
// temporary folder, then read that same file back in every iteration. main creates the Qt
// application object first, then hands the registered benchmarks to the library.
std::vector<PlaylistItem> makeEntries(int n)
{
    std::vector<PlaylistItem> items;
    items.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // arg() replaces every occurrence of the lowest marker, so i fills both places of %3:
        // entry 100 becomes Artist 3, Album 9, "100 - Track title number 100.flac".
        PlaylistItem item(QStringLiteral("/home/user/Music/Artist %1/Album %2/%3 - Track title number %3.flac")
                              .arg(i % 97)
                              .arg(i % 13)
                              .arg(i));
        // The multiplier scatters the artist numbers (entries 0, 1, 2 get 0, 919, 838), so the
        // list isn't in title order and the sort has work to do. The product is an int and fits
        // for i up to about 271,000.
        item.title = QStringLiteral("Artist %1 - Track title number %2").arg((i * 7919) % 1000).arg(i);
        item.duration = 180 + i % 120;
        items.push_back(std::move(item));
    }
    return items;
}

// The directory is deleted with this object, so a benchmark keeps it alive for as long as it uses
// the path.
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
// The sizes are a factor of ten apart, so a time that grows far more than tenfold shows a cost
// that isn't linear in the entries.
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

// A 10 MB sheet of 300,000 TITLE lines: with range(0) 1, all in one track
// (its title is cut at the field bound); with 3000, 100 lines a track.
QString bigSheet(int tracks)
{
    QString text = QStringLiteral("FILE \"big.flac\" WAVE\n");
    // Integer division: tracks must not be zero, and a count that doesn't divide 300,000 drops the
    // remainder.
    const int lines = 300000 / tracks;
    for (int n = 0; n < tracks; ++n) {
        text += QStringLiteral("TRACK %1 AUDIO\n").arg(n + 1);
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("  TITLE \"A title line of thirty characters\"\n");
        // Starts rise by one minute a track: track 1 begins at 0:00:00, track 3000 at 2999:00:00.
        text += QStringLiteral("  INDEX 01 %1:00:00\n").arg(n);
    }
    return text;
}

void BM_CUEParse(benchmark::State& state)
{
    const QString text = bigSheet(int(state.range(0)));
    for (auto _ : state) {
        auto items = PlaylistCUE::parse(text, QStringLiteral("/m/big.cue"));
        benchmark::DoNotOptimize(items.data());
    }
    // QString holds two bytes per UTF-16 unit, so the rate counts bytes in memory, about twice
    // those of an ASCII file.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_CUEParse)->Arg(1)->Arg(3000)->Unit(benchmark::kMillisecond);

// The bare loop beside it: the same text only cut into trimmed lines, the
// least any line reader does. Target: BM_CUEParse within 3x of it.
void BM_CUELinesOnly(benchmark::State& state)
{
    const QString text = bigSheet(int(state.range(0)));
    for (auto _ : state) {
        auto lines = PlaylistText::trimmedLines(text);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_CUELinesOnly)->Arg(1)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_SortByTitle(benchmark::State& state)
{
    const auto items = makeEntries(int(state.range(0)));
    PlaylistManager queue;
    for (auto _ : state) {
        // Sorting changes the queue, so each pass refills it from the unsorted list off the clock;
        // without the clear it would grow by a full list every time.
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
        // Nothing in the loop undoes the selection, so passes after the first start from the state
        // the previous one left.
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
    // Initialize takes the flags it knows out of argv, so it must run before the check for
    // leftovers; a mistyped flag then ends the program before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
