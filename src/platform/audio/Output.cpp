// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/Output.h"

#include "platform/audio/AlsaErrorHandler.h"
#include "platform/audio/AudioConfig.h"
#include "platform/audio/Channel.h"
#include "platform/audio/Outputs.h"

#include <alsa/asoundlib.h>

extern "C" {
#include <libavutil/log.h>
}

#include <pthread.h>

#include <algorithm>

namespace kavio::audio {

namespace {
// Limits for the block run() renders at once: a sink period of 100 frames is raised to 256, one of
// 20000 is cut to 16384.
constexpr int64_t kMinBlockFrames = 256;
constexpr int64_t kMaxBlockFrames = 16384;
} // namespace

// Allocated once and never deleted, so no destructor runs at process exit; destroying a
// std::thread that is still joinable would end the process through std::terminate. The ALSA error
// handler is installed before the object exists, hence before any sink is opened here.
Output& Output::instance()
{
    static auto* output = [] {
        AlsaErrorHandler::install();
        return new Output();
    }();
    return *output;
}

// A configured name is returned as it stands. Otherwise snd_card_next() starts from -1 and yields
// the first card, so card 0 gives "hw:0,0". An empty result means there is no card, which
// ensureSink() turns into an error.
std::string Output::exclusiveDeviceName()
{
    std::string named = AudioConfig::instance().deviceName();
    if (!named.empty())
        return named;
    int card = -1;
    if (snd_card_next(&card) < 0 || card < 0)
        return {};
    return "hw:" + std::to_string(card) + ",0";
}

namespace {

// Leaves words false and channels at 2, the shared stereo case; ensureSink() overrides both for
// DSD over PCM. The buffer length is read at each call, so a changed option counts from the next
// open.
SinkRequest sharedRequest(const std::string& device, uint32_t rate)
{
    SinkRequest r;
    r.device = device;
    r.rate = rate;
    r.bufferMs = AudioConfig::instance().bufferMs.load();
    return r;
}

// FFmpeg may call this from several threads at once, so the line is built in local storage. Lower
// levels are more severe: errors and worse pass, warnings and chatter are dropped. Text beyond the
// 1024-byte buffer is cut off.
void ffmpegLog(void* avcl, int level, const char* fmt, va_list vl)
{
    if (level > AV_LOG_ERROR)
        return;
    static const Logger log("FFmpeg");
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, fmt, vl, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    log.debug("%@", {text});
}

} // namespace

// Checks the arguments, then holds the mutex while it opens the first sink on the caller's thread,
// so a failure to open ALSA can be returned directly. The output thread starts only once a sink is
// in place.
int Output::init(int device, uint32_t freq, uint32_t flags)
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&ffmpegLog); });
    // Must come before the range check, which would refuse 0.
    if (freq == 0)
        freq = 44100;
    if (freq < 1000 || freq > 1536000)
        return KA_ERROR_FREQ;
    if (device < -1 || device > KA_DEVICE_ALSA)
        return KA_ERROR_DEVICE;
    std::unique_lock lock(mutex_);
    if (running_) {
        if (!(flags & KA_DEVICE_REINIT))
            return KA_ERROR_ALREADY;
        // A running output can change its rate here but not its device: the default stands for the
        // current one, and any other number is refused.
        const int wanted = device == KA_DEVICE_DEFAULT ? device_ : device;
        if (wanted != device_)
            return KA_ERROR_DEVICE;
        // The thread re-opens the sink at the new rate with its next block;
        // a device that can't take the rate keeps the nearest it offers.
        rate_ = freq;
        cv_.notify_all();
        return KA_OK;
    }
    int chosen = device;
    noSoundReason_.clear();
    // The environment overrides even an explicit request for ALSA. noSoundReason_ stays empty
    // then, as nothing failed.
    if (AudioConfig::forcedNoSound())
        chosen = KA_DEVICE_NOSOUND;
    std::unique_ptr<OutputSink> sink;
    if (chosen != KA_DEVICE_NOSOUND) {
        // Nothing is open: read ALSA's configuration afresh, so a changed
        // ~/.asoundrc counts from this initialisation on.
        snd_config_update_free_global();
        std::string name = AudioConfig::instance().deviceName();
        if (name.empty())
            name = "default";
        std::string why;
        auto alsa = outputFor(KA_DEVICE_ALSA)->open(sharedRequest(name, freq), why);
        if (alsa) {
            alsaName_ = name;
            sink = std::move(alsa);
            // The default is replaced by the real number, so device() reports what was opened.
            // Only a default request may fall back to no sound; an explicit one fails.
            chosen = KA_DEVICE_ALSA;
        } else if (chosen == KA_DEVICE_ALSA) {
            log_.error("Can't open the audio device %@: %@", {name, why});
            return KA_ERROR_DRIVER;
        } else {
            log_.info("No sound card found (%@: %@). Using the no-sound device", {name, why});
            chosen = KA_DEVICE_NOSOUND;
            noSoundReason_ = name + ": " + why;
        }
    }
    if (!sink) {
        std::string why;
        sink = outputFor(KA_DEVICE_NOSOUND)->open(sharedRequest({}, freq), why);
    }
    device_ = chosen;
    rate_ = freq;
    latencyMs_ = sink->latencyMs();
    sink_ = std::move(sink);
    sinkWords_ = false;
    // Records the rate asked for, not the one the device took. If 44100 was asked and the device
    // runs at 48000, comparing with 48000 would make ensureSink() reopen it for every block.
    sinkRequestedRate_ = freq;
    sinkChannels_ = 2;
    sinkFailed_ = false;
    quit_ = false;
    running_ = true;
    // Started last, since run() uses the sink fields without the mutex.
    thread_ = std::thread([this] { run(); });
    return KA_OK;
}

