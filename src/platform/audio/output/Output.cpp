// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/output/Output.h"

#include "platform/log/Logger.h"
#include "platform/audio/base/AudioConfig.h"
#include "platform/audio/mix/Channel.h"
#include "platform/audio/base/SyncDispatcher.h"
#include "platform/audio/decode/OpenInterrupt.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace kavio::audio {

const Logger Output::log_{"AudioOutput"};

namespace {
constexpr int64_t kMinBlockFrames = 256;
constexpr int64_t kMaxBlockMs = 50;
// What is mixed and written at a time: one period of the device, but no
// more than kMaxBlockMs of sound. A device of long periods (a rewinding
// one's are 200 ms) takes a few blocks a period and its thread still wakes
// once a period, while the buffers a block goes through, and what a
// channel's tap keeps for it, stay small.
int64_t blockFrames(const OutputSink& sink)
{
    const int64_t most = std::max<int64_t>(kMinBlockFrames, int64_t{sink.format().rate} * kMaxBlockMs / 1000);
    return std::clamp<int64_t>(sink.periodFrames(), kMinBlockFrames, most);
}
// The next output after a sound server went away: tries, and the pause between.
constexpr int kFallbackAttempts = 6;
constexpr int kFallbackPauseMs = 200;
// How long the output waits at a channel's end for the next one being made,
// beyond the time an open may take (reading its tags, setting its effects).
constexpr std::chrono::seconds kAwaitNextMargin{10};
// What untilJoinHeard says when the device holds no join.
constexpr std::chrono::milliseconds kNoJoinHeld{3600 * 1000};

bool sameFormat(const OutputRequest& a, const OutputRequest& b)
{
    return a.rate == b.rate && a.channels == b.channels && a.samples == b.samples && a.exact == b.exact;
}

// "ALSA (hw:0,0)", "Sound server (PulseAudio)".
std::string describe(const OutputChoice& c)
{
    return c.device.empty() ? std::string(c.output->description)
                            : std::string(c.output->description) + " (" + c.device + ")";
}

bool isServer(const OutputChoice& c) { return c.output && (c.output->flags & OutputDescriptor::server); }

} // namespace

Output& Output::instance()
{
    static auto* output = new Output();
    return *output;
}

std::optional<OutputChoice> Output::wantedLocked(int device) const
{
    if (AudioConfig::forcedNoSound())
        return OutputChoice{&Outputs::noSound(), {}};
    const std::optional<OutputChoice> configured = Outputs::parse(AudioConfig::instance().deviceName());
    if (device == KA_DEVICE_DEFAULT)
        return configured;
    const OutputDescriptor* output = Outputs::at(device);
    if (configured && configured->output == output)
        return configured;
    return OutputChoice{output, {}};
}

OutputRequest Output::sharedRequest(const OutputChoice& choice) const
{
    OutputRequest r;
    r.device = choice.device;
    r.rate = rate_.load();
    r.channels = channelCount_;
    r.samples = {sample_};
    r.bufferMs = AudioConfig::instance().bufferMs.load();
    r.mediaName = mediaName_;
    // The first channel that plays in a format of its own has the output take it.
    for (const auto& c : channels_)
        if (c->wantsOutput())
            if (const std::optional<FormatWish> own = c->ownFormat()) {
                r.rate = own->rate;
                r.channels = own->channels;
                r.samples = own->samples;
                break;
            }
    return r;
}

std::unique_ptr<OutputSink> Output::openChoice(const std::optional<OutputChoice>& choice, OutputChoice& chosen,
                                               std::string& why) const
{
    OutputRequest request;
    {
        std::lock_guard lock(mutex_);
        request = sharedRequest(choice ? *choice : OutputChoice{});
    }
    if (choice) {
        std::string reason;
        if (auto sink = choice->output->open(request, reason)) {
            chosen = *choice;
            return sink;
        }
        why = choice->text() + ": " + reason;
        return nullptr;
    }
    // Automatic: the first output that answers, in table order.
    why.clear();
    for (const OutputDescriptor* output : Outputs::all()) {
        if (!output->probe)
            continue;
        std::string reason;
        if (output->probe(reason)) {
            if (auto sink = output->open(request, reason)) {
                chosen = OutputChoice{output, {}};
                return sink;
            }
            reason = std::string(output->name) + ": " + reason;
        }
        why += (why.empty() ? "" : "; ") + reason;
    }
    return nullptr;
}

