// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/output/OutputSink.h"
#include "platform/audio/output/Outputs.h"
#include "platform/audio/mix/SampleWriter.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavio {
class Logger;
}

namespace kavio::audio {

class Channel;

// The one output and its thread, which mixes every playing channel into
// the sink of the output in use (Outputs.h). A channel that ends hands
// over to the channel linked as its next in the same block (gapless), or
// the output reopens in between when the next asks for another format;
// the one that ended ends when its last frame was heard. A playing DSD-over-PCM channel
// takes the output's bit-exact device alone and gives it back when it
// stops. When a sound server goes away while playing, playback moves on to
// the next output that answers (the no-sound device last) from the
// position last heard, the channels are told (KA_SYNC_DEV_FAIL), and the
// next start from silence goes back to the server once it answers again.
// Control calls come from any thread.
class Output {
public:
    static Output& instance();

    // KA_Init: returns a KA_ERROR_* code. While running with
    // KA_DEVICE_REINIT: a new rate, and a move to another output when the
    // choice (or `device`) now names another.
    int init(int device, uint32_t freq, uint32_t flags);
    // KA_Free: stops the thread and forgets every channel.
    void shutdown();
    bool initialised() const;
    // The device number of the output in use; -1 when not initialised.
    int device() const;
    uint32_t rate() const;
    uint32_t latencyMs() const;
    // The format the output took; the one asked for while the sink is not
    // yet open at it (after a new rate or a channel of its own format
    // started, before the next block).
    OutputFormat format() const;
    // The format to open the output at from the next block on (0 or none:
    // keep that part); the device takes the nearest it has.
    void setFormat(uint32_t rate, int channels, std::optional<SampleFormat> sample);
    // The output and device in use.
    OutputChoice current() const;
    // Why the output fell back to the no-sound device when KA_Init was asked
    // for the default (each device tried and why it failed); empty otherwise.
    std::string noSoundReason() const;
    // The last time the output in use failed while playing: what failed and
    // where playback went; empty when it never did.
    std::string failure() const;
    // What plays, for outputs that show it.
    void setMediaName(std::string name);

    // The facts of the device in use; false with `why` when it can't be asked.
    bool facts(KA_OUTPUTDEVICE& out, std::string& why) const;
    // The formats the bit-exact device of the output in use takes unchanged.
    bool exactFormats(std::vector<KA_OUTPUTFORMAT>& out, std::string& why) const;

