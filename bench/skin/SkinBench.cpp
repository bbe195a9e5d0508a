#include "skin/Visualizer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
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

BENCHMARK(BM_VisualizerSpectrum);
BENCHMARK(BM_VisualizerOscilloscope);
BENCHMARK(BM_VisualizerShadeSpectrum);
BENCHMARK(BM_VisualizerUpdateAndPaint)->Arg(1)->Arg(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
