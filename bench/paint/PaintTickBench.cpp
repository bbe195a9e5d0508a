// SPDX-License-Identifier: GPL-3.0-or-later
// What the display tick makes the skinned windows paint: the classic skin
// plug-in's five windows (on Qt's offscreen platform unless QT_QPA_PLATFORM
// says otherwise) play a track on a scripted host, and each tick's paint
// events are counted with the pixels they cover per window (the region the
// backing store then uploads), and the analyser's frames that went straight
// into the backing store with theirs. Printed per tick, and as a share of the
// windows' whole area (what repainting whole windows would upload), with
// the heap allocations each tick makes (painting included):
//   paint_tick_bench [TICKS]
#include "FakeHost.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "classicskin/Window.h"
#include "skin/ClassicSkinConfig.h"
#include "skin/Visualizer.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <vector>

namespace {

// Every operator new of the process, counted.
std::atomic<long long> allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The paint regions of every skinned window's widgets, in window pixels.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (auto* window = qobject_cast<kavio::Window*>(widget->window())) {
                regions[window] += static_cast<QPaintEvent*>(event)->region().translated(
                    widget->mapTo(window, QPoint(0, 0)));
                ++events;
            }
        }
        return false;
    }
    std::map<const kavio::Window*, QRegion> regions;
    long events = 0;
};

long long area(const QRegion& region)
{
    long long a = 0;
    for (const QRect& r : region)
        a += static_cast<long long>(r.width()) * r.height();
    return a;
}

// Spectrum samples of one frame: a sweep that keeps the bars moving, or a
// steady tone whose bars and peaks stand still once they settled.
std::vector<float> samplesAt(bool moving, int tick)
{
    std::vector<float> s(512);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = moving ? float(0.5 * std::fabs(std::sin(0.05 * double(i) + 0.3 * tick))) : (i == 20 ? 1.0f : 0.0f);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    kavio::test::FakeHost host;
    kavio::test::FakeQueue queue;
    queue.fill(3);
    queue.items[0].title = QStringLiteral("A title long enough to scroll across the strip of the main window");
    queue.items[0].duration = 240;
    queue.active = 0;
    host.state = kavio::State::playing();
    host.duration_ = 240;
    host.position_ = 0;

    struct Case {
        const char* name;
        kavio::ClassicSkinVisStyle type;
        bool moving;
    };
    const Case cases[] = {{"spectrum moving", kavio::ClassicSkinVisStyle::spectrum, true},
                          {"spectrum still", kavio::ClassicSkinVisStyle::spectrum, false},
                          {"analyser off", kavio::ClassicSkinVisStyle::off, false}};
    std::printf("%d ticks per case; pixels are device pixels uploaded per tick; events are paint events and "
                "frames straight into the backing store\n",
                ticks);
    std::printf("%-16s %10s %12s %12s %10s %12s\n", "case", "events", "pixels", "of windows", "share", "allocations");
    for (const Case& c : cases) {
        kavio::ClassicSkinConfig::shared() = kavio::ClassicSkinConfig();
        kavio::ClassicSkinConfig::shared().visualizer.type = c.type;
        kavio::ClassicSkinPlugin plugin(host, queue, nullptr);
        plugin.start();
        plugin.playbackStateChanged();
        plugin.updateTitleText();
        long long windowsArea = 0;
        for (kavio::Window* w : plugin.appWindows())
            if (w->isVisible())
                windowsArea += static_cast<long long>(w->width()) * w->height();
        const auto tick = [&](int i) {
            host.position_ = i / 30.0;
            plugin.timerTick();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        };
        for (int i = 0; i < 60; ++i) { // first frames and settled bars
            host.samples = samplesAt(c.moving, i);
            tick(i);
        }
        PaintCounter counter;
        app.installEventFilter(&counter);
        long long pixels = 0;
        long long allocated = 0;
        std::vector<kavio::Visualizer*> visualizers;
        for (kavio::Window* w : plugin.appWindows())
            for (kavio::Visualizer* v : w->findChildren<kavio::Visualizer*>())
                visualizers.push_back(v);
        const auto straight = [&] {
            long long paints = 0, area = 0;
            for (const kavio::Visualizer* v : visualizers) {
                paints += v->straightPaints();
                area += v->straightPixels();
            }
            return std::pair{paints, area};
        };
        const auto straightBefore = straight();
        for (int i = 60; i < 60 + ticks; ++i) {
            host.samples = samplesAt(c.moving, i); // the script's own allocation, not counted
            const long long before = allocations.load();
            counter.regions.clear();
            tick(i);
            allocated += allocations.load() - before;
            for (const auto& [window, region] : counter.regions)
                pixels += area(region);
        }
        const auto straightAfter = straight();
        counter.events += straightAfter.first - straightBefore.first;
        pixels += straightAfter.second - straightBefore.second;
        app.removeEventFilter(&counter);
        const double perTick = double(pixels) / ticks;
        std::printf("%-16s %10.2f %12.1f %12lld %10.4f %12.2f\n", c.name, double(counter.events) / ticks, perTick,
                    windowsArea, windowsArea ? perTick / double(windowsArea) : 0.0, double(allocated) / ticks);
    }
    return 0;
}
