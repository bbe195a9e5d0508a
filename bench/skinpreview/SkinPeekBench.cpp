// SPDX-License-Identifier: GPL-3.0-or-later
// Renders 200 generated skins the way skinpeek does for a file manager and
// reports the time per skin. Before measuring, every skin is rendered once
// and checked, so a broken renderer fails the run instead of looking fast.
#include "fixtures/skinpeek/SkinFixtures.h"
#include "skinpreview/ErrorReporter.h"
#include "skinpreview/PreviewViewController.h"
#include "skinpreview/SkinPeekCommand.h"

#include <benchmark/benchmark.h>

#include <QBuffer>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kSkins = 200;

std::filesystem::path g_dir;
std::vector<std::string> g_skins;

bool generateSkins()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "skinpeek-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return false;
    g_dir = tmpl;
    for (int i = 0; i < kSkins; ++i) {
        const auto path = g_dir / ("skin-" + std::to_string(i) + ".wsz");
        if (!kavio::test::typicalSkin(i).write(path.string()))
            return false;
        g_skins.push_back(path.string());
    }
    return true;
}

bool checkEverySkinRenders()
{
    std::ostringstream err;
    kavio::ErrorReporter reporter("skinpeek", err);
    for (const std::string& skin : g_skins) {
        kavio::PreviewViewController controller(reporter);
        if (controller.preparePreviewOfFile(skin) || controller.thumbnail(256).size() != QSize(256, 215)) {
            std::cerr << "can't render " << skin << ": " << err.str() << "\n";
            return false;
        }
    }
    return true;
}

// The renderer alone: archive to shrunk picture encoded as PNG in memory.
void BM_RenderThumbnail(benchmark::State& state)
{
    std::ostringstream err;
    kavio::ErrorReporter reporter("skinpeek", err);
    std::size_t next = 0;
    for (auto _ : state) {
        kavio::PreviewViewController controller(reporter);
        if (controller.preparePreviewOfFile(g_skins[next++ % g_skins.size()])) {
            state.SkipWithError("a skin failed to render");
            break;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        controller.thumbnail(static_cast<int>(state.range(0))).save(&buffer, "PNG");
        benchmark::DoNotOptimize(png.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderThumbnail)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

// The whole command as a file manager runs it, minus starting the process:
// arguments parsed, PNG written to a file.
void BM_SkinPeekCommand(benchmark::State& state)
{
    std::ostringstream out;
    std::ostringstream err;
    kavio::ErrorReporter reporter("skinpeek", err);
    const std::string output = (g_dir / "thumb.png").string();
    std::size_t next = 0;
    for (auto _ : state) {
        const std::vector<std::string> args = {"-s", "256", g_skins[next++ % g_skins.size()], output};
        if (kavio::SkinPeekCommand::run(args, out, reporter) != kavio::SkinPeekCommand::Success) {
            state.SkipWithError("skinpeek failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkinPeekCommand)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const bool ready = generateSkins() && checkEverySkinRenders();
    if (ready)
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return ready ? EXIT_SUCCESS : EXIT_FAILURE;
}
