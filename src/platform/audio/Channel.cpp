// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/Channel.h"

#include "platform/audio/AudioConfig.h"
#include "platform/audio/NetStream.h"
#include "platform/audio/ParamEqEffect.h"
#include "platform/audio/FftMagnitudes.h"
#include "platform/audio/SyncDispatcher.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace kavio::audio {

namespace {

// Pulls frames from a decoder, runs them through the effects and hands them either to the output
// thread or to a caller reading data. render is the common step: it reads the source, applies
// effects, advances the position and feeds the tap. For output, mix turns its frames into stereo
// at the device rate through a FIFO, while renderDop passes them on unchanged. The end travels in
// stages: sourceEnded_ when nothing more can be read, endPending_ once the last block is filled,
// then finishLocked. renderMutex_ is taken before fxMutex_ or lagMutex_, and lagMutex_ before
// spectrumMutex_; keep that order, or threads can deadlock.
constexpr int64_t kChunkFrames = 1024;

const char* internName(const std::string& name)
{
    // Channel info hands out the file name as a plain pointer that callers
    // keep after the channel is gone, so names live as long as the process.
    static std::mutex mutex;
    // A set keeps its nodes in place, so earlier pointers stay valid as names are added, and a
    // repeated name gets the pointer it had before.
    static auto* names = new std::set<std::string>();
    std::lock_guard lock(mutex);
    return names->insert(name).first->c_str();
}

// One analyser per size and thread, so concurrent readers share no working state. Any size other
// than 512 or 2048 gets the 1024 one.
FftMagnitudes& spectrumOfSize(int size)
{
    thread_local FftMagnitudes s512(512);
    thread_local FftMagnitudes s1024(1024);
    thread_local FftMagnitudes s2048(2048);
    return size == 512 ? s512 : size == 2048 ? s2048 : s1024;
}

} // namespace

// Members are initialised in declaration order: source_ must be in place before format_ is read
// from it, and flags_ before isDecode() sizes the tap. A decoding channel never writes its tap, so
// one frame is enough; others keep at least a second.
Channel::Channel(KA_HSTREAM handle, std::unique_ptr<SampleSource> source, uint32_t flags, std::string filename,
                 std::shared_ptr<NetStream> net, KA_HPLUGIN plugin)
    : handle_(handle)
    , source_(std::move(source))
    , format_(source_->format())
    , flags_(flags)
    , filename_(std::move(filename))
    , internedName_(internName(filename_))
    , net_(std::move(net))
    , plugin_(plugin)
    , fileSize_(source_->inputSize())
    , tap_(static_cast<int>(format_.channels), isDecode() ? 1 : std::max<int64_t>(65536, format_.rate))
{
    // play() refuses decoding channels, so they count as playing from the start.
    if (isDecode())
        state_ = KA_ACTIVE_PLAYING;
}

Channel::~Channel() { swr_free(&swr_); }

void Channel::fillInfo(KA_CHANNELINFO& info) const
{
    info.freq = format_.rate;
    info.chans = format_.channels;
    info.flags = flags_;
    info.ctype = format_.ctype;
    info.origres = format_.bits;
    info.plugin = plugin_;
    info.sample = 0;
    info.filename = internedName_;
}

uint64_t Channel::bytesConsumed() const
{
    std::lock_guard lock(renderMutex_);
    return source_ ? source_->bytesConsumed() : 0;
}

// Percentage still missing before mix lets a stalled channel go on. With 300 of 1200 frames
// buffered, 300 * 100 / 1200 = 25, so 75 remain.
int64_t Channel::bufferingRemaining() const
{
    if (state_ != KA_ACTIVE_STALLED)
        return 0;
    std::lock_guard lock(renderMutex_);
    if (!source_)
        return 0;
    // A negative count means the source can't tell; it is shown here as nothing buffered, though
    // mix resumes on it.
    const int64_t buffered = std::max<int64_t>(0, source_->bufferedFrames());
    return 100 - std::min<int64_t>(100, buffered * 100 / prebufferFrames());
}

uint32_t Channel::state() const { return state_.load(); }

bool Channel::wantsOutput() const
{
    const uint32_t s = state_.load();
    return !freed_ && !isDecode() && (s == KA_ACTIVE_PLAYING || s == KA_ACTIVE_STALLED);
}