int Output::init(int device, uint32_t freq, uint32_t flags)
{
    const bool reinit = (flags & KA_DEVICE_REINIT) != 0;
    if (freq == 0 && !reinit)
        freq = 44100;
    if (freq != 0 && (freq < 1000 || freq > 1536000))
        return KA_ERROR_FREQ;
    if (device < KA_DEVICE_DEFAULT || (device >= 0 && !Outputs::at(device)))
        return KA_ERROR_DEVICE;
    std::unique_lock lock(mutex_);
    if (running_) {
        if (!reinit)
            return KA_ERROR_ALREADY;
        if (freq)
            rate_ = freq;
        const std::optional<OutputChoice> wanted = wantedLocked(device);
        const bool same = wanted ? *wanted == current_ || (fellBack_ && *wanted == chosen_) : automatic_;
        if (same) {
            // The thread re-opens the sink at the new rate with its next
            // block; a device that can't take the rate keeps the nearest it offers.
            cv_.notify_all();
            return KA_OK;
        }
        lock.unlock();
        OutputChoice chosen;
        std::string why;
        auto sink = openChoice(wanted, chosen, why);
        if (!sink) {
            log_.error("Can't open the audio device %@", {why});
            return KA_ERROR_DRIVER;
        }
        lock.lock();
        if (!running_)
            return KA_ERROR_INIT;
        log_.info("Playback moves to %@", {describe(chosen)});
        pending_ = std::move(sink);
        pendingRequest_ = sharedRequest(chosen);
        current_ = chosen_ = chosen;
        automatic_ = !wanted;
        fellBack_ = false;
        noSoundReason_.clear();
        taken_ = pending_->format();
        takenFor_ = pendingRequest_;
        cv_.notify_all();
        return KA_OK;
    }
    for (const OutputDescriptor* output : Outputs::all())
        if (output->refresh)
            output->refresh();
    rate_ = freq;
    channelCount_ = 2;
    sample_ = SampleFormat::f32;
    const std::optional<OutputChoice> wanted = wantedLocked(device);
    noSoundReason_.clear();
    failure_.clear();
    lock.unlock();
    OutputChoice chosen;
    std::string why;
    std::unique_ptr<OutputSink> sink = openChoice(wanted, chosen, why);
    lock.lock();
    if (!sink) {
        if (device != KA_DEVICE_DEFAULT) {
            log_.error("Can't open the audio device %@", {why});
            return KA_ERROR_DRIVER;
        }
        log_.info("No sound card found (%@). Using the no-sound device", {why});
        noSoundReason_ = why;
        chosen = OutputChoice{&Outputs::noSound(), {}};
        std::string ignored;
        sink = Outputs::noSound().open(sharedRequest(chosen), ignored);
    }
    current_ = chosen_ = chosen;
    automatic_ = !wanted;
    fellBack_ = false;
    taken_ = sink->format();
    latencyMs_ = sink->latencyMs();
    sinkRequest_ = sharedRequest(chosen);
    takenFor_ = sinkRequest_;
    sink_ = std::move(sink);
    fitTapsLocked();
    sinkWords_ = false;
    sinkFailed_ = false;
    sinkPaused_ = false;
    holdTried_ = false;
    mediaApplied_ = mediaGeneration_;
    quit_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return KA_OK;
}

void Output::shutdown()
{
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        quit_ = true;
        if (sink_)
            sink_->interrupt(); // a write waiting for room ends now
        cv_.notify_all();
        t = std::move(thread_);
    }
    if (t.joinable())
        t.join();
    std::lock_guard lock(mutex_);
    channels_.clear();
    sink_.reset();
    joins_.clear();
    pending_.reset();
    held_.clear();
    running_ = false;
    current_ = chosen_ = OutputChoice{};
    fellBack_ = false;
    noSoundReason_.clear();
}

bool Output::initialised() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

int Output::device() const
{
    std::lock_guard lock(mutex_);
    return running_ ? Outputs::numberOf(current_.output) : -1;
}

uint32_t Output::rate() const { return rate_.load(); }
uint32_t Output::latencyMs() const { return latencyMs_.load(); }

