// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/FakePlaylist.h"

#include "classicskin/PlaylistView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

using kavio::PlaylistView;
using kavio::test::FakePlaylist;

// Drives a real playlist view over a fake queue, timing painting and selection changes on long
// lists. Setup fills the queue, wires it to the view and counts selection notifications; the
// benchmarks then send Qt events straight to the view or render it into an image, so no window has
// to be shown.
struct Setup {
    explicit Setup(int n)
    {
        queue.resize(n);
        const QString longTitle =
            QStringLiteral(" - a rather long title that never fits the row of the playlist").repeated(4);
        for (size_t i = 0; i < queue.items.size(); ++i) {
            queue.items[i].title = *queue.items[i].title + longTitle;
            queue.items[i].duration = static_cast<int64_t>(i % 4000);
        }
        view.setDataSource(&queue);
        // One object serves as both data source and delegate, so what the view reads and what it
        // reports meet in the same items.
        view.setDelegate(&queue);
        view.setSelectionChangedHandler([this] { ++refreshes; });
        view.setFrame(0, 0, 243, 1000);
        view.updateScroller();
    }
    void press(int row, Qt::KeyboardModifiers mods)
    {
        // Aims at the middle of the row, relative to the scroll offset: with offset 100, row 102
        // is hit at 2.5 row heights. The row must already be scrolled into view.
        const QPointF at(10, (row - view.displayOffset() + 0.5) * view.rowHeight());
        QMouseEvent down(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, mods);
        // Presses are 10,000 ms apart, well beyond a usual double-click interval.
        down.setTimestamp(time += 10'000);
        QApplication::sendEvent(&view, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, mods);
        up.setTimestamp(time += 10);
        QApplication::sendEvent(&view, &up);
    }
    // Declared before the view, so it is destroyed after the view that points to it.
    FakePlaylist queue;
    PlaylistView view;
    int refreshes = 0;
    quint64 time = 0;
};

void BM_PaintHundredThousand(benchmark::State& state)
{
    Setup s(100'000);
    s.view.scrollToEnd();
    for (int i = 0; i < 100'000; i += 7)
        s.queue.items[static_cast<size_t>(i)].selected = true;
    s.queue.active = 99'990;
    // Allocated once outside the loop, so only the painting is timed.
    QImage target(s.view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        s.view.render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_PaintHundredThousand)->Unit(benchmark::kMillisecond);

void BM_ShiftRangeTenThousand(benchmark::State& state)
{
    Setup s(10'000);
    for (auto _ : state) {
        s.press(0, {});
        // Without this, the last row's click position would lie far below the 1000-pixel view.
        s.view.scrollToEnd();
        s.press(9'999, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        s.view.scrollToItem();
        QImage target(s.view.size(), QImage::Format_ARGB32_Premultiplied);
        s.view.render(&target);
        benchmark::DoNotOptimize(target.bits());
        state.PauseTiming();
        s.view.sliderMoved();
        state.ResumeTiming();
    }
    // A total over all iterations, not an average, so it grows with the iteration count.
    state.counters["refreshes"] = s.refreshes;
}
BENCHMARK(BM_ShiftRangeTenThousand)->Unit(benchmark::kMillisecond);

// The keyboard's plain Up/Down clears every row one by one before selecting.
void BM_SelectAllThenArrowTenThousand(benchmark::State& state)
{
    Setup s(10'000);
    for (auto _ : state) {
        // Reselecting is part of the measured time; it writes to the items directly, without going
        // through the view.
        for (auto& item : s.queue.items)
            item.selected = true;
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&s.view, &down);
        QCoreApplication::processEvents();
    }
    state.counters["refreshes"] = s.refreshes;
}
BENCHMARK(BM_SelectAllThenArrowTenThousand)->Unit(benchmark::kMillisecond);

} // namespace