    void add(std::shared_ptr<Channel> channel);
    void remove(const Channel* channel);
    // A channel's state changed: look again.
    void wake();
    // What the device holds is not to be heard (a seek, a stop; `levels`:
    // a new volume, pan or gain): the output drops it before its next
    // block, and every channel still playing renders again from what was
    // dropped. New levels leave a join still to be heard alone (the end of
    // the track before it would be lost): they are heard after it.
    void discard(bool levels = false);

private:
    Output() = default;
    void run();
    // With mutex_ held: the output and device `device` (KA_Init's) and the
    // configured choice name; automatic when none is named.
    std::optional<OutputChoice> wantedLocked(int device) const;
    // Opens `choice` (or, automatic, the first output that answers) at the
    // shared format; fills `chosen` and `why`. Without mutex_ held.
    std::unique_ptr<OutputSink> openChoice(const std::optional<OutputChoice>& choice, OutputChoice& chosen,
                                           std::string& why) const;
    // With mutex_ held: the request of the shared format for `choice`: the
    // one set (KA_Init, KA_SetOutputFormat), or the own format of the first
    // playing channel that has one.
    OutputRequest sharedRequest(const OutputChoice& choice) const;
    bool ensureShared();
    bool ensureExact(Channel& dop);
    // Makes `sink` the one the thread writes to (opened for `request`).
    void adopt(std::unique_ptr<OutputSink> sink, const OutputRequest& request, bool words);
    // With mutex_ held, sink_ just set: every channel's tap keeps what it may hold unheard.
    void fitTapsLocked();
    // The sink failed while playing: moves to the next output that answers
    // when a sound server failed, else pauses the channels.
    void deviceFailed(const std::vector<std::shared_ptr<Channel>>& playing);
    // After a fallback: back to the output first chosen when it answers.
    void returnToChosen();
    // Every channel that was heard restarts from what was last heard; or,
    // `dropped` 0 or more, from before the frames the device dropped (the
    // last `dropped` written, in the device's format).
    void rewindChannels(int64_t dropped = -1);
    void tellChannels(uint32_t data);
    // Output thread: mixes one block of `playing` (and the channels they
    // hand over to, added to `mixed` with them) into bytes of the sink's
    // format; `length` frames of them are to be written.
    const uint8_t* mixBlock(const std::vector<std::shared_ptr<Channel>>& playing, int64_t block, int64_t delay,
                            std::chrono::steady_clock::time_point delayAt, std::vector<std::shared_ptr<Channel>>& mixed,
                            int64_t& length);
    // What follows a channel that played its last frame: the channel that
    // takes over; none (it ends); or, `later`, nothing yet: it is looked
    // at again with the next block (it was paused, moved or stopped while
    // its next was being made, or `wait` is false and one is being made).
    struct Next {
        std::shared_ptr<Channel> channel;
        bool later = false;
        bool waited = false; // the thread waited for it: the device's delay changed
    };
    // Waits, with `wait`, for a next that is being made (KA_ChannelAwaitNext),
    // for as long as opening it may take; a stop, a pause, a seek, a free, a
    // move to another device or KA_Free ends the wait at once.
    Next nextOf(Channel& channel, bool wait);
    // How long until the device, holding `delay` frames, reaches the first
    // join it holds (a long time when it holds none).
    std::chrono::milliseconds untilJoinHeard(int64_t delay) const;
    // After a write, the device holding `delay` frames: the joins heard end
    // the channels that handed over.
    void hearJoins(int64_t delay);
    // Every join counts as heard (the sink drained or goes away).
    void settleJoins();
    void dropSink();
    // Drops what the sink holds (discard()); the channels go back to the
    // first frame it dropped. For `levels` alone, not while a channel
    // plays that can't render its frames again.
    void dropHeld(bool levels);

    static const Logger log_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::shared_ptr<Channel>> channels_;
    std::thread thread_;
    bool running_ = false;
    bool quit_ = false;
    bool discard_ = false;
    bool discardAll_ = false; // not only for new levels
    OutputChoice current_; // the output in use
    OutputChoice chosen_; // what the choice opened first (differs after a fallback)
    bool automatic_ = true; // nothing was named: the first output that answered
    bool fellBack_ = false;
    std::string noSoundReason_;
    std::string failure_;
    std::atomic<uint32_t> rate_{44100};
    int channelCount_ = 2;
    SampleFormat sample_ = SampleFormat::f32;
    OutputFormat taken_;
    OutputRequest takenFor_; // the request taken_ answers
    std::atomic<uint32_t> latencyMs_{0};
    uint32_t heldMs_ = 0; // the most a channel's frames wait to be heard (the last sink's)
    std::string mediaName_;
    uint64_t mediaGeneration_ = 0;
    std::unique_ptr<OutputSink> pending_; // a sink opened by a move, for the thread to take
    OutputRequest pendingRequest_;

    // Owned by the output thread (set and reset with mutex_ held, so that
    // discard() and wake() may interrupt its write).
    std::unique_ptr<OutputSink> sink_;
    bool sinkWords_ = false;
    OutputRequest sinkRequest_;
    bool sinkFailed_ = false;
    bool sinkPaused_ = false;
    bool holdTried_ = false;
    // The paused channels whose frames the paused sink holds, and where they were.
    std::vector<std::pair<const Channel*, int64_t>> held_;
    uint64_t mediaApplied_ = 0;
    SampleWriter writer_;
    std::vector<float> floats_; // the block being mixed
    std::vector<int32_t> exact_; // the block as decoded
    // Channels that handed over to their next, and the frames written after
    // that join (negative: where in the block being mixed it is).
    struct Join {
        std::shared_ptr<Channel> from;
        int64_t after = 0;
    };
    std::vector<Join> joins_;
};

} // namespace kavio::audio