OutputFormat Output::format() const
{
    std::lock_guard lock(mutex_);
    const OutputRequest want = sharedRequest(current_);
    if (sameFormat(want, takenFor_))
        return taken_;
    return OutputFormat{want.rate, want.channels, want.samples.front()};
}

void Output::setFormat(uint32_t rate, int channels, std::optional<SampleFormat> sample)
{
    std::lock_guard lock(mutex_);
    if (rate)
        rate_ = rate;
    if (channels > 0)
        channelCount_ = channels;
    if (sample)
        sample_ = *sample;
    cv_.notify_all();
}

OutputChoice Output::current() const
{
    std::lock_guard lock(mutex_);
    return current_;
}

std::string Output::noSoundReason() const
{
    std::lock_guard lock(mutex_);
    return running_ && current_.output == &Outputs::noSound() ? noSoundReason_ : std::string();
}

std::string Output::failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

void Output::setMediaName(std::string name)
{
    std::lock_guard lock(mutex_);
    if (name == mediaName_)
        return;
    mediaName_ = std::move(name);
    ++mediaGeneration_;
}

bool Output::facts(KA_OUTPUTDEVICE& out, std::string& why) const
{
    OutputChoice current;
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            why = "the output is not initialised";
            return false;
        }
        current = current_;
    }
    out = KA_OUTPUTDEVICE{};
    if (!current.output->facts) {
        why = std::string(current.output->description) + " has no facts to tell";
        return false;
    }
    const bool ok = current.output->facts(current.device, out, why);
    out.nominalRate = rate();
    return ok;
}

bool Output::exactFormats(std::vector<KA_OUTPUTFORMAT>& out, std::string& why) const
{
    out.clear();
    const OutputChoice current = this->current();
    if (!current.output) {
        why = "the output is not initialised";
        return false;
    }
    const std::string exact = current.output->exactDevice ? current.output->exactDevice(current.device) : "";
    if (exact.empty() || !current.output->formats) {
        why = std::string(current.output->description) +
              (isServer(current) ? " mixes every stream: nothing reaches the device unchanged"
                                 : " plays nothing unchanged");
        return false;
    }
    return current.output->formats(exact, out, why);
}

void Output::add(std::shared_ptr<Channel> channel)
{
    std::lock_guard lock(mutex_);
    channel->fitTap(heldMs_);
    channels_.push_back(std::move(channel));
}

void Output::remove(const Channel* channel)
{
    std::lock_guard lock(mutex_);
    channels_.erase(std::remove_if(channels_.begin(), channels_.end(),
                                   [&](const std::shared_ptr<Channel>& c) { return c.get() == channel; }),
                    channels_.end());
    cv_.notify_all(); // a wait for its next ends
}

void Output::wake()
{
    std::lock_guard lock(mutex_);
    if (sink_)
        sink_->interrupt(); // a pause is heard now, not after the write
    cv_.notify_all();
}

void Output::discard(bool levels)
{
    std::lock_guard lock(mutex_);
    discard_ = true;
    discardAll_ = discardAll_ || !levels;
    if (sink_)
        sink_->interrupt();
    cv_.notify_all();
}

void Output::adopt(std::unique_ptr<OutputSink> sink, const OutputRequest& request, bool words)
{
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    sinkRequest_ = request;
    sinkWords_ = words;
    sinkFailed_ = false;
    sinkPaused_ = false;
    held_.clear();
    taken_ = sink_->format();
    takenFor_ = request;
    latencyMs_ = sink_->latencyMs();
    mediaApplied_ = 0;
    fitTapsLocked();
}

void Output::fitTapsLocked()
{
    // A channel's frames wait in the sink, and in the block being mixed and
    // the channel's converter before it (a block each at the most).
    const int64_t block = blockFrames(*sink_);
    const int64_t rate = std::max<int64_t>(1, sink_->format().rate);
    heldMs_ = sink_->mostHeldMs() + static_cast<uint32_t>(2 * block * 1000 / rate);
    for (const auto& c : channels_)
        c->fitTap(heldMs_);
}

