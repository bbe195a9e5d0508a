// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace kavio::audio {

// Where the output thread sends rendered frames. Used by the output thread
// only (after it was opened).
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual uint32_t rate() const = 0;
    // Writes interleaved stereo float frames; false when the device failed.
    virtual bool write(const float* stereo, int64_t frames) = 0;
    // Writes DSD-over-PCM words (24-bit values carried exactly in floats),
    // `channels` interleaved, bit-exact; false when the device failed.
    virtual bool writeWords(const float* words, int64_t frames, int channels) = 0;
    // Frames written but not yet heard.
    virtual int64_t delay() = 0;
    // Output was idle: the next write starts a new run (resets pacing).
    virtual void idle() { }
    virtual uint32_t latencyMs() const = 0;
    // Frames the output thread renders and writes at a time.
    virtual int64_t periodFrames() const { return 1024; }
    virtual int channels() const = 0;
};

} // namespace kavio::audio
