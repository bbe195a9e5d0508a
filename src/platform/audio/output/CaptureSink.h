// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/output/OutputSink.h"
#include "platform/audio/output/VirtualClock.h"

#include <cstdio>
#include <memory>
#include <string>

namespace kavio::audio {

struct OutputRequest;

// The capture output ("capture:PATH"): keeps exactly what it is given, in
// a WAV file of the format it was opened at (any rate, channels and sample
// format, taken as asked; "S24" in 4 bytes is a 32-bit container with 24
// valid bits). Paced by the no-sound device's clock, so
// KA_CONFIG_NOSOUND_SPEED 0 captures as fast as decoding. The file is made
// at the first write (an output opened and never written leaves nothing)
// as PATH.part and renamed to PATH when the sink closes; every further
// file of one initialisation of the library is numbered, PATH's name with
// ".2", ".3" before its extension, so a format change between tracks gives
// one file per format. A PATH that is there and is not a regular file or a
// link is refused; a link is replaced, never followed.
class CaptureSink final : public OutputSink {
public:
    static std::unique_ptr<CaptureSink> open(const OutputRequest& request, std::string& why);
    ~CaptureSink() override;

    const OutputFormat& format() const override { return format_; }
    bool write(const void* frames, int64_t count) override;
    // Brings the file's header up to date and flushes it.
    bool drain() override;
    bool pause(bool paused) override;
    int64_t delay() override { return 0; }
    void idle() override { clock_.restart(); }
    uint32_t latencyMs() const override { return 0; }
    bool virtualClock() const override { return true; }

    // The name of the `n`th file of a capture to `path` (1: the path itself).
    static std::string numbered(const std::string& path, int n);
    // Forgets the files made so far: the next capture starts at PATH again.
    static void restartNumbering();

private:
    explicit CaptureSink(const OutputFormat& format)
        : format_(format)
        , clock_(format.rate)
    {
    }
    bool start();
    bool writeHeader();

    OutputFormat format_;
    VirtualClock clock_;
    std::string path_;
    std::string file_; // the final name, once made
    std::FILE* out_ = nullptr;
    uint64_t dataBytes_ = 0;
    bool failed_ = false;
};

} // namespace kavio::audio