bool Output::ensureShared()
{
    OutputChoice current;
    OutputRequest want;
    {
        std::lock_guard lock(mutex_);
        current = current_;
        want = sharedRequest(current);
    }
    if (sink_ && !sinkFailed_ && !sinkWords_ && sameFormat(want, sinkRequest_))
        return true;
    // Another format: what the device holds of the last one is heard first.
    if (sink_ && !sinkFailed_ && !sinkWords_)
        sink_->drain();
    dropSink(); // an exclusive device is released before anything else opens
    std::string why;
    auto sink = current.output->open(want, why);
    if (!sink) {
        log_.error("Can't open the audio device %@: %@", {describe(current), why});
        return false;
    }
    adopt(std::move(sink), want, false);
    return true;
}

bool Output::ensureExact(Channel& dop)
{
    OutputChoice current;
    OutputRequest want;
    {
        std::lock_guard lock(mutex_);
        current = current_;
        want = sharedRequest(current);
    }
    want.rate = dop.format().rate;
    want.channels = static_cast<int>(dop.format().channels);
    want.samples = {SampleFormat::s32, SampleFormat::s24, SampleFormat::s24p};
    want.exact = true;
    want.device = current.output->exactDevice ? current.output->exactDevice(current.device) : "";
    if (sink_ && !sinkFailed_ && sinkWords_ && sameFormat(want, sinkRequest_) && want.device == sinkRequest_.device)
        return true;
    dropSink(); // the exclusive device is released before anything else opens
    std::string why;
    std::unique_ptr<OutputSink> sink;
    if (want.device.empty())
        why = std::string(current.output->description) + " mixes every stream";
    else
        sink = current.output->open(want, why);
    if (!sink) {
        log_.error("Can't open %@ for DSD over PCM: %@", {want.device.empty() ? describe(current) : want.device, why});
        dop.setDeviceFailed();
        return false;
    }
    adopt(std::move(sink), want, true);
    return true;
}

void Output::rewindChannels(int64_t dropped)
{
    std::vector<std::shared_ptr<Channel>> channels;
    {
        std::lock_guard lock(mutex_);
        channels = channels_;
    }
    const int64_t rate = sink_ ? std::max<int64_t>(1, sink_->format().rate) : 1;
    for (const auto& c : channels)
        c->rewindUnheard(dropped >= 0 ? dropped * static_cast<int64_t>(c->format().rate) / rate : -1);
}

void Output::tellChannels(uint32_t data)
{
    std::vector<std::shared_ptr<Channel>> channels;
    {
        std::lock_guard lock(mutex_);
        channels = channels_;
    }
    for (const auto& c : channels)
        SyncDispatcher::instance().fire(c->handle(), KA_SYNC_DEV_FAIL, data);
}

void Output::deviceFailed(const std::vector<std::shared_ptr<Channel>>& playing)
{
    OutputChoice failed;
    OutputRequest want;
    {
        std::lock_guard lock(mutex_);
        failed = current_;
        want = sharedRequest(failed);
    }
    if (!isServer(failed)) {
        log_.error("Can't write to the audio device. Playback paused");
        sinkFailed_ = true;
        for (const auto& c : playing)
            c->setDeviceFailed();
        tellChannels(0);
        return;
    }
    // A sound server went away: play on through the next output that answers.
    // What an output's default names can depend on whether the server ran
    // when the output read the system's configuration (ALSA's default is the
    // server's plug-in while one answers): each reads it afresh. A server
    // killed a moment ago may still take connections while its process ends,
    // so the outputs are tried again for up to a second before no sound.
    dropSink();
    std::unique_ptr<OutputSink> next;
    OutputChoice nextChoice{&Outputs::noSound(), {}};
    want.device.clear();
    for (int attempt = 0; attempt < kFallbackAttempts && !next; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(kFallbackPauseMs));
        for (const OutputDescriptor* output : Outputs::all())
            if (output->refresh)
                output->refresh();
        bool after = false;
        for (const OutputDescriptor* output : Outputs::all()) {
            if (output == failed.output) {
                after = true;
                continue;
            }
            std::string why;
            if (!after || !output->probe)
                continue;
            if (!output->probe(why)) {
                log_.info("Passed over %@: %@", {std::string(output->description), why});
                continue;
            }
            if ((next = output->open(want, why))) {
                nextChoice = OutputChoice{output, {}};
                break;
            }
            log_.info("Can't open %@: %@", {std::string(output->description), why});
        }
    }
    if (!next) {
        std::string why;
        next = Outputs::noSound().open(want, why);
    }
    const std::string text = std::string(failed.output->description) + " went away; playing through " +
                             describe(nextChoice);
    log_.error("%@", {text});
    rewindChannels();
    {
        std::lock_guard lock(mutex_);
        current_ = nextChoice;
        fellBack_ = true;
        failure_ = text;
    }
    adopt(std::move(next), want, false);
    tellChannels(1);
}

