// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/OutputSink.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

namespace kavio::audio {

// An ALSA playback PCM. Shared output asks for float and lets the plug
// convert; exclusive word output (DSD over PCM) needs 24 or 32-bit integer
// samples at the exact rate, with no resampling.
class AlsaSink final : public OutputSink {
public:
    // Null with a message in `why` when the device can't be opened or set up.
    static std::unique_ptr<AlsaSink> open(const std::string& name, uint32_t rate, bool words, int wordChannels,
                                          uint32_t bufferMs, std::string& why);
    ~AlsaSink() override;

    uint32_t rate() const override { return rate_; }
    bool write(const float* stereo, int64_t frames) override;
    bool writeWords(const float* words, int64_t frames, int channels) override;
    int64_t delay() override;
    uint32_t latencyMs() const override { return latencyMs_; }
    int64_t periodFrames() const override { return periodFrames_; }
    int channels() const override { return channels_; }
    const std::string& name() const { return name_; }

private:
    AlsaSink() = default;
    bool writeRaw(const void* data, int64_t frames);
    snd_pcm_t* pcm_ = nullptr;
    std::string name_;
    uint32_t rate_ = 0;
    int channels_ = 2;
    int format_ = 0; // snd_pcm_format_t
    int bytesPerSample_ = 4;
    uint32_t latencyMs_ = 0;
    int64_t periodFrames_ = 1024;
    std::vector<uint8_t> buffer_;
};

} // namespace kavio::audio
