// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/Effect.h"
#include "platform/audio/KavioAudio.h"
#include "platform/audio/SampleSource.h"
#include "platform/audio/SampleTap.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SwrContext;

namespace kavio::audio {

class NetStream;

// One stream: its decoder, state, effects, attributes, position and the tap
// the data readings use. Control calls come from any thread; the output
// thread renders it (mix / renderDop); decoding channels render on the
// thread that reads their data. One render lock serialises decoding,
// seeking and effects processing.
class Channel {
public:
    Channel(KA_HSTREAM handle, std::unique_ptr<SampleSource> source, uint32_t flags, std::string filename,
            std::shared_ptr<NetStream> net, KA_HPLUGIN plugin);
    ~Channel();

    KA_HSTREAM handle() const { return handle_; }
    const SourceFormat& format() const { return format_; }
    uint32_t flags() const { return flags_; }
    bool isDecode() const { return (flags_ & KA_STREAM_DECODE) != 0; }
    bool isDop() const { return format_.dop; }
    bool isNet() const { return net_ != nullptr; }
    NetStream* net() const { return net_.get(); }
    int bytesPerSample() const { return (flags_ & KA_SAMPLE_FLOAT) || format_.dop ? 4 : 2; }
    int64_t frameBytes() const { return static_cast<int64_t>(bytesPerSample()) * format_.channels; }
    void fillInfo(KA_CHANNELINFO& info) const;
    uint64_t bytesConsumed() const;
    int64_t fileSize() const { return fileSize_; }
    // Percentage of buffering still to do before a stalled channel resumes (0 when not stalled).
    int64_t bufferingRemaining() const;

    // Control. Return a KA_ERROR_* code.
    int play(bool restart);
    int pause();
    int stop();
    uint32_t state() const;
    void setDeviceFailed();
    // Marks the channel freed and releases its decoder (waits for the renderer).
    void shutdown();
    bool freed() const { return freed_.load(); }

    int setAttribute(uint32_t attrib, float value);
    int getAttribute(uint32_t attrib, float& value) const;

    // Positions in bytes of the channel's sample format.
    uint64_t position() const;
    int setPosition(uint64_t bytes);
    int setEnd(uint64_t bytes);
    int64_t lengthBytes() const; // -1 unknown

    int addEffect(KA_HFX fx, std::unique_ptr<Effect> effect);
    bool removeEffect(KA_HFX fx);
    int effectParameters(KA_HFX fx, void* params, bool set, const void* in);

    // KA_ChannelGetData. Returns bytes written or -1 with `error`.
    int64_t getData(void* buffer, uint32_t length, int& error);

    // Output thread: adds `frames` stereo frames at `rate` into `mix`.
    // `deviceDelay` is the output's delay in its frames. Returns whether the
    // channel still wants the output.
    // `virtualClock`: the output may wait for a decoder running behind
    // instead of playing silence (the no-sound device).
    // `clockSpeed`: how fast the device plays relative to real time (0: as
    // fast as it is fed); the audible position moves on between blocks by it.
    bool mix(float* mix, int frames, uint32_t rate, int64_t deviceDelay, bool virtualClock = false,
             double clockSpeed = 1.0);
    // Output thread, DSD over PCM: renders exactly `frames` DoP frames
    // (zeros past the end). Returns frames of real data.
    int64_t renderDop(float* out, int64_t frames, int64_t deviceDelay);
    bool wantsOutput() const;
    // Frames rendered so far (absolute in the file); moves only by playing and seeking.
    int64_t renderedFrames() const { return pos_.load(); }
    // The output moved to another device and what the old one held is lost:
    // a file channel goes back to the frame last heard, so that nothing is
    // skipped. Net streams go on from where they are.
    void rewindUnheard();
    // Output thread, after the block was written: a channel whose last
    // frames were in it ends now (state, END sync).
    void blockWritten();

private:
    int64_t render(float* out, int64_t frames); // with renderMutex_ held
    // Decoding channels: takes the lock; `ended` tells that nothing came because the end was reached.
    int64_t decodeInto(float* out, int64_t frames, bool& ended);
    void finishLocked();
    int seekLocked(int64_t frame);
    int64_t prebufferFrames() const;
    void toStereo(const float* in, int64_t frames, std::vector<float>& out) const;
    bool appendConverted(const float* in, int64_t frames, uint32_t rate, bool flush);
    // Room for `samples` more floats at the FIFO's end (its live part may move).
    float* fifoSpace(size_t samples);

    const KA_HSTREAM handle_;
    std::unique_ptr<SampleSource> source_;
    const SourceFormat format_;
    const uint32_t flags_;
    const std::string filename_;
    const char* internedName_;
    std::shared_ptr<NetStream> net_;
    const KA_HPLUGIN plugin_;
    const int64_t fileSize_;

    std::atomic<uint32_t> state_{KA_ACTIVE_STOPPED};
    std::atomic<bool> freed_{false};
    std::atomic<bool> ended_{false};
    std::atomic<float> volume_{1.0f};
    std::atomic<float> pan_{0.0f};
    std::atomic<int64_t> pos_{0}; // frames rendered (absolute in the file)
    std::atomic<int64_t> endFrame_{-1}; // playback ends here (KA_POS_END)

    // Frames rendered but not yet heard, as of `lagStamp_`; while playing it
    // shrinks at `lagRate_` frames a second, never below `lagFloor_` (what
    // was not yet handed to the device). Rendering moves `pos_` and the tap
    // forward together with the lag under `lagMutex_`, so a reader of the
    // position or the tap never sees new frames without their lag.
    void setLag(int64_t lag, int64_t floor = 0, double framesPerSecond = 0);
    int64_t audibleLag() const;
    int64_t audibleLagLocked() const; // lagMutex_ held
    mutable std::mutex lagMutex_;
    int64_t lag_ = 0;
    int64_t lagFloor_ = 0;
    double lagRate_ = 0;
    std::chrono::steady_clock::time_point lagStamp_{};

    mutable std::mutex renderMutex_;
    bool sourceEnded_ = false;
    bool endFired_ = false;
    bool endPending_ = false;
    std::vector<float> scratch_;
    std::vector<float> stereo_;
    std::vector<float> fifo_; // converted stereo frames at the output rate, live in [fifoPos_, fifoEnd_)
    size_t fifoPos_ = 0;
    size_t fifoEnd_ = 0;
    SwrContext* swr_ = nullptr;
    uint32_t swrRate_ = 0;

    mutable std::mutex fxMutex_;
    struct Fx {
        KA_HFX handle;
        std::unique_ptr<Effect> effect;
    };
    std::vector<Fx> effects_;

    SampleTap tap_;
    // The last spectrum read from the tap and which frames it was made of.
    mutable std::mutex spectrumMutex_;
    SampleTap::Mark spectrumMark_;
    int spectrumSize_ = 0;
    std::vector<float> spectrum_;
};

} // namespace kavio::audio
