// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/output/OutputSink.h"

#include <memory>
#include <string>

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
// starts a server.
class PulseSink final : public OutputSink {
public:
    static constexpr int kTimeoutMs = 5000;
    // Null with a message in `why` when no server answers or the stream
    // can't be made.
    static std::unique_ptr<PulseSink> open(const OutputRequest& request, std::string& why);
    ~PulseSink() override;

    const OutputFormat& format() const override { return format_; }
    bool write(const void* frames, int64_t count) override;
    bool drain() override;
    bool pause(bool paused) override;
    int64_t delay() override;
    uint32_t latencyMs() const override { return latencyMs_; }
    int64_t periodFrames() const override { return periodFrames_; }
    void setMediaName(const std::string& name) override;

private:
    PulseSink() = default;
    bool alive() const;
    // Runs the main loop once, waiting up to `ms` for an event; false when
    // the loop failed.
    bool iterate(int ms);

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    OutputFormat format_;
    uint32_t latencyMs_ = 0;
    int64_t periodFrames_ = 1024;
    std::string mediaName_;
};

} // namespace kavio::audio