void Output::returnToChosen()
{
    OutputChoice chosen;
    OutputRequest want;
    {
        std::lock_guard lock(mutex_);
        chosen = chosen_;
        want = sharedRequest(chosen);
    }
    std::string why;
    if (!chosen.output || !chosen.output->probe || !chosen.output->probe(why))
        return;
    auto sink = chosen.output->open(want, why);
    if (!sink)
        return;
    log_.info("%@ answers again: playback goes back to it", {describe(chosen)});
    rewindChannels();
    dropSink();
    {
        std::lock_guard lock(mutex_);
        current_ = chosen;
        fellBack_ = false;
    }
    adopt(std::move(sink), want, false);
}

const uint8_t* Output::mixBlock(const std::vector<std::shared_ptr<Channel>>& playing, int64_t block, int64_t delay,
                                std::chrono::steady_clock::time_point delayAt,
                                std::vector<std::shared_ptr<Channel>>& mixed, int64_t& length)
{
    const OutputFormat format = sink_->format();
    Channel::Block shape{format, delay, delayAt, sink_->virtualClock(), 1.0};
    if (shape.virtualClock)
        shape.clockSpeed = static_cast<double>(AudioConfig::instance().noSoundSpeed.load());
    const int channels = format.channels;
    const size_t samples = static_cast<size_t>(block) * static_cast<size_t>(channels);
    // One channel and nothing that changes its samples: the decoder's own reach the device.
    const bool single = playing.size() == 1;
    const bool exactly = single && playing.front()->passesExact(format);
    if (exactly)
        exact_.assign(samples, 0);
    else
        floats_.assign(samples, 0.0f);
    length = block;
    for (const auto& first : playing) {
        std::shared_ptr<Channel> c = first;
        int64_t at = 0;
        for (;;) {
            mixed.push_back(c);
            Channel::Block part = shape;
            part.delay = delay + at;
            part.delayAt = delayAt;
            const size_t offset = static_cast<size_t>(at) * static_cast<size_t>(channels);
            const Channel::Mixed m = exactly ? c->mixExact(exact_.data() + offset, block - at, part)
                                             : c->mix(floats_.data() + offset, block - at, part);
            at += m.frames;
            if (!m.ended)
                break;
            // Gapless: the next channel's first frame follows this one's last.
            // A lone channel whose next is still being made first hands the
            // device what it has, which plays while the thread waits.
            const Next next = nextOf(*c, !(single && at > 0));
            if (next.later) {
                if (single)
                    length = at;
                break;
            }
            if (!next.channel) {
                c->endWithBlock();
                break;
            }
            if (next.waited) {
                delay = sink_->delay();
                delayAt = std::chrono::steady_clock::now();
            }
            joins_.push_back(Join{c, -at});
            c = next.channel;
            bool sameShape;
            {
                std::lock_guard lock(mutex_);
                sameShape = sameFormat(sharedRequest(current_), sinkRequest_);
            }
            if (!sameShape || (exactly && !c->passesExact(format))) {
                // The next asks for another format, or for other samples: it
                // starts with the next block. Nothing between them is written.
                if (single)
                    length = at;
                break;
            }
            if (at >= block)
                break;
        }
    }
    return exactly ? writer_.fromInts(exact_.data(), length, format)
                   : writer_.fromFloats(floats_.data(), length, format);
}