// Starts or resumes the channel. The seek comes before the state change, so a stream that can't go
// back to frame 0 returns the error and stays as it was.
int Channel::play(bool restart)
{
    if (isDecode())
        return KA_ERROR_DECODE;
    std::lock_guard lock(renderMutex_);
    if (restart || ended_) {
        int e = seekLocked(0);
        if (e != KA_OK)
            return e;
    }
    if (state_ == KA_ACTIVE_PLAYING || state_ == KA_ACTIVE_STALLED)
        return KA_OK;
    state_ = KA_ACTIVE_PLAYING;
    return KA_OK;
}

int Channel::pause()
{
    if (isDecode())
        return KA_ERROR_DECODE;
    // Not while a block is being mixed: its lag would land after this one,
    // and the position of a paused stream would jump.
    std::lock_guard lock(renderMutex_);
    uint32_t s = state_.load();
    if (s == KA_ACTIVE_PAUSED)
        return KA_ERROR_ALREADY;
    if (s != KA_ACTIVE_PLAYING && s != KA_ACTIVE_STALLED)
        return KA_ERROR_NOPLAY;
    // The lag must be read before the state changes: outside KA_ACTIVE_PLAYING audibleLagLocked
    // returns the lag of the last block without what was played since. Storing it with rate 0
    // freezes it.
    setLag(audibleLag()); // the position stands still while paused
    state_ = KA_ACTIVE_PAUSED;
    return KA_OK;
}

// Position and FIFO are kept, so play(false) goes on from the same place. A decoding channel
// ignores the call and still reports KA_OK.
int Channel::stop()
{
    if (!isDecode())
        state_ = KA_ACTIVE_STOPPED;
    return KA_OK;
}

// Swaps the state only from playing or stalled, so a pause or stop made meanwhile by another
// thread is not overwritten.
void Channel::setDeviceFailed()
{
    uint32_t expected = KA_ACTIVE_PLAYING;
    if (!state_.compare_exchange_strong(expected, KA_ACTIVE_PAUSED_DEVICE)) {
        expected = KA_ACTIVE_STALLED;
        state_.compare_exchange_strong(expected, KA_ACTIVE_PAUSED_DEVICE);
    }
}

void Channel::shutdown()
{
    freed_ = true;
    state_ = KA_ACTIVE_STOPPED;
    // The abort comes before the lock: a render in progress holds renderMutex_ and may be waiting
    // for network data.
    if (net_)
        net_->abort();
    std::lock_guard lock(renderMutex_);
    source_.reset();
    // With the source gone, render returns 0 and a later decodeInto reports the end.
    sourceEnded_ = true;
}

int Channel::setAttribute(uint32_t attrib, float value)
{
    // std::clamp lets a NaN through, and as a gain it would turn each mixed sample into NaN.
    if (std::isnan(value))
        return KA_ERROR_ILLPARAM;
    switch (attrib) {
    case KA_ATTRIB_VOL:
        volume_ = std::clamp(value, 0.0f, 1.0f);
        return KA_OK;
    case KA_ATTRIB_PAN:
        pan_ = std::clamp(value, -1.0f, 1.0f);
        return KA_OK;
    default:
        return KA_ERROR_ILLTYPE;
    }
}

int Channel::getAttribute(uint32_t attrib, float& value) const
{
    switch (attrib) {
    case KA_ATTRIB_VOL:
        value = volume_;
        return KA_OK;
    case KA_ATTRIB_PAN:
        value = pan_;
        return KA_OK;
    case KA_ATTRIB_FREQ:
        value = static_cast<float>(format_.rate);
        return KA_OK;
    // A bitrate announced in the stream's headers wins over the one in the source's format.
    case KA_ATTRIB_BITRATE: {
        float br = format_.bitrate;
        if (net_ && net_->headerBitrate() > 0)
            br = static_cast<float>(net_->headerBitrate());
        value = br;
        return KA_OK;
    }
    default:
        return KA_ERROR_ILLTYPE;
    }
}

