// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/output/OutputSink.h"

#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

namespace kavio::audio {

struct OutputRequest;

// The ALSA output: a playback PCM, by its ALSA name ("default", "hw:0,0",
// any name of the ALSA configuration). Shared output takes the format asked
// for when the PCM has it and lets ALSA's plug convert otherwise; bit-exact
// output (DSD over PCM) needs the exact rate, channels and an integer
// format of 24 bits or more, with no resampling. Its descriptor
// (alsaOutput) lists the PCMs as ALSA's name hints do and asks the cards
// for their facts. A device that takes back frames it holds (a card, its
// plug-ins) gets a long buffer in long periods, and drop() rewinds it to
// what it is about to play; one that can't (a sound server's plug-in) keeps
// the configured buffer. A write waits for room in poll(), which
// interrupt() ends.
class AlsaSink final : public OutputSink {
public:
    // Null with a message in `why` when the device can't be opened or set up.
    static std::unique_ptr<AlsaSink> open(const OutputRequest& request, std::string& why);
    ~AlsaSink() override;

    const OutputFormat& format() const override { return format_; }
    bool write(const void* frames, int64_t count) override;
    bool drain() override;
    bool pause(bool paused) override;
    int64_t delay() override;
    // Takes back what the device holds beyond what it is about to play,
    // where it can (rewinds()); -1 when it can't and kept nothing.
    int64_t drop() override;
    void interrupt() override;
    uint32_t latencyMs() const override { return latencyMs_; }
    int64_t periodFrames() const override { return periodFrames_; }
    bool exclusive() const override { return exclusive_; }
    const std::string& name() const { return name_; }
    // The device takes frames back: it was opened with the long buffer.
    bool rewinds() const { return rewinds_; }

    // Pure helpers over outside text.
    // The driver column of /proc/asound/cards for `card` ("" when absent).
    static std::string driverOfCard(const std::string& cardsText, int card);
    // The transport a driver (and card id) stands for.
    static uint32_t transportOf(const std::string& driver, const std::string& cardId);
    // The card number of an ALSA device name ("hw:1,0", "plughw:CARD=2",
    // "hw:CARD=PCH,DEV=0" with `ids` giving card ids); -1 when none.
    static int cardOfDeviceName(const std::string& name, const std::vector<std::string>& ids);

private:
    AlsaSink() = default;
    // Waits until the device has room or interrupt() was called (sets
    // `interrupted`); false when the device failed or stalled.
    bool waitForRoom(bool& interrupted);

    snd_pcm_t* pcm_ = nullptr;
    std::string name_;
    OutputFormat format_;
    uint32_t latencyMs_ = 0;
    int64_t periodFrames_ = 1024;
    bool exclusive_ = false;
    bool rewinds_ = false;
    int64_t marginFrames_ = 0; // left to play by a rewind
    int wake_ = -1; // the eventfd interrupt() signals
    std::vector<pollfd> fds_;
    std::vector<uint8_t> kept_; // what an interrupted write did not send yet
};

} // namespace kavio::audio
