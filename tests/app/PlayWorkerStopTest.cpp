// A stop reaches a stream that is still being opened: the open gives up at
// its next read instead of running to its end, so neither Stop nor Quit
// waits for a slow or hostile file.

#include "HostTestKit.h"

#include "platform/audio/ffmpeg/AvDemuxer.h"
#include "platform/audio/KavioAudio.h"

#include <atomic>
#include <thread>

namespace kavio::test {
namespace {

// An endless stream of zeros that is slow to read: each read takes a few
// milliseconds, so the prober would take a while to give up on it.
// The failed open frees the input, so its reads are counted in the caller's
// counter.
class SlowZeros final : public audio::ByteInput {
public:
    explicit SlowZeros(std::atomic<int>& reads)
        : reads(reads)
    {
    }
    std::atomic<int>& reads;
    int64_t read(uint8_t* buf, int64_t size) override
    {
        ++reads;
        reads.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::fill(buf, buf + size, uint8_t(0));
        return size;
    }
    bool seek(int64_t) override { return false; }
    int64_t size() const override { return -1; }
    int64_t position() const override { return 0; }
    bool seekable() const override { return false; }
};

TEST_F(HostTest, AStopMakesAStreamOpenInProgressGiveUp)
{
    std::atomic<int> reads{0};
    auto input = std::make_unique<SlowZeros>(reads);
    int error = KA_OK;
    int readsAtStop = 0;
    std::thread opener([&] { audio::AvDemuxer::open(std::move(input), false, error); });
    reads.wait(0);
    readsAtStop = reads.load();
    host->stop();
    opener.join();
    EXPECT_EQ(error, KA_ERROR_CANCELLED);
    EXPECT_LE(reads.load() - readsAtStop, 1) << "at most the read under way when the stop came";
}

} // namespace
} // namespace kavio::test
