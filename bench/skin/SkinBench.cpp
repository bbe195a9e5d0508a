// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinLoader.h"
#include "skin/Visualizer.h"
#ifdef KAVIO_HAVE_CLASSICSKIN
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerWindow.h"
#include "fixtures/windowrender/WindowRender.h"
#include <memory>
#endif

#include "fixtures/skins/FixtureSkin.h"

#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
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
    visualizer.loadSkin(*kavio::SkinLoader::builtIn());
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

void BM_VisualizerSpectrum(benchmark::State& state)
{
    visualizerFrame(state, kavio::ClassicSkinVisStyle::spectrum, 76, 16);
}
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
    visualizer.loadSkin(*kavio::SkinLoader::builtIn());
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

// One skin load (index, read, decode every sheet, text file and cursor)
// beside the least any loader does: list the folder, read every file and
// decode its sheets. Both run in each iteration; "loader_vs_bare" is the ratio.
void BM_SkinLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    kavio::test::skins::writeCompleteSkin(folder);
    kavio::test::skins::writeFile(folder / "pledit.txt", "[Text]\r\nNormal=#00FF00\r\nFont=Arial\r\n");
    kavio::test::skins::writeFile(folder / "region.txt",
                                  "[Normal]\r\nNumPoints=4\r\nPointList=0,0, 275,0, 275,116, 0,116\r\n");
    (void)kavio::SkinLoader::builtIn(); // made once per process, not per load
    using Clock = std::chrono::steady_clock;
    Clock::duration loader{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto skin = kavio::SkinLoader::load(folder);
        benchmark::DoNotOptimize(skin.get());
        const auto t1 = Clock::now();
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            if (file.fileName().endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
                const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                benchmark::DoNotOptimize(image.constBits());
            }
        }
        const auto t2 = Clock::now();
        loader += t1 - t0;
        bare += t2 - t1;
    }
    state.counters["loader_vs_bare"] = bare.count() > 0 ? double(loader.count()) / double(bare.count()) : 0.0;
}
BENCHMARK(BM_SkinLoad);

BENCHMARK(BM_VisualizerSpectrum);
BENCHMARK(BM_VisualizerOscilloscope);
BENCHMARK(BM_VisualizerShadeSpectrum);
BENCHMARK(BM_VisualizerUpdateAndPaint)->Arg(1)->Arg(2);

} // namespace