// The join happens without the mutex, because run() needs it to see quit_; holding it would
// deadlock. running_ stays true until the thread has ended, so an init() in between gets
// KA_ERROR_ALREADY instead of opening a second sink.
void Output::shutdown()
{
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        quit_ = true;
        cv_.notify_all();
        t = std::move(thread_);
    }
    if (t.joinable())
        t.join();
    std::lock_guard lock(mutex_);
    channels_.clear();
    sink_.reset();
    running_ = false;
    device_ = -1;
    alsaName_.clear();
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
    return running_ ? device_ : -1;
}

// The requested rate, which may differ from the one the sink runs at.
uint32_t Output::rate() const { return rate_.load(); }
uint32_t Output::latencyMs() const { return latencyMs_.load(); }

std::string Output::noSoundReason() const
{
    std::lock_guard lock(mutex_);
    return running_ && device_ == KA_DEVICE_NOSOUND ? noSoundReason_ : std::string();
}

// Stays the shared device's name while DSD over PCM holds the exclusive one.
std::string Output::pcmName() const
{
    std::lock_guard lock(mutex_);
    return alsaName_;
}

// Does not notify the thread; wake() does that. Duplicates are not filtered: a channel added twice
// is mixed twice per block, and remove() drops both entries.
void Output::add(std::shared_ptr<Channel> channel)
{
    std::lock_guard lock(mutex_);
    channels_.push_back(std::move(channel));
}

// The output thread may still be rendering the channel when this returns, from its own list of
// shared pointers, which also keeps the channel alive until that list is rebuilt.
void Output::remove(const Channel* channel)
{
    std::lock_guard lock(mutex_);
    channels_.erase(std::remove_if(channels_.begin(), channels_.end(),
                                   [&](const std::shared_ptr<Channel>& c) { return c.get() == channel; }),
                    channels_.end());
}

// Change the channel's state before calling. Taking the mutex keeps the notification from falling
// between the thread's check of the channels and its going to sleep, where it would be lost.
void Output::wake()
{
    std::lock_guard lock(mutex_);
    cv_.notify_all();
}

// Keeps the current sink if it fits, else replaces it; runs on the output thread only. After DSD
// words at 176400 Hz, the next shared block at 44100 differs in kind and rate, so the exclusive
// device is closed and the shared one opened.
bool Output::ensureSink(bool words, uint32_t rate, int channels, Channel* dop)
{
    if (sink_ && !sinkFailed_ && words == sinkWords_ && rate == sinkRequestedRate_ &&
        (!words || channels == sinkChannels_))
        return true;
    sink_.reset(); // the exclusive device is released before anything else opens
    sinkFailed_ = false;
    std::string name;
    int device;
    {
        // Held only for the copy, so a slow open below doesn't block control calls.
        std::lock_guard lock(mutex_);
        name = alsaName_;
        device = device_;
    }
    std::string why;
    if (words) {
        const std::string exclusive = exclusiveDeviceName();
        SinkRequest request = sharedRequest(exclusive, rate);
        request.words = true;
        request.channels = channels;
        // With the no-sound device chosen, the words go to its clock even if a card exists.
        if (device != KA_DEVICE_NOSOUND && !exclusive.empty())
            sink_ = outputFor(KA_DEVICE_ALSA)->open(request, why);
        else if (device == KA_DEVICE_NOSOUND)
            sink_ = outputFor(KA_DEVICE_NOSOUND)->open(request, why);
        else
            why = "no sound card";
        if (!sink_) {
            log_.error("Can't open %@ for DSD over PCM: %@", {exclusive, why});
            if (dop)
                dop->setDeviceFailed();
            return false;
        }
    } else {
        const OutputDescriptor* output = outputFor(device);
        if (output)
            sink_ = output->open(sharedRequest(name, rate), why);
        else
            why = "no such device";
        if (!sink_) {
            log_.error("Can't open the audio device %@: %@", {name, why});
            return false;
        }
    }
    // Noted only after a successful open. After a failure sink_ is null, so the older values are
    // not consulted and the next call tries again.
    sinkWords_ = words;
    sinkRequestedRate_ = rate;
    sinkChannels_ = channels;
    latencyMs_ = sink_->latencyMs();
    return true;
}

