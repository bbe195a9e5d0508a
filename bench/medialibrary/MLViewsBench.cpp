// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the library's songs list over a 100k-track library file, from
// the store's fetch to the painted rows. A load reads and shows the first
// rows of its result, then the whole of it (as the library controller does).
//
// Targets (median, Release): opening the list until its first rows are
// painted under 28 ms; one search keystroke's first rows (the fetch after
// the 300 ms debounce, the rows handed over, the paint) under 25 ms (both
// read the first rows by title from the titles' index); a re-sort by artist
// under 150 ms. The *Whole cases time the load until the whole
// list is in the view; View* the view alone; the rest is the store's fetch
// (see BM_FetchAll* beside them). BM_IdleViewHeapHeld prints what a view of
// the whole library holds: the target is its ids and the rows it drew, a
// small fraction of the records of every row.

#include "BenchLibrary.h"

#include "medialibrary/MLController.h"
#include "medialibrary/MLSongsView.h"
#include "medialibrary/MLTracksRepository.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

using namespace kavio;
using namespace kavio::bench;

// Paints the view as the screen would get it.
void paint(MLSongsView& view)
{
    const QPixmap shot = view.grab();
    benchmark::DoNotOptimize(shot);
}

// The first rows of a load handed to the view and painted.
void showFirstRows(MLDatabase& db, MLSongsView& view, const std::optional<QString>& query, MLSortType sort)
{
    auto page = db.tracks().fetchFirstTracks(query, sort, true, MLController::firstRowsShown);
    view.setItems(std::move(page.tracks));
    paint(view);
}

// The rest of the load: the whole list handed over and painted.
void showWhole(MLDatabase& db, MLSongsView& view, const std::optional<QString>& query, MLSortType sort)
{
    view.extendItems(db.tracks().fetchTrackList(query, {}, sort, true));
    paint(view);
}

std::unique_ptr<MLSongsView> newView()
{
    auto view = std::make_unique<MLSongsView>();
    view->resize(1000, 600);
    view->show();
    return view;
}

// A shown list of the whole library.
std::unique_ptr<MLSongsView> shownLibrary(MLDatabase& db)
{
    auto view = newView();
    showFirstRows(db, *view, std::nullopt, MLSortType::title);
    showWhole(db, *view, std::nullopt, MLSortType::title);
    return view;
}

void BM_OpenSongsView(benchmark::State& state)
{
    MLDatabase& db = library();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = newView();
        state.ResumeTiming();
        showFirstRows(db, *view, std::nullopt, MLSortType::title);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void BM_OpenSongsViewWhole(benchmark::State& state)
{
    MLDatabase& db = library();
    for (auto _ : state) {
        auto view = shownLibrary(db);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void BM_ViewShowsFetchedTracks(benchmark::State& state)
{
    const auto fetched = library().tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true);
    MLSongsView view;
    view.resize(1000, 600);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = fetched;
        state.ResumeTiming();
        view.setItems(std::move(copy));
        paint(view);
    }
    state.counters["tracks"] = static_cast<double>(fetched.size());
}

void BM_SearchKeystroke(benchmark::State& state)
{
    MLDatabase& db = library();
    auto view = shownLibrary(db);
    for (auto _ : state)
        showFirstRows(db, *view, QString("ight"), MLSortType::title);
}

void BM_SearchKeystrokeWhole(benchmark::State& state)
{
    MLDatabase& db = library();
    auto view = shownLibrary(db);
    for (auto _ : state) {
        showFirstRows(db, *view, QString("ight"), MLSortType::title);
        showWhole(db, *view, QString("ight"), MLSortType::title);
    }
    state.counters["found"] = view->numberOfRows();
}

void BM_ResortByArtist(benchmark::State& state)
{
    MLDatabase& db = library();
    auto view = shownLibrary(db);
    for (auto _ : state)
        showFirstRows(db, *view, std::nullopt, MLSortType::artist);
}

// Every row of the whole library selected and played: the paths the view
// hands on.
void BM_PlayEveryRow(benchmark::State& state)
{
    MLDatabase& db = library();
    auto view = shownLibrary(db);
    std::size_t played = 0;
    view->playSelected = [&](const QStringList& paths, std::optional<int>) { played = paths.size(); };
    view->selectAllRows();
    for (auto _ : state)
        view->playSelectedRows();
    state.counters["played"] = static_cast<double>(played);
}

void BM_ResortByArtistWhole(benchmark::State& state)
{
    MLDatabase& db = library();
    auto view = shownLibrary(db);
    for (auto _ : state) {
        showFirstRows(db, *view, std::nullopt, MLSortType::artist);
        showWhole(db, *view, std::nullopt, MLSortType::artist);
    }
}

// The heap in use on this thread's arena (the views live on it).
std::size_t heapInUse() { return mallinfo2().uordblks; }

// What an idle songs view showing the whole library holds on the heap (the
// view itself included, and whatever SQLite's page cache grows by): the
// list the view takes (ids, and the records of the pages drawn) beside the
// same rows as built records, as the view held them before, and an empty
// view. Counters in MiB, and the ratio of the first two.
void BM_IdleViewHeapHeld(benchmark::State& state)
{
    MLDatabase& db = library();
    double empty = 0, records = 0, list = 0;
    for (auto _ : state) {
        std::size_t before = heapInUse();
        {
            auto view = newView();
            paint(*view);
            empty = static_cast<double>(heapInUse() - before);
        }
        before = heapInUse();
        {
            auto view = newView();
            view->setItems(db.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true));
            paint(*view);
            records = static_cast<double>(heapInUse() - before);
        }
        before = heapInUse();
        {
            auto view = newView();
            view->setItems(db.tracks().fetchTrackList(std::nullopt, {}, MLSortType::title, true));
            paint(*view);
            list = static_cast<double>(heapInUse() - before);
        }
    }
    state.counters["emptyViewMiB"] = empty / (1024.0 * 1024.0);
    state.counters["recordsMiB"] = records / (1024.0 * 1024.0);
    state.counters["listMiB"] = list / (1024.0 * 1024.0);
    state.counters["listToRecords"] = records > 0 ? list / records : 0;
}

BENCHMARK(BM_OpenSongsView)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenSongsViewWhole)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ViewShowsFetchedTracks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchKeystrokeWhole)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ResortByArtist)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlayEveryRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdleViewHeapHeld)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ResortByArtistWhole)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