Output::Next Output::nextOf(Channel& channel, bool wait)
{
    if (std::shared_ptr<Channel> next = channel.handOver())
        return {next};
    if (!channel.awaitingNext())
        return {};
    if (!wait)
        return {nullptr, true};
    // Every device waits: one that takes data faster than it plays (a large
    // buffer, a file) would otherwise reach the end long before it is heard.
    // The device plays out what it holds meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(OpenInterrupt::timeoutMs()) +
                          kAwaitNextMargin;
    const auto told = [&] { return quit_ || pending_ || !channel.waitsAtEnd(); };
    bool inTime = false;
    while (std::chrono::steady_clock::now() < deadline) {
        // A join the device reaches meanwhile is told when it is heard: the
        // queue may wait for it to say what follows this channel. The device
        // is asked with the lock free (a sound server may take a while).
        std::chrono::milliseconds wait = kNoJoinHeld;
        if (sink_ && !joins_.empty()) {
            const int64_t delay = sink_->delay();
            hearJoins(delay);
            wait = untilJoinHeard(delay);
        }
        std::unique_lock lock(mutex_);
        if (cv_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + wait), told)) {
            inTime = true;
            break;
        }
    }
    if (std::shared_ptr<Channel> next = channel.handOver())
        return {next, false, true};
    if (!inTime) {
        log_.info("The next stream did not come in time: the stream ends");
        return {};
    }
    if (!channel.awaitingNext())
        return {}; // told that none comes
    return {nullptr, true, true};
}

std::chrono::milliseconds Output::untilJoinHeard(int64_t delay) const
{
    // Output thread only (the joins and the sink are its own).
    int64_t frames = -1;
    for (const Join& j : joins_)
        if (j.after >= 0 && (frames < 0 || delay - j.after < frames))
            frames = std::max<int64_t>(0, delay - j.after);
    if (!sink_ || frames < 0)
        return kNoJoinHeld;
    const int64_t rate = std::max<int64_t>(1, sink_->format().rate);
    // A little past the moment, and never a busy loop.
    return std::chrono::milliseconds(std::max<int64_t>(5, frames * 1000 / rate + 1));
}

void Output::hearJoins(int64_t delay)
{
    // A join is heard once the device holds no more than what followed it.
    for (auto it = joins_.begin(); it != joins_.end();) {
        if (it->after >= 0 && delay <= it->after) {
            it->from->joinHeard();
            it = joins_.erase(it);
        } else {
            ++it;
        }
    }
}

void Output::settleJoins()
{
    for (Join& j : joins_)
        j.from->joinHeard();
    joins_.clear();
}

void Output::dropSink()
{
    settleJoins();
    std::unique_ptr<OutputSink> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(sink_);
    }
}

void Output::dropHeld(bool levels)
{
    if (!sink_ || sinkFailed_ || sinkWords_)
        return;
    if (levels) {
        // A stream that can't render again what was dropped (a net stream)
        // would skip it: its new level is heard after what the device holds.
        std::vector<std::shared_ptr<Channel>> channels;
        {
            std::lock_guard lock(mutex_);
            channels = channels_;
        }
        if (std::any_of(channels.begin(), channels.end(),
                        [](const std::shared_ptr<Channel>& c) { return c->wantsOutput() && !c->rendersAgain(); }))
            return;
    }
    const int64_t dropped = sink_->drop();
    if (dropped < 0)
        return;
    // The joins it held are never heard.
    settleJoins();
    rewindChannels(dropped);
}