// What is heard, not what is rendered: the audible lag is taken off pos_, both read under
// lagMutex_ so that render can't move one without the other.
uint64_t Channel::position() const
{
    std::lock_guard lock(lagMutex_);
    const int64_t frames = std::max<int64_t>(0, pos_.load() - audibleLagLocked());
    return static_cast<uint64_t>(frames * frameBytes());
}

// Replaces lag, floor, rate and time stamp in one step. The floor is capped at the lag, so
// audibleLagLocked can't return more than was set. The default rate of 0 makes the lag stand
// still.
void Channel::setLag(int64_t lag, int64_t floor, double framesPerSecond)
{
    std::lock_guard lock(lagMutex_);
    lag_ = lag;
    lagFloor_ = std::min(floor, lag);
    lagRate_ = framesPerSecond;
    lagStamp_ = std::chrono::steady_clock::now();
}

int64_t Channel::audibleLag() const
{
    std::lock_guard lock(lagMutex_);
    return audibleLagLocked();
}

int64_t Channel::audibleLagLocked() const
{
    if (lagRate_ <= 0 || state_.load() != KA_ACTIVE_PLAYING)
        return lag_;
    // With a lag of 4800, a floor of 1000 and 48000 frames a second, 50 ms later 2400 frames have
    // played and 2400 remain; after 100 ms the floor holds the result at 1000.
    const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - lagStamp_).count() *
                          lagRate_;
    return std::max(lagFloor_, lag_ - static_cast<int64_t>(played));
}

int64_t Channel::lengthBytes() const
{
    if (format_.frames < 0)
        return -1;
    return format_.frames * frameBytes();
}

// Moves the source and drops all that was rendered from the old place. Needs renderMutex_. The
// checks and the source's own seek come first, so a failure leaves position, FIFO and end flags
// untouched. The playing state is not changed.
int Channel::seekLocked(int64_t frame)
{
    if (!source_)
        return KA_ERROR_HANDLE;
    if (!format_.seekable)
        return isNet() ? KA_ERROR_NOTFILE : KA_ERROR_POSITION;
    // A negative length means unknown, and then there is no upper limit. Seeking exactly to the
    // length is allowed.
    if (frame < 0 || (format_.frames >= 0 && frame > format_.frames))
        return KA_ERROR_POSITION;
    if (!source_->seek(frame))
        return KA_ERROR_POSITION;
    pos_ = frame;
    setLag(0);
    fifoPos_ = fifoEnd_ = 0;
    // The resampler holds back samples from before the seek, which would be heard at the new
    // place. appendConverted builds a new one when needed.
    swr_free(&swr_);
    swrRate_ = 0;
    tap_.clear();
    // All end flags go together: a leftover endPending_ would let blockWritten stop the channel
    // after the seek, and a leftover endFired_ would suppress the next END sync.
    sourceEnded_ = false;
    endFired_ = false;
    endPending_ = false;
    ended_ = false;
    return KA_OK;
}

int Channel::setPosition(uint64_t bytes)
{
    std::lock_guard lock(renderMutex_);
    // Rounds down to a whole frame: with 4-byte frames, byte 10 is frame 2.
    return seekLocked(static_cast<int64_t>(bytes / static_cast<uint64_t>(frameBytes())));
}

int Channel::setEnd(uint64_t bytes)
{
    std::lock_guard lock(renderMutex_);
    // Zero removes the end, stored as -1.
    if (bytes == 0) {
        endFrame_ = -1;
        return KA_OK;
    }
    const int64_t frame = static_cast<int64_t>(bytes / static_cast<uint64_t>(frameBytes()));
    if (format_.frames >= 0 && frame > format_.frames)
        return KA_ERROR_POSITION;
    endFrame_ = frame;
    // An end moved beyond the current position lets rendering go on. If the source itself had run
    // out, the next read sets the flag again.
    if (pos_ < frame)
        sourceEnded_ = false;
    return KA_OK;
}

int Channel::addEffect(KA_HFX fx, std::unique_ptr<Effect> effect)
{
    std::lock_guard lock(fxMutex_);
    effects_.push_back(Fx{fx, std::move(effect)});
    return KA_OK;
}

// render holds fxMutex_ while effects process, so an effect can't be destroyed in the middle of a
// block.
bool Channel::removeEffect(KA_HFX fx)
{
    std::lock_guard lock(fxMutex_);
    auto it = std::find_if(effects_.begin(), effects_.end(), [&](const Fx& f) { return f.handle == fx; });
    if (it == effects_.end())
        return false;
    effects_.erase(it);
    return true;
}

