// Speed of the library's songs list over a 100k-track library file, from
// the store's fetch to the first painted rows.
//
// Targets (median, Release): opening the list (fetch all, hand the rows to
// the view, paint it) under 300 ms; one search keystroke's result (the fetch
// after the 300 ms debounce, the rows handed over, the paint) under 150 ms;
// a re-sort by artist likewise. The View* cases measure the view alone, the
// rest is the store's fetch (see BM_FetchAll* beside them).

#include "BenchLibrary.h"

#include "medialibrary/MLSongsView.h"
#include "medialibrary/MLTracksRepository.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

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

// A shown list of the whole library, painted once.
std::unique_ptr<MLSongsView> shownLibrary(MLDatabase& db)
{
    auto view = std::make_unique<MLSongsView>();
    view->resize(1000, 600);
    view->show();
    view->setItems(db.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true));
    paint(*view);
    return view;
}

// One background load as the library runs it: fetch, hand over, paint.
void reload(MLDatabase& db, MLSongsView& view, const std::optional<QString>& query, MLSortType sort)
{
    const std::uint64_t ticket = view.beginLoad();
    view.finishLoad(ticket, db.tracks().fetchTracks(query, {}, sort, true));
    paint(view);
}

void BM_OpenSongsView(benchmark::State& state)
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
        reload(db, *view, QString("ight"), MLSortType::title);
    state.counters["found"] = view->numberOfRows();
}

void BM_ResortByArtist(benchmark::State& state)
{
    MLDatabase& db = library();
    auto view = shownLibrary(db);
    for (auto _ : state)
        reload(db, *view, std::nullopt, MLSortType::artist);
}

BENCHMARK(BM_OpenSongsView)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ViewShowsFetchedTracks)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ResortByArtist)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
