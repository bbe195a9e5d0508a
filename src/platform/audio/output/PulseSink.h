// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/output/OutputSink.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pa_mainloop;
struct pa_context;
struct pa_stream;

namespace kavio::audio {

struct OutputRequest;

// The sound-server output: one playback stream of a PulseAudio server (or
// PipeWire's pulse server) on its default sink, or on the sink the choice
// names. The client is "Kavio" with the application's icon name, the stream
// has the role "music" and the media name of what plays. The server mixes
// and resamples every stream, so the sink takes any format and never plays
// anything bit-exact (DSD over PCM is refused). The stream's main loop runs
// on the thread that calls the sink, inside its calls; a server that goes
// away or stops answering for kTimeoutMs makes the next call fail. Never
// starts a server. The stream asks for a long buffer (kTargetMs), so the
// server fills its sink in long blocks and wakes seldom; a seek, a stop or
// a new level drops what is not heard yet (drop: the server rewinds its
// sink to a moment just ahead of what is heard), a pause corks the stream.
class PulseSink final : public OutputSink {
public:
    static constexpr int kTimeoutMs = 5000;
    // What the stream asks the server to hold in all (its sink and the
    // stream; a channel's sample tap keeps that much, mostHeldMs()), and
    // the least it asks for at a time.
    static constexpr uint32_t kTargetMs = 2000;
    static constexpr uint32_t kRefillMs = 100;
    // What the output renders and writes at a time: one block waits for
    // room beside what the server holds.
    static constexpr uint32_t kBlockMs = 50;
    // How far past the frame heard now a drop goes on with new frames: the
    // server rewinds its sink to there a moment later.
    static constexpr uint32_t kMarginMs = 40;
    // What the first write after a drop holds at least (unless less was
    // dropped): the server plays that while the output makes what follows,
    // which on a busy machine may take it a while.
    static constexpr uint32_t kResumeMs = 500;
    // How often a playing stream asks the server where it stands (its
    // sink's clock keeps to the frame rate in between), and how often one
    // that does not play yet (a new one, one that ran dry) asks.
    static constexpr int kRefreshMs = 3000;
    static constexpr int kAskMs = 50;
    // Null with a message in `why` when no server answers or the stream
    // can't be made.
    static std::unique_ptr<PulseSink> open(const OutputRequest& request, std::string& why);
    ~PulseSink() override;

    const OutputFormat& format() const override { return format_; }
    bool write(const void* frames, int64_t count) override;
    bool drain() override;
    bool pause(bool paused) override;
    int64_t delay() override;
    int64_t drop() override;
    void interrupt() override;
    uint32_t latencyMs() const override { return latencyMs_; }
    // Its buffer on the server and what it keeps of writes waiting for room.
    uint32_t mostHeldMs() const override;
    int64_t periodFrames() const override { return periodFrames_; }
    void idle() override;
    void setMediaName(const std::string& name) override;

private:
    PulseSink() = default;
    bool alive() const;
    // Runs the main loop once, waiting up to `ms` for an event; false when
    // the loop failed.
    bool iterate(int ms);
    // Sends what the sink keeps as the server asks for it: all of it, or
    // (not `all`) until the server asks for more than it keeps or an
    // interrupt() came. False when the stream failed.
    bool send(bool all);
    // Runs the loop until an event (an interrupt is one); false when the
    // loop failed or `deadline` passed.
    bool waitForRoom(std::chrono::steady_clock::time_point deadline);
    // Sends what was written now, not with the next block.
    void dispatch();
    // Writes `n` bytes to the stream at byte index `at`, or after the last
    // write (-1). False when it failed.
    bool writeAt(const uint8_t* data, size_t n, int64_t at = -1);
    // Asks the server where its stream stands; false when it did not answer.
    bool updateTiming();
    // The byte index of the frame heard now, by the server's last word on
    // its stream and the time since; -1 when it said nothing yet.
    int64_t heardIndex();

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    OutputFormat format_;
    uint32_t latencyMs_ = 0;
    int64_t periodFrames_ = 1024;
    std::string mediaName_;
    int64_t written_ = 0; // the stream's write index (bytes): where the next write goes
    int64_t resumeAt_ = -1; // where the next write goes after a drop (bytes), or -1
    std::chrono::steady_clock::time_point asked_{}; // when the server last told its timing
    bool corked_ = false;
    std::vector<uint8_t> kept_; // written, not sent yet (a write was interrupted)
    std::atomic<bool> interrupted_{false};
};

} // namespace kavio::audio