// With `set` the values are read from `in` and `params` is not touched; otherwise `params` is
// filled and `in` is ignored.
int Channel::effectParameters(KA_HFX fx, void* params, bool set, const void* in)
{
    std::lock_guard lock(fxMutex_);
    for (auto& f : effects_)
        if (f.handle == fx) {
            if (!set) {
                f.effect->getParameters(params);
                return KA_OK;
            }
            return f.effect->setParameters(in) ? KA_OK : KA_ERROR_ILLPARAM;
        }
    return KA_ERROR_HANDLE;
}

// Produces up to `frames` frames in the channel's own rate and layout. Returns the count, 0 at the
// end, or kWouldBlock when the source has nothing yet. The call that delivers the last frames
// before a set end also sets sourceEnded_, so callers must handle both at once.
int64_t Channel::render(float* out, int64_t frames)
{
    if (sourceEnded_ || !source_)
        return 0;
    const int64_t pos = pos_.load();
    const int64_t end = endFrame_.load();
    int64_t want = frames;
    // With the position at 1000 and the end at 1500, a request for 1024 becomes 500. At or past
    // the end it is 0 or negative and ends the source.
    if (end >= 0)
        want = std::min(want, end - pos);
    if (want <= 0) {
        sourceEnded_ = true;
        return 0;
    }
    const int64_t n = source_->read(out, want);
    // Must be tested before the count below, so that a decoder waiting for data is not taken for
    // one that has ended.
    if (n == SampleSource::kWouldBlock)
        return n;
    if (n <= 0) {
        sourceEnded_ = true;
        return 0;
    }
    const int chans = static_cast<int>(format_.channels);
    // DoP carries DSD bits inside PCM samples; changing a sample in any way would destroy them, so
    // cleaning and effects are both skipped.
    if (!format_.dop) {
        // Outside data may hold NaN or infinities: they never reach effects.
        // (A NaN fails the comparison; the loop has no branch and vectorises.)
        const int64_t samples = n * chans;
        for (int64_t i = 0; i < samples; ++i) {
            const float v = out[i];
            out[i] = std::fabs(v) <= 1e30f ? v : 0.0f;
        }
        std::lock_guard lock(fxMutex_);
        // Effects run in insertion order; a run of EQ bands goes in one pass.
        for (size_t i = 0; i < effects_.size();) {
            if (effects_[i].effect->type() != KA_FX_PARAMEQ) {
                effects_[i++].effect->process(out, n, chans);
                continue;
            }
            // At most 16 bands go in one pass: 20 in a row are processed as 16 and then 4. The
            // cast relies on KA_FX_PARAMEQ being reported by ParamEqEffect only.
            ParamEqEffect* run[16];
            int count = 0;
            while (i < effects_.size() && count < 16 && effects_[i].effect->type() == KA_FX_PARAMEQ)
                run[count++] = static_cast<ParamEqEffect*>(effects_[i++].effect.get());
            ParamEqEffect::processChain(run, count, out, n, chans);
        }
    }
    if (isDecode()) {
        pos_ = pos + n;
    } else {
        // Rendered is not heard yet: the lag (and its floor, what the device
        // doesn't hold yet) grows by the same frames in the same step.
        std::lock_guard lock(lagMutex_);
        tap_.write(out, n);
        pos_ = pos + n;
        lag_ += n;
        lagFloor_ += n;
    }
    const uint64_t fb = static_cast<uint64_t>(frameBytes());
    // The span is counted in rendered bytes, without the lag: 1024 frames of 4 bytes from frame
    // 1000 give 4000 to 8096.
    SyncDispatcher::instance().firePositions(handle_, static_cast<uint64_t>(pos) * fb,
                                             static_cast<uint64_t>(pos + n) * fb);
    if (end >= 0 && pos + n >= end)
        sourceEnded_ = true;
    return n;
}

