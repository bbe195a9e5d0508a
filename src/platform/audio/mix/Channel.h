// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/mix/AudiblePosition.h"
#include "platform/audio/mix/ChannelConverter.h"
#include "platform/audio/mix/Effect.h"
#include "platform/audio/mix/EffectChain.h"
#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/mix/OutputFormat.h"
#include "platform/audio/decode/SampleSource.h"
#include "platform/audio/mix/SampleTap.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kavio::audio {

class NetStream;

// One stream: its decoder, state, attributes, position and the tap the
// data readings use; its effects are an EffectChain, the conversion to the
// output's shape a ChannelConverter. Control calls come from any thread;
// the output thread renders it (mix / renderDop); decoding channels render
// on the thread that reads their data. One render lock serialises
// decoding, seeking and effects processing.
class Channel {
public:
    Channel(KA_HSTREAM handle, std::unique_ptr<SampleSource> source, uint32_t flags, std::string filename,
            std::shared_ptr<NetStream> net, KA_HPLUGIN plugin);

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

    // What the output thread mixes a block for.
    struct Block {
        OutputFormat format; // the device's
        // Frames heard before the channel's first frame in the block: what
        // the device holds, and the block's frames in front of the channel's.
        int64_t delay = 0;
        // When the device told its delay: the position moves on from then,
        // not from when the channel's turn in the block came.
        std::chrono::steady_clock::time_point delayAt{};
        // The output may wait for a decoder running behind instead of
        // playing silence (the no-sound device, the capture file).
        bool virtualClock = false;
        // How fast the device plays relative to real time (0: as fast as it
        // is fed); the audible position moves on between blocks by it.
        double clockSpeed = 1.0;
    };
    struct Mixed {
        int64_t frames = 0; // the channel's frames in the block, from its start
        bool ended = false; // its last frame is among them
    };
    // Output thread: adds up to `frames` frames of the block's format into
    // `mix` (converted, with volume, gain and pan).
    Mixed mix(float* mix, int64_t frames, const Block& block);
    // Whether the next frames reach a device of `format` unchanged: the
    // decoder's integers at the device's rate and channels, in a sample
    // format that holds their depth, with nothing applied (volume and gain
    // 1, pan 0, every effect doing nothing) and nothing converted waiting.
    bool passesExact(const OutputFormat& format);
    // Output thread, where passesExact said so: writes up to `frames`
    // frames as they were decoded (integers in the upper bits of 32) to `out`.
    Mixed mixExact(int32_t* out, int64_t frames, const Block& block);
    // The format a channel made with KA_STREAM_OWN_FORMAT asks of the output
    // while it plays: its rate and channels, and the sample formats that
    // hold its samples, best first. None for other channels.
    std::optional<FormatWish> ownFormat() const;
    // Output thread, DSD over PCM: renders exactly `frames` DoP frames
    // (zeros past the end). Returns frames of real data.
    int64_t renderDop(float* out, int64_t frames, int64_t deviceDelay);
    bool wantsOutput() const;
    // Frames rendered so far (absolute in the file); moves only by playing and seeking.
    int64_t renderedFrames() const { return position_.rendered(); }
    // The output may hold up to `heldMs` of rendered frames not yet heard:
    // the tap of the most recent frames (the analyser's and the sample
    // readings') keeps that much and the longest read before it.
    void fitTap(uint32_t heldMs);
    // The output moved to another device, or dropped what its device held,
    // and that is lost: a file channel goes back to the frame last heard,
    // or (`dropped` 0 or more) to the first of the frames the device
    // dropped (the last `dropped` it had, in the channel's rate); never
    // before its last seek. Net streams go on from where they are.
    void rewindUnheard(int64_t dropped = -1);
    // Whether rewindUnheard renders again what the device dropped (a
    // seekable file): a net stream's frames dropped would be lost.
    bool rendersAgain() const;
    // Output thread, after the block was written: a channel whose last
    // frames were in it ends now (state, END sync).
    void blockWritten();
    // Whether the channel ends with the block being written.
    bool endsWithBlock() const;

    // Gapless (KA_ChannelSetNext): `next` plays from this channel's last
    // frame on; null takes a link or a wait away. A KA_ERROR_* code.
    int setNext(const std::shared_ptr<Channel>& next);
    // A next channel is coming (KA_ChannelAwaitNext): a link is taken away.
    int awaitNext();
    bool awaitingNext() const;
    // Output thread: the channel played its last frame and waits for the
    // next being made: playing, not moved since, not told that none comes.
    bool waitsAtEnd() const;
    // Output thread, after a block in which the channel ended: its linked
    // next starts and takes over (this one stays as it is, its end still to
    // be heard: joinHeard). Null when none is linked (or it was freed).
    std::shared_ptr<Channel> handOver();
    // Output thread: no next took over; the channel ends with the block.
    void endWithBlock();
    // Output thread: the last frame of a channel that handed over was
    // heard: it ends (stopped, KA_SYNC_END with data 1).
    void joinHeard();

private:
    // With renderMutex_ held: the frames the next read may give (up to
    // `frames`, not past the end); 0 marks the source ended.
    int64_t renderable(int64_t frames);
    int64_t render(float* out, int64_t frames);
    int64_t renderInts(int32_t* out, int64_t frames);
    // `count` frames were rendered (the tap gets `frames`): the position
    // and the position syncs move on.
    void rendered(const float* frames, int64_t count);
    // With renderMutex_ held, before a block: whether the channel plays
    // (a stalled one that has buffered enough plays again).
    bool startBlock();
    // The source would block: whether to wait for it (a virtual clock and a
    // decoder that is only behind); `starved` tells that the network ran dry.
    bool waitForMore(const Block& block, int& waits, bool& starved);
    // After a block: the end comes with this block, or a dry network stalls.
    void endBlock(bool starved, bool drained);
    // Decoding channels: takes the lock; `ended` tells that nothing came because the end was reached.
    int64_t decodeInto(float* out, int64_t frames, bool& ended);
    void finishLocked(uint32_t data = 0);
    // The channel starts as another's next; false when it can't (freed).
    bool startAtJoin();
    int seekLocked(int64_t frame);
    // With renderMutex_ held, the source moved: rendering starts afresh there.
    void renderAgain();
    int64_t prebufferFrames() const;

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
    std::atomic<bool> started_{false}; // it played (or started as another's next)
    std::atomic<bool> follows_{false}; // linked as another's next, not started yet
    std::atomic<bool> handedOver_{false}; // its next took over; its end is still to be heard
    std::atomic<float> volume_{1.0f};
    std::atomic<float> pan_{0.0f};
    std::atomic<float> gain_{1.0f};
    std::atomic<int64_t> endFrame_{-1}; // playback ends here (KA_POS_END)
    AudiblePosition position_;
    bool playing() const { return state_.load() == KA_ACTIVE_PLAYING; }

    mutable std::mutex renderMutex_;
    bool sourceEnded_ = false;
    bool endFired_ = false;
    bool endPending_ = false;
    std::shared_ptr<Channel> next_; // plays after this one (gapless)
    bool awaiting_ = false; // a next is coming
    std::vector<float> scratch_;
    std::vector<float> tapFrames_; // integers rendered, as floats for the tap
    ChannelConverter converter_; // with renderMutex_ held

    EffectChain effects_;

    // The last spectrum read from the tap and which frames it was made of.
    mutable std::mutex spectrumMutex_;
    SampleTap::Mark spectrumMark_;
    int spectrumSize_ = 0;
    std::vector<float> spectrum_;
};

} // namespace kavio::audio