void Output::run()
{
    pthread_setname_np(pthread_self(), "kavio-output"); // told apart in top and perf
    std::vector<float> buffer;
    std::vector<std::shared_ptr<Channel>> playing;
    std::vector<std::shared_ptr<Channel>> mixed; // the playing ones and those they handed over to
    bool wasIdle = true;
    for (;;) {
        std::unique_ptr<OutputSink> moved;
        OutputRequest movedRequest;
        bool fellBack = false;
        bool discard = false;
        bool discardAll = false;
        {
            std::lock_guard lock(mutex_);
            discard = std::exchange(discard_, false);
            discardAll = std::exchange(discardAll_, false);
        }
        if (discard && (discardAll || joins_.empty()))
            dropHeld(!discardAll);
        {
            std::unique_lock lock(mutex_);
            const auto wanting = [&] {
                return std::any_of(channels_.begin(), channels_.end(),
                                   [](const std::shared_ptr<Channel>& c) { return c->wantsOutput(); });
            };
            if (!quit_ && !pending_ && !wanting()) {
                if (sink_) {
                    // An exclusive device is given back as soon as nothing plays;
                    // a shared one holds what it has while every channel is paused.
                    const bool release = sinkWords_ || sink_->exclusive();
                    std::vector<std::pair<const Channel*, int64_t>> paused;
                    for (const auto& c : channels_)
                        if (c->state() == KA_ACTIVE_PAUSED)
                            paused.emplace_back(c.get(), c->renderedFrames());
                    if (release || (!holdTried_ && !paused.empty())) {
                        lock.unlock();
                        if (release) {
                            dropSink();
                        } else {
                            holdTried_ = true;
                            sinkPaused_ = sink_->pause(true);
                            held_ = std::move(paused);
                        }
                        continue;
                    }
                }
                wasIdle = true;
                cv_.wait(lock, [&] { return quit_ || pending_ || discard_ || wanting(); });
                if (discard_ && !quit_ && !pending_ && !wanting())
                    continue;
            }
            if (quit_)
                break;
            moved = std::move(pending_);
            movedRequest = pendingRequest_;
            fellBack = fellBack_;
            playing.clear();
            for (const auto& c : channels_)
                if (c->wantsOutput())
                    playing.push_back(c);
        }
        if (moved) {
            // What the old device held is heard again from the new one.
            rewindChannels();
            dropSink();
            adopt(std::move(moved), movedRequest, false);
        }
        if (playing.empty())
            continue;
        if (wasIdle) {
            holdTried_ = false;
            if (fellBack)
                returnToChosen();
            if (sink_ && sinkPaused_) {
                // The held frames go on only for the channels that were paused, unmoved.
                const bool resumed = std::all_of(playing.begin(), playing.end(), [&](const auto& c) {
                    const std::pair<const Channel*, int64_t> now{c.get(), c->renderedFrames()};
                    return std::find(held_.begin(), held_.end(), now) != held_.end();
                });
                if (!resumed || !sink_->pause(false))
                    dropSink();
                sinkPaused_ = false;
                held_.clear();
            } else if (sink_) {
                sink_->idle();
            }
        }
        wasIdle = false;
        Channel* dop = nullptr;
        for (const auto& c : playing)
            if (c->isDop()) {
                dop = c.get();
                break;
            }
        const bool ok = dop ? ensureExact(*dop) : ensureShared();
        if (!ok) {
            if (!dop && isServer(current())) {
                deviceFailed(playing);
                continue;
            }
            if (!dop)
                for (const auto& c : playing)
                    c->setDeviceFailed();
            wasIdle = true;
            continue;
        }
        {
            std::string name;
            bool changed = false;
            {
                std::lock_guard lock(mutex_);
                if (mediaApplied_ != mediaGeneration_) {
                    mediaApplied_ = mediaGeneration_;
                    name = mediaName_;
                    changed = true;
                }
            }
            if (changed)
                sink_->setMediaName(name);
        }
        const OutputFormat& format = sink_->format();
        const int64_t delay = sink_->delay();
        const auto delayAt = std::chrono::steady_clock::now();
        const int64_t block = blockFrames(*sink_);
        bool written;
        mixed.clear();
        if (dop) {
            mixed.push_back(playing.front());
            buffer.assign(static_cast<size_t>(block) * format.channels, 0.0f);
            dop->renderDop(buffer.data(), block, delay);
            const uint8_t* bytes = writer_.fromWords(buffer.data(), block, format);
            written = bytes && sink_->write(bytes, block);
        } else {
            int64_t length = 0;
            const uint8_t* bytes = mixBlock(playing, block, delay, delayAt, mixed, length);
            written = length == 0 || sink_->write(bytes, length);
            for (Join& j : joins_)
                j.after += length;
        }
        if (written && !joins_.empty())
            hearJoins(sink_->delay());
        // The last of a chain ends after the ones that handed over to it.
        if (std::any_of(mixed.begin(), mixed.end(), [](const auto& c) { return c->endsWithBlock(); }))
            settleJoins();
        for (const auto& c : mixed)
            c->blockWritten();
        if (!written) {
            deviceFailed(mixed);
            continue;
        }
        bool any = false;
        bool allStalled = true;
        for (const auto& c : mixed) {
            any = any || c->wantsOutput();
            allStalled = allStalled && c->state() == KA_ACTIVE_STALLED;
        }
        if (!any)
            wasIdle = true;
        if (any && allStalled && AudioConfig::instance().noSoundSpeed.load() == 0 && sink_->virtualClock()) {
            // An unpaced clock would spin while every channel waits for data.
            std::unique_lock lock(mutex_);
            cv_.wait_for(lock, std::chrono::milliseconds(2));
        }
    }
}

} // namespace kavio::audio