// Ends the channel once per run through the stream; only a seek arms it again. Needs renderMutex_.
// The state is set before the sync fires, so a handler already sees the channel stopped.
void Channel::finishLocked()
{
    if (endFired_)
        return;
    endFired_ = true;
    ended_ = true;
    state_ = KA_ACTIVE_STOPPED;
    setLag(0);
    if (!freed_)
        SyncDispatcher::instance().fire(handle_, KA_SYNC_END, 0);
}

// Frames needed to leave a stall. A buffer of 5000 ms at 75 percent is 3750 ms, or 165375 frames
// at 44100 Hz. Never below 1, as bufferingRemaining divides by it.
int64_t Channel::prebufferFrames() const
{
    const auto& cfg = AudioConfig::instance();
    const int64_t ms = static_cast<int64_t>(cfg.netBufferMs.load()) * cfg.netPrebufPercent.load() / 100;
    return std::max<int64_t>(1, ms * format_.rate / 1000);
}

void Channel::toStereo(const float* in, int64_t frames, std::vector<float>& out) const
{
    const int chans = static_cast<int>(format_.channels);
    out.resize(static_cast<size_t>(frames) * 2);
    // About 1/sqrt(2), or -3 dB. The sum is not scaled back: with left, centre and surround all at
    // 1.0 the result is about 2.41.
    constexpr float k = 0.70710678f;
    for (int64_t f = 0; f < frames; ++f) {
        const float* s = in + f * chans;
        float l, r;
        if (chans == 1) {
            l = r = s[0];
        } else {
            l = s[0];
            r = s[1];
            if (chans >= 3) {
                l += k * s[2];
                r += k * s[2];
            }
            if (chans >= 6) { // skip the LFE, fold the surrounds
                l += k * s[4];
                r += k * s[5];
            } else if (chans >= 5) {
                l += k * s[3];
                r += k * s[4];
            }
        }
        out[f * 2] = l;
        out[f * 2 + 1] = r;
    }
}

// Moves the live part to the front before growing the vector. With size 4096 and live part [3000,
// 4000), a request for 2048 moves 1000 floats and then fits. Earlier pointers into the FIFO are
// invalid afterwards, and the caller advances fifoEnd_ by what it really wrote.
float* Channel::fifoSpace(size_t samples)
{
    if (fifoEnd_ + samples > fifo_.size() && fifoPos_ > 0) {
        std::memmove(fifo_.data(), fifo_.data() + fifoPos_, (fifoEnd_ - fifoPos_) * sizeof(float));
        fifoEnd_ -= fifoPos_;
        fifoPos_ = 0;
    }
    if (fifoEnd_ + samples > fifo_.size())
        fifo_.resize(fifoEnd_ + samples);
    return fifo_.data() + fifoEnd_;
}

// Brings frames to stereo, then to `rate`, at the FIFO's end. `flush` takes no input and only
// pushes out what the resampler holds, so at equal rates it does nothing.
bool Channel::appendConverted(const float* in, int64_t frames, uint32_t rate, bool flush)
{
    const float* stereo = nullptr;
    if (!flush) {
        if (format_.channels == 2) {
            stereo = in;
        } else {
            toStereo(in, frames, stereo_);
            stereo = stereo_.data();
        }
    }
    if (rate == format_.rate) {
        if (!flush) {
            std::memcpy(fifoSpace(static_cast<size_t>(frames) * 2), stereo,
                        static_cast<size_t>(frames) * 2 * sizeof(float));
            fifoEnd_ += static_cast<size_t>(frames) * 2;
        }
        return true;
    }
    if (!swr_ || swrRate_ != rate) {
        swr_free(&swr_);
        AVChannelLayout layout = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_FLT, static_cast<int>(rate), &layout, AV_SAMPLE_FMT_FLT,
                                static_cast<int>(format_.rate), 0, nullptr) < 0 ||
            swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
        swrRate_ = rate;
    }
    const int inFrames = flush ? 0 : static_cast<int>(frames);
    // An upper bound that includes samples the resampler already holds; the FIFO grows by the
    // count really converted.
    const int outMax = swr_get_out_samples(swr_, inFrames);
    if (outMax <= 0)
        return true;
    uint8_t* outPtr = reinterpret_cast<uint8_t*>(fifoSpace(static_cast<size_t>(outMax) * 2));
    const uint8_t* inPtr = reinterpret_cast<const uint8_t*>(stereo);
    const int got = swr_convert(swr_, &outPtr, outMax, flush ? nullptr : &inPtr, inFrames);
    // A negative result is an error code, and cast to size_t it would throw fifoEnd_ far out of
    // range.
    fifoEnd_ += static_cast<size_t>(std::max(0, got)) * 2;
    return got >= 0;
}

