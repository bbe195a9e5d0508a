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
// server fills its sink in long blocks and wakes seldom; a seek or a stop
// drops what it holds (drop), a pause corks it.
class PulseSink final : public OutputSink {
public:
    static constexpr int kTimeoutMs = 5000;
    // What the stream asks the server to hold, and what it refills at a time.
    static constexpr uint32_t kTargetMs = 1000;
    static constexpr uint32_t kRefillMs = 300;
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
    int64_t periodFrames() const override { return periodFrames_; }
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

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    OutputFormat format_;
    uint32_t latencyMs_ = 0;
    int64_t periodFrames_ = 1024;
    std::string mediaName_;
    std::vector<uint8_t> kept_; // written, not sent yet (a write was interrupted)
    std::atomic<bool> interrupted_{false};
};

} // namespace kavio::audio
