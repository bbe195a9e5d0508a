#include "skin/Visualizer.h"
#ifdef KAVIO_HAVE_CLASSICSKIN
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerWindow.h"
#include "fixtures/windowrender/WindowRender.h"
#include "skin/SkinFiles.h"
#include "skin/SkinImages.h"
#include <QTemporaryDir>
#include <memory>
#endif

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {

// Samples that keep every bar moving: a sweep that changes each frame.
std::vector<float> movingSamples(int frame)
{
    std::vector<float> s(512);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.05 * std::sin(0.1 * double(i) + 0.3 * frame));
    return s;
}

void visualizerFrame(benchmark::State& state, kavio::ClassicSkinVisStyle type, int width, int height)
{
    kavio::Visualizer visualizer;
    visualizer.setFrame(0, 0, width, height);
    visualizer.loadSkin();
    visualizer.config.type = type;
    visualizer.applyFalloff();
    std::vector<std::vector<float>> frames;
    for (int i = 0; i < 16; ++i)
        frames.push_back(movingSamples(i));
    std::size_t n = 0;
    for (auto _ : state) {
        visualizer.update(frames[n++ % frames.size()]);
        benchmark::DoNotOptimize(visualizer.picture().constBits());
    }
}

void BM_VisualizerSpectrum(benchmark::State& state) { visualizerFrame(state, kavio::ClassicSkinVisStyle::spectrum, 76, 16); }
void BM_VisualizerOscilloscope(benchmark::State& state)
{
    visualizerFrame(state, kavio::ClassicSkinVisStyle::oscilloscope, 76, 16);
}
void BM_VisualizerShadeSpectrum(benchmark::State& state)
{
    visualizerFrame(state, kavio::ClassicSkinVisStyle::spectrum, 38, 5);
}

// One frame as the user sees it: update, then paint the visualizer at the
// window's scale.
void BM_VisualizerUpdateAndPaint(benchmark::State& state)
{
    const int scale = int(state.range(0));
    kavio::Visualizer visualizer;
    visualizer.setFrame(0, 0, 76, 16);
    visualizer.setScale(scale);
    visualizer.loadSkin();
    QImage target(76 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    const auto samples = movingSamples(0);
    for (auto _ : state) {
        visualizer.update(samples);
        visualizer.render(&target);
        ++frame;
    }
    benchmark::DoNotOptimize(target.constBits());
}

#ifdef KAVIO_HAVE_CLASSICSKIN
// The main window's whole paint (built-in skin) with the visualizer running:
// one visualizer frame, then every control drawn at the window's scale.
void BM_MainWindowPaint(benchmark::State& state)
{
    QTemporaryDir empty;
    kavio::SkinFiles::setFolder(empty.path().toStdString());
    kavio::SkinImages::instance().reload();
    auto window = kavio::test::makeWindow<kavio::PlayerWindow>({275, 116});
    window->setDoubleSized(state.range(0) == 2);
    kavio::test::showSamplePlayback(*window);
    auto* view = qobject_cast<kavio::PlayerNormalView*>(window->contentView());
    QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        view->visualizer->update(movingSamples(frame++ % 16));
        view->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(BM_MainWindowPaint)->Arg(1)->Arg(2);
#endif

BENCHMARK(BM_VisualizerSpectrum);
BENCHMARK(BM_VisualizerOscilloscope);
BENCHMARK(BM_VisualizerShadeSpectrum);
BENCHMARK(BM_VisualizerUpdateAndPaint)->Arg(1)->Arg(2);

} // namespace