bool Channel::mix(float* mix, int frames, uint32_t rate, int64_t deviceDelay, bool virtualClock, double clockSpeed)
{
    std::lock_guard lock(renderMutex_);
    if (freed_ || !source_)
        return false;
    uint32_t st = state_.load();
    if (st != KA_ACTIVE_PLAYING && st != KA_ACTIVE_STALLED)
        return false;
    auto fifoFrames = [&] { return static_cast<int64_t>(fifoEnd_ - fifoPos_) / 2; };
    // A stalled channel adds nothing but keeps the output until enough is buffered, the source is
    // finished or its fill level is unknown. The STALL sync carries 1 on resuming and 0 on
    // stalling.
    if (st == KA_ACTIVE_STALLED) {
        const int64_t buffered = source_->bufferedFrames();
        if (source_->finished() || buffered < 0 || buffered >= prebufferFrames()) {
            state_ = KA_ACTIVE_PLAYING;
            SyncDispatcher::instance().fire(handle_, KA_SYNC_STALL, 1);
        } else {
            return true;
        }
    }
    const int chans = static_cast<int>(format_.channels);
    bool starved = false;
    int waits = 0;
    // A stereo stream at the output's rate renders straight into the FIFO;
    // others render a chunk and convert it once.
    const bool direct = chans == 2 && rate == format_.rate;
    // Whole chunks are rendered and the rest stays for later blocks: with 480-frame blocks at
    // equal rates, 1024 frames leave 544, then 64, and then another chunk is rendered.
    while (fifoFrames() < frames && !sourceEnded_) {
        float* into = nullptr;
        if (direct) {
            into = fifoSpace(static_cast<size_t>(kChunkFrames) * 2);
        } else {
            scratch_.resize(static_cast<size_t>(kChunkFrames) * chans);
            into = scratch_.data();
        }
        const int64_t n = render(into, kChunkFrames);
        if (n == SampleSource::kWouldBlock) {
            // Only a decoder waiting on the network means the buffer ran
            // dry; one that is still decoding is just behind.
            const bool networkDry = !net_ || net_->readerWaiting();
            // Waiting is limited to 50 rounds a block, so a decoder that never catches up can't
            // hold the output thread for good.
            if (!networkDry && virtualClock && waits < 50 && source_->waitForData(10)) {
                ++waits;
                continue;
            }
            starved = networkDry;
            break;
        }
        if (n > 0 && direct)
            fifoEnd_ += static_cast<size_t>(n) * 2;
        else if (n > 0)
            appendConverted(into, n, rate, false);
        // The resampler still holds the stream's last samples. This runs once, as sourceEnded_
        // also ends the loop.
        if (sourceEnded_ && !direct)
            appendConverted(nullptr, 0, rate, true);
    }
    // May be less than a block; the rest of `mix` is left as it is, so this channel is silent
    // there while others go on.
    const int64_t take = std::min<int64_t>(frames, fifoFrames());
    const float vol = volume_.load();
    const float pan = pan_.load();
    // Pan only lowers the opposite side: volume 0.8 and pan 0.5 give 0.4 on the left and 0.8 on
    // the right.
    const float gl = vol * (pan > 0 ? 1.0f - pan : 1.0f);
    const float gr = vol * (pan < 0 ? 1.0f + pan : 1.0f);
    const float* src = fifo_.data() + fifoPos_;
    for (int64_t f = 0; f < take; ++f) {
        mix[f * 2] += src[f * 2] * gl;
        mix[f * 2 + 1] += src[f * 2 + 1] * gr;
    }
    fifoPos_ += static_cast<size_t>(take) * 2;
    if (fifoPos_ == fifoEnd_)
        fifoPos_ = fifoEnd_ = 0;
    // Not yet heard: what the FIFO keeps, the block just taken and what the
    // device holds. Until the next block the device plays on at its rate.
    const auto toOwn = [&](int64_t f) { return f * static_cast<int64_t>(format_.rate) / std::max<uint32_t>(1, rate); };
    // Lag is kept in the channel's own frames. At 44100 Hz on a 48000 Hz device, 544 in the FIFO,
    // 480 taken and a delay of 960 make 1984 device frames, a lag of 1822 and a floor of 499.
    setLag(toOwn(fifoFrames() + take + deviceDelay), toOwn(fifoFrames()),
           clockSpeed * static_cast<double>(format_.rate));
    // The last frames are in this block but not written yet, so the state stays as it is until
    // blockWritten.
    if (sourceEnded_ && fifoFrames() == 0) {
        endPending_ = true;
        return false;
    }
    // A decoder that is merely behind leaves `starved` false, and the channel goes on playing with
    // a gap instead of stalling.
    if (starved && fifoFrames() == 0) {
        state_ = KA_ACTIVE_STALLED;
        SyncDispatcher::instance().fire(handle_, KA_SYNC_STALL, 0);
    }
    return true;
}

