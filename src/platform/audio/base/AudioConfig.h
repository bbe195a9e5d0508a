// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace kavio::audio {

// The library's options (KA_SetConfig / KA_SetConfigPtr). Any thread.
class AudioConfig {
public:
    static AudioConfig& instance();

    // Two periods of 80 ms; the least an ALSA device that rewinds holds is longer.
    std::atomic<uint32_t> bufferMs{160};
    std::atomic<uint32_t> netTimeoutMs{5000};
    std::atomic<uint32_t> netBufferMs{5000};
    std::atomic<uint32_t> netPrebufPercent{75};
    std::atomic<uint32_t> netPlaylist{0};
    std::atomic<uint32_t> devDefault{0};
    std::atomic<uint32_t> noSoundSpeed{1};
    std::atomic<uint32_t> dsdFreq{0};

    std::string agent() const;
    void setAgent(std::string v);
    std::string caInfo() const;
    void setCaInfo(std::string v);
    // The chosen output (KA_CONFIG_DEVICE_NAME's text): KAVIO_AUDIO_DEVICE
    // (unless "none") wins over the configured choice. Empty: none (the
    // first output that answers).
    std::string deviceName() const;
    void setDeviceName(std::string v);
    // KAVIO_AUDIO_DEVICE=none.
    static bool forcedNoSound();

private:
    AudioConfig() = default;
    mutable std::mutex mutex_;
    std::string agent_ = "KAVIO";
    std::string caInfo_;
    std::string deviceName_;
};

} // namespace kavio::audio
