// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/mix/OutputFormat.h"

#include <cstdint>
#include <string>

namespace kavio::audio {

// One open output device: where the output thread sends rendered frames.
// Made by its output's descriptor (Outputs.h) at the format it took; closed
// (what it holds dropped) when destroyed. Used by one thread at a time
// (the output thread, after it was opened).
class OutputSink {
public:
    virtual ~OutputSink() = default;
    // The format the device took; every write is in it.
    virtual const OutputFormat& format() const = 0;
    // Writes `frames` frames of format(); blocks until the device took them.
    // False when the device failed or went away.
    virtual bool write(const void* frames, int64_t count) = 0;
    // Waits until every frame written was heard. False when the device failed.
    virtual bool drain() = 0;
    // Holds playback with what was written kept (true), or goes on with it
    // (false). False when the device can't: it then plays on to its end.
    virtual bool pause(bool paused) = 0;
    // Frames written but not yet heard.
    virtual int64_t delay() = 0;
    // Output was idle: the next write starts a new run (resets pacing).
    virtual void idle() { }
    // Drops every frame written that was not heard yet, as far as the
    // device can (a seek, a stop: a long buffer is not played out).
    // Returns how many it dropped (the last ones written); -1 when it can't
    // (it holds little enough to be heard out).
    virtual int64_t drop() { return -1; }
    // Any thread: a write that waits for room returns now, the sink
    // keeping what it did not send yet (sent first by the next write or
    // drain, dropped by drop(); counted by delay()).
    virtual void interrupt() { }
    virtual uint32_t latencyMs() const = 0;
    // The most it may hold written and not yet heard (delay()'s largest), in ms.
    virtual uint32_t mostHeldMs() const { return latencyMs(); }
    // Frames the output thread renders and writes at a time.
    virtual int64_t periodFrames() const { return 1024; }
    // Paced by a clock of the library's own, not by a device: the output
    // thread may wait for a decoder that runs behind instead of playing
    // silence (the no-sound device, the capture file).
    virtual bool virtualClock() const { return false; }
    // A device held by one program alone (a hardware device): closed as
    // soon as nothing plays, so others can have it.
    virtual bool exclusive() const { return false; }
    // What plays now, for outputs that show it (a sound server's stream
    // list); empty when nothing does.
    virtual void setMediaName(const std::string& /*name*/) { }
};

} // namespace kavio::audio