void Channel::rewindUnheard()
{
    std::lock_guard lock(renderMutex_);
    const uint32_t s = state_.load();
    if (freed_ || !source_ || isDecode() || isNet() || !format_.seekable || s == KA_ACTIVE_STOPPED)
        return;
    // The lock keeps a new block from changing position or lag in between. With 48000 frames
    // rendered and 4800 unheard, playback goes back to 43200; the seek also empties the FIFO,
    // whose frames are part of that lag.
    const int64_t lag = audibleLag();
    if (lag > 0)
        seekLocked(std::max<int64_t>(0, pos_.load() - lag));
}

void Channel::blockWritten()
{
    std::lock_guard lock(renderMutex_);
    if (endPending_) {
        endPending_ = false;
        finishLocked();
    }
}

// Bypasses FIFO, resampler and gain, as DoP samples must reach the device unchanged.
int64_t Channel::renderDop(float* out, int64_t frames, int64_t deviceDelay)
{
    const int chans = static_cast<int>(format_.channels);
    std::fill(out, out + frames * chans, 0.0f);
    std::lock_guard lock(renderMutex_);
    if (freed_ || !source_ || state_ != KA_ACTIVE_PLAYING)
        return 0;
    int64_t done = 0;
    while (done < frames && !sourceEnded_) {
        const int64_t n = render(out + done * chans, frames - done);
        if (n <= 0)
            break;
        done += n;
    }
    setLag(deviceDelay);
    // If the end falls exactly on a block's edge, the block is full and nothing is pending; the
    // next call renders 0 frames and marks it.
    if (sourceEnded_ && done < frames)
        endPending_ = true;
    return done;
}

int64_t Channel::decodeInto(float* out, int64_t frames, bool& ended)
{
    std::lock_guard lock(renderMutex_);
    const int chans = static_cast<int>(format_.channels);
    int64_t done = 0;
    while (done < frames) {
        const int64_t n = render(out + done * chans, frames - done);
        if (n <= 0)
            break;
        done += n;
    }
    // A short last read is delivered first: with 300 frames left, a request for 1024 returns 300
    // and the next one reports the end. A source that would block gives 0 without `ended`.
    ended = done == 0 && sourceEnded_;
    if (ended)
        finishLocked();
    return done;
}