// Each turn waits until a channel wants output, copies the list of such channels, makes sure of a
// fitting sink, then renders and writes one block without the mutex.
void Output::run()
{
    pthread_setname_np(pthread_self(), "kavio-output"); // told apart in top and perf
    std::vector<float> buffer;
    std::vector<std::shared_ptr<Channel>> playing;
    bool wasIdle = true;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            const bool idle = std::none_of(channels_.begin(), channels_.end(),
                                           [](const std::shared_ptr<Channel>& c) { return c->wantsOutput(); });
            // Only a name that begins with "hw:" counts: "hw:0,0" is given back, while
            // "plughw:0,0" stays open between plays.
            if (idle && sink_ && (sinkWords_ || alsaName_.rfind("hw:", 0) == 0)) {
                // An exclusive device is given back as soon as nothing plays.
                sink_.reset();
            }
            cv_.wait(lock, [&] {
                if (quit_)
                    return true;
                return std::any_of(channels_.begin(), channels_.end(),
                                   [](const std::shared_ptr<Channel>& c) { return c->wantsOutput(); });
            });
            if (quit_)
                break;
            // Copied so that rendering and a blocking write don't hold up add(), remove() or
            // wake().
            playing.clear();
            for (const auto& c : channels_)
                if (c->wantsOutput())
                    playing.push_back(c);
        }
        if (wasIdle && sink_)
            sink_->idle();
        wasIdle = false;
        Channel* dop = nullptr;
        // The first such channel in the order of adding gets the whole block; the others are not
        // rendered meanwhile.
        for (const auto& c : playing)
            if (c->isDop()) {
                dop = c.get();
                break;
            }
        const bool ok = dop ? ensureSink(true, dop->format().rate, static_cast<int>(dop->format().channels), dop)
                            : ensureSink(false, rate_.load(), 2, nullptr);
        if (!ok) {
            // A DSD over PCM channel was already marked in ensureSink(); a shared failure concerns
            // all that play.
            if (!dop)
                for (const auto& c : playing)
                    c->setDeviceFailed();
            wasIdle = true;
            continue;
        }
        // Read before the write, so it counts the frames queued ahead of this block.
        const int64_t delay = sink_->delay();
        // One block per device period: the thread wakes once a period.
        const int64_t block = std::clamp<int64_t>(sink_->periodFrames(), kMinBlockFrames, kMaxBlockFrames);
        bool written;
        if (dop) {
            const int chans = static_cast<int>(dop->format().channels);
            buffer.assign(static_cast<size_t>(block) * chans, 0.0f);
            dop->renderDop(buffer.data(), block, delay);
            written = sink_->writeWords(buffer.data(), block, chans);
        } else {
            // Zeroed for each block, as all channels are handed the same buffer in turn.
            buffer.assign(static_cast<size_t>(block) * 2, 0.0f);
            // The sink's own rate, since a device may not take the one requested.
            const uint32_t rate = sink_->rate();
            const bool virtualClock = device_ == KA_DEVICE_NOSOUND;
            const double speed = virtualClock ? static_cast<double>(AudioConfig::instance().noSoundSpeed.load()) : 1.0;
            for (const auto& c : playing)
                c->mix(buffer.data(), static_cast<int>(block), rate, delay, virtualClock, speed);
            written = sink_->write(buffer.data(), block);
        }
        for (const auto& c : playing)
            c->blockWritten();
        if (!written) {
            log_.error("Can't write to the audio device. Playback paused");
            // Makes ensureSink() reopen the device even though kind and rate still match.
            sinkFailed_ = true;
            for (const auto& c : playing)
                c->setDeviceFailed();
        }
        bool any = false;
        bool allStalled = true;
        for (const auto& c : playing) {
            any = any || c->wantsOutput();
            allStalled = allStalled && c->state() == KA_ACTIVE_STALLED;
        }
        if (!any)
            wasIdle = true;
        if (any && allStalled && AudioConfig::instance().noSoundSpeed.load() == 0 && device_ == KA_DEVICE_NOSOUND) {
            // An unpaced clock would spin while every channel waits for data.
            std::unique_lock lock(mutex_);
            // Any notification ends this early; quit_ is then checked at the top of the loop.
            cv_.wait_for(lock, std::chrono::milliseconds(2));
        }
    }
}

} // namespace kavio::audio
