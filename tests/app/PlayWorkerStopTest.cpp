// SPDX-License-Identifier: GPL-3.0-or-later
// A stop reaches a stream that is still being opened: the open gives up at
// its next read instead of running to its end, so neither Stop nor Quit
// waits for a slow or hostile file.

#include "HostTestKit.h"
#include "platform/audio/EndlessZeros.h"

#include "platform/audio/decode/ffmpeg/AvDemuxer.h"
#include "platform/audio/KavioAudio.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace kavio::test {
namespace {

TEST_F(HostTest, AStopMakesAStreamOpenInProgressGiveUp)
{
    std::atomic<int> reads{0};
    std::atomic<bool> stopped{false};
    // Slow to read: after its first read it holds every read until the test
    // has pressed Stop (or a guard of 10 s has passed), so the prober can't
    // give up on it by itself before the stop comes. The failed open frees
    // the input, so its reads are counted here.
    auto input = std::make_unique<EndlessZeros>();
    input->limit = std::numeric_limits<int>::max();
    input->onRead = [&](int n) {
        reads = n;
        if (n > 1) {
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!stopped.load() && std::chrono::steady_clock::now() < guard)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reads.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    int error = KA_OK;
    int readsAtStop = 0;
    std::thread opener([&] { audio::AvDemuxer::open(std::move(input), false, error); });
    reads.wait(0);
    readsAtStop = reads.load();
    host->stop();
    stopped = true;
    opener.join();
    EXPECT_EQ(error, KA_ERROR_CANCELLED);
    EXPECT_LE(reads.load() - readsAtStop, 1) << "at most the read under way when the stop came";
}

} // namespace
} // namespace kavio::test
