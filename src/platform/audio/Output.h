// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/KavioAudio.h"
#include "platform/audio/OutputSink.h"
#include "platform/log/Logger.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavio::audio {

class Channel;

// The one output device and its thread, which mixes every playing channel
// into the sink (no-sound clock or ALSA). A playing DSD-over-PCM channel
// takes the exclusive device alone, bit-exact, and gives it back when it
// stops. Control calls come from any thread.
class Output {
public:
    static Output& instance();

    // KA_Init: returns a KA_ERROR_* code.
    int init(int device, uint32_t freq, uint32_t flags);
    // KA_Free: stops the thread and forgets every channel.
    void shutdown();
    bool initialised() const;
    int device() const;
    uint32_t rate() const;
    uint32_t latencyMs() const;
    // The ALSA name the shared output uses ("" for no sound).
    std::string pcmName() const;
    // Why the output fell back to the no-sound device when it was asked for
    // the default one (the device tried and ALSA's error); empty otherwise.
    std::string noSoundReason() const;

    void add(std::shared_ptr<Channel> channel);
    void remove(const Channel* channel);
    // A channel's state changed: look again.
    void wake();

    // The device DSD over PCM goes to: the user-named one, else hw: of the first card.
    static std::string exclusiveDeviceName();

private:
    Output() = default;
    void run();
    bool ensureSink(bool words, uint32_t rate, int channels, Channel* dop);

    Logger log_{"AudioOutput"};
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::shared_ptr<Channel>> channels_;
    std::thread thread_;
    bool running_ = false;
    bool quit_ = false;
    int device_ = -1;
    std::atomic<uint32_t> rate_{44100};
    std::string alsaName_;
    std::string noSoundReason_;
    std::atomic<uint32_t> latencyMs_{0};

    // Owned by the output thread.
    std::unique_ptr<OutputSink> sink_;
    bool sinkWords_ = false;
    uint32_t sinkRequestedRate_ = 0;
    int sinkChannels_ = 0;
    bool sinkFailed_ = false;
};

} // namespace kavio::audio