// Serves either a spectrum or samples, chosen by `length`. A decoding channel decodes new frames
// for it and so moves on; an output channel reads the tap at the audible position and moves
// nothing.
int64_t Channel::getData(void* buffer, uint32_t length, int& error)
{
    const int chans = static_cast<int>(format_.channels);
    if (length >= KA_DATA_FFT512 && length <= KA_DATA_FFT2048) {
        const int size = length == KA_DATA_FFT512 ? 512 : length == KA_DATA_FFT2048 ? 2048 : 1024;
        // Read 30 times a second while the analyser shows: buffers are reused.
        thread_local std::vector<float> frames;
        thread_local std::vector<float> mono;
        // Half as many floats as the FFT size: 1024 gives 512 values, or 2048 bytes, which
        // `buffer` must hold.
        const int64_t bytes = size / 2 * static_cast<int64_t>(sizeof(float));
        // Zeroed each time, so a short decode is padded with silence and not with frames of the
        // last call.
        frames.assign(static_cast<size_t>(size) * chans, 0.0f);
        mono.resize(static_cast<size_t>(size));
        SampleTap::Mark mark;
        if (isDecode()) {
            bool ended = false;
            decodeInto(frames.data(), size, ended);
            if (ended) {
                error = KA_ERROR_ENDED;
                return -1;
            }
        } else {
            // Held over both mark and read, so that rendering can't shift the tap and the cached
            // mark describes exactly the frames read.
            std::lock_guard lock(lagMutex_);
            const int64_t lag = audibleLagLocked();
            mark = tap_.markAt(lag);
            {
                // The audible frames haven't moved (paused, stalled, read
                // twice in one period): the last spectrum still holds.
                std::lock_guard last(spectrumMutex_);
                if (mark == spectrumMark_ && size == spectrumSize_) {
                    std::memcpy(buffer, spectrum_.data(), static_cast<size_t>(bytes));
                    error = KA_OK;
                    return bytes;
                }
            }
            tap_.read(frames.data(), size, lag);
        }
        for (int i = 0; i < size; ++i) {
            float sum = 0;
            for (int c = 0; c < chans; ++c)
                sum += frames[static_cast<size_t>(i) * chans + c];
            mono[i] = sum / static_cast<float>(chans);
        }
        // Runs after lagMutex_ is released, so the transform doesn't hold up the output thread.
        spectrumOfSize(size).compute(mono.data(), static_cast<float*>(buffer));
        if (!isDecode()) {
            std::lock_guard last(spectrumMutex_);
            spectrum_.resize(static_cast<size_t>(size / 2));
            std::memcpy(spectrum_.data(), buffer, static_cast<size_t>(bytes));
            spectrumMark_ = mark;
            spectrumSize_ = size;
        }
        error = KA_OK;
        return bytes;
    }
    if (length & 0x80000000u) {
        error = KA_ERROR_ILLPARAM;
        return -1;
    }
    const bool asFloat = (length & KA_DATA_FLOAT) || bytesPerSample() == 4;
    const uint32_t bytes = length & ~KA_DATA_FLOAT;
    if (bytes == KA_DATA_AVAILABLE) {
        error = KA_OK;
        return 0;
    }
    const int sampleBytes = asFloat ? 4 : 2;
    const int64_t samples = bytes / sampleBytes;
    // Rounded up to whole frames: 5 stereo samples need 3 frames, and outSamples later cuts the 6
    // back to 5.
    const int64_t frameCount = (samples + chans - 1) / chans;
    if (isDecode() && asFloat && samples == frameCount * chans) {
        // Whole float frames: no conversion pass and no copy. Nothing is
        // written when the end was reached (the one failure), so the
        // caller's buffer can take the frames directly.
        bool ended = false;
        const int64_t got = decodeInto(static_cast<float*>(buffer), frameCount, ended);
        if (ended) {
            error = KA_ERROR_ENDED;
            return -1;
        }
        error = KA_OK;
        return got * chans * 4;
    }
    std::vector<float> frames(static_cast<size_t>(frameCount) * chans, 0.0f);
    int64_t got = frameCount;
    if (isDecode()) {
        bool ended = false;
        got = decodeInto(frames.data(), frameCount, ended);
        if (ended) {
            error = KA_ERROR_ENDED;
            return -1;
        }
    } else {
        std::lock_guard lock(lagMutex_);
        tap_.read(frames.data(), frameCount, audibleLagLocked());
    }
    const int64_t outSamples = std::min<int64_t>(samples, got * chans);
    if (asFloat) {
        std::memcpy(buffer, frames.data(), static_cast<size_t>(outSamples) * sizeof(float));
    } else {
        auto* out = static_cast<int16_t*>(buffer);
        // Clamping keeps louder samples from wrapping around in 16 bits. 0.5 becomes 16383.5 and
        // is rounded to 16384; -1.0 becomes -32767.
        for (int64_t i = 0; i < outSamples; ++i)
            out[i] = static_cast<int16_t>(std::lround(std::clamp(frames[i], -1.0f, 1.0f) * 32767.0f));
    }
    error = KA_OK;
    return outSamples * sampleBytes;
}

} // namespace kavio::audio
