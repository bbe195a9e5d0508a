// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/Channel.h"

#include "platform/audio/base/AudioConfig.h"
#include "platform/audio/mix/FftMagnitudes.h"
#include "platform/audio/net/NetStream.h"
#include "platform/audio/base/SyncDispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace kavio::audio {

namespace {

// Carries one source's audio to the output, through mix, mixExact or renderDop, or to a caller
// decoding through getData. These paths read the source in render or renderInts, and both pass on
// to rendered, which moves the position, fires position syncs and notices the end. renderMutex_
// keeps rendering, seeking and linking apart. A played channel ends in stages: sourceEnded_ says
// nothing more will be rendered, endPending_ that the last frames are mixed, and finishLocked,
// called from blockWritten or joinHeard, stops the channel and fires the end sync.
constexpr int64_t kChunkFrames = 1024;

const char* internName(const std::string& name)
{
    // Channel info hands out the file name as a plain pointer that callers
    // keep after the channel is gone, so names live as long as the process.
    static std::mutex mutex;
    // Elements of a std::set don't move when others are added, so the pointers stay valid. The set
    // is never deleted, so they also outlast static destruction.
    static auto* names = new std::set<std::string>();
    std::lock_guard lock(mutex);
    return names->insert(name).first->c_str();
}

// The frames a channel's tap keeps: what the output may hold unheard
// (`heldMs`, and a quarter more for a device whose word on its delay comes
// a little late) and a read of the longest spectrum before it. Nothing reads
// further back: the samples and spectra shown are those being heard.
int64_t tapFramesFor(uint32_t rate, uint32_t heldMs)
{
    constexpr int64_t kLongestRead = 2048;
    const int64_t held = static_cast<int64_t>(heldMs) * rate / 1000;
    // At 48000 Hz and 200 ms held this is 9600 + 2400 + 2048 = 14048 frames.
    return held + held / 4 + kLongestRead;
}

// Each size is made on its first use on a thread: the analyser reads one.
FftMagnitudes& spectrumOfSize(int size)
{
    if (size == 512) {
        thread_local FftMagnitudes s512(512);
        return s512;
    }
    if (size == 2048) {
        thread_local FftMagnitudes s2048(2048);
        return s2048;
    }
    // Sizes other than 512 and 2048 end up here. Being per thread, the objects need no lock.
    thread_local FftMagnitudes s1024(1024);
    return s1024;
}

} // namespace

// A decoding channel counts as playing from the start, because play refuses it, and its tap is
// kept to one frame since rendering never writes to it. A played channel's tap has no room for
// held frames until fitTap is told how much the output holds.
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
    , position_(static_cast<int>(format_.channels), isDecode() ? 1 : tapFramesFor(format_.rate, 0))
    , converter_(format_.rate, format_.channels)
{
    if (isDecode())
        state_ = KA_ACTIVE_PLAYING;
}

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

// The percentage still missing before a stalled stream goes on: with 11025 of 44100 frames
// buffered it is 75. prebufferFrames is at least 1, so the division is defined, and a negative
// buffer count is taken as 0.
int64_t Channel::bufferingRemaining() const
{
    if (state_ != KA_ACTIVE_STALLED)
        return 0;
    std::lock_guard lock(renderMutex_);
    if (!source_)
        return 0;
    const int64_t buffered = std::max<int64_t>(0, source_->bufferedFrames());
    return 100 - std::min<int64_t>(100, buffered * 100 / prebufferFrames());
}

uint32_t Channel::state() const { return state_.load(); }

void Channel::fitTap(uint32_t heldMs)
{
    if (!isDecode())
        position_.fitTap(tapFramesFor(format_.rate, heldMs));
}

// A stalled channel still wants output, because it is startBlock, called for each block, that
// notices when enough is buffered again.
bool Channel::wantsOutput() const
{
    const uint32_t s = state_.load();
    return !freed_ && !isDecode() && !handedOver_ && (s == KA_ACTIVE_PLAYING || s == KA_ACTIVE_STALLED);
}

int Channel::play(bool restart)
{
    if (isDecode())
        return KA_ERROR_DECODE;
    if (follows_)
        return KA_ERROR_ALREADY; // it starts by itself, after the one it follows
    std::lock_guard lock(renderMutex_);
    if (handedOver_) {
        // Its frames are all played out: it only waits to be heard.
        if (restart)
            return KA_ERROR_ENDED;
        if (state_ == KA_ACTIVE_PAUSED)
            state_ = KA_ACTIVE_PLAYING;
        return KA_OK;
    }
    // From here on setNext refuses this channel as a next, even if the seek below fails.
    started_ = true;
    // Playing after the end starts over from frame 0, so a source that can't seek makes play fail
    // here.
    if (restart || ended_) {
        int e = seekLocked(0);
        if (e != KA_OK)
            return e;
    }
    // A stalled channel stays stalled; startBlock sets it going once its buffer has filled.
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
    // The lag of this moment is stored with a rate of 0, so it no longer shrinks with time.
    position_.setLag(position_.lag(playing())); // the position stands still while paused
    state_ = KA_ACTIVE_PAUSED;
    return KA_OK;
}

// Takes no lock, so it doesn't wait for a block being mixed; the next startBlock turns the channel
// away. The position is kept, and a play without restart goes on from there.
int Channel::stop()
{
    if (!isDecode())
        state_ = KA_ACTIVE_STOPPED;
    return KA_OK;
}

// Only a playing or stalled channel changes. The exchange keeps a pause or stop that arrives at
// the same moment from being overwritten.
void Channel::setDeviceFailed()
{
    uint32_t expected = KA_ACTIVE_PLAYING;
    if (!state_.compare_exchange_strong(expected, KA_ACTIVE_PAUSED_DEVICE)) {
        expected = KA_ACTIVE_STALLED;
        state_.compare_exchange_strong(expected, KA_ACTIVE_PAUSED_DEVICE);
    }
}

// The flag, the state and the network abort come before the lock, because a block being rendered
// may hold it while waiting for data. Under the lock the source is dropped, which is why methods
// that use source_ test it for null.
void Channel::shutdown()
{
    freed_ = true;
    state_ = KA_ACTIVE_STOPPED;
    if (net_)
        net_->abort();
    std::lock_guard lock(renderMutex_);
    source_.reset();
    sourceEnded_ = true;
    // Releases the claim on the next channel, so it can be played by itself or linked to another.
    if (next_)
        next_->follows_ = false;
    next_.reset();
    awaiting_ = false;
}

int Channel::setAttribute(uint32_t attrib, float value)
{
    // std::clamp lets NaN through, so it has to be refused first.
    if (std::isnan(value))
        return KA_ERROR_ILLPARAM;
    switch (attrib) {
    case KA_ATTRIB_VOL:
        volume_ = std::clamp(value, 0.0f, 1.0f);
        return KA_OK;
    case KA_ATTRIB_PAN:
        pan_ = std::clamp(value, -1.0f, 1.0f);
        return KA_OK;
    case KA_ATTRIB_GAIN:
        gain_ = std::clamp(value, 0.0f, 16.0f);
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
    case KA_ATTRIB_GAIN:
        value = gain_;
        return KA_OK;
    case KA_ATTRIB_FREQ:
        value = static_cast<float>(format_.rate);
        return KA_OK;
    case KA_ATTRIB_BITRATE: {
        float br = format_.bitrate;
        // A bitrate announced in the stream's headers takes precedence over the one found by the
        // decoder.
        if (net_ && net_->headerBitrate() > 0)
            br = static_cast<float>(net_->headerBitrate());
        value = br;
        return KA_OK;
    }
    default:
        return KA_ERROR_ILLTYPE;
    }
}

// Counts what was heard, not what was rendered, in bytes of whole frames.
uint64_t Channel::position() const { return static_cast<uint64_t>(position_.heard(playing()) * frameBytes()); }

int64_t Channel::lengthBytes() const
{
    if (format_.frames < 0)
        return -1;
    return format_.frames * frameBytes();
}

// Expects renderMutex_ to be held. A frame equal to the length is accepted. Position and end flags
// change only after the source has moved, so a refused seek leaves them as they were.
int Channel::seekLocked(int64_t frame)
{
    if (!source_)
        return KA_ERROR_HANDLE;
    if (!format_.seekable)
        return isNet() ? KA_ERROR_NOTFILE : KA_ERROR_POSITION;
    if (frame < 0 || (format_.frames >= 0 && frame > format_.frames))
        return KA_ERROR_POSITION;
    if (!source_->seek(frame))
        return KA_ERROR_POSITION;
    position_.restart(frame);
    renderAgain();
    return KA_OK;
}

// Follows a successful move of the source. Converted frames from the old place would be heard
// first if they stayed, and a sourceEnded_ left set would keep the render loops from starting.
// Clearing endPending_ keeps blockWritten from ending a channel that has just moved away from its
// end.
void Channel::renderAgain()
{
    converter_.clear();
    sourceEnded_ = false;
    endFired_ = false;
    endPending_ = false;
    ended_ = false;
}

int Channel::setPosition(uint64_t bytes)
{
    std::lock_guard lock(renderMutex_);
    if (handedOver_)
        return KA_ERROR_POSITION; // its next plays on from its end
    // A byte offset inside a frame is rounded down to that frame.
    return seekLocked(static_cast<int64_t>(bytes / static_cast<uint64_t>(frameBytes())));
}

int Channel::setEnd(uint64_t bytes)
{
    std::lock_guard lock(renderMutex_);
    if (bytes == 0) {
        endFrame_ = -1;
        return KA_OK;
    }
    const int64_t frame = static_cast<int64_t>(bytes / static_cast<uint64_t>(frameBytes()));
    if (format_.frames >= 0 && frame > format_.frames)
        return KA_ERROR_POSITION;
    endFrame_ = frame;
    // An end moved beyond the frames rendered lets rendering go on. One at or before them is
    // noticed by renderable, which then finds nothing left.
    if (position_.rendered() < frame)
        sourceEnded_ = false;
    return KA_OK;
}

int Channel::addEffect(KA_HFX fx, std::unique_ptr<Effect> effect)
{
    effects_.add(fx, std::move(effect));
    return KA_OK;
}

bool Channel::removeEffect(KA_HFX fx) { return effects_.remove(fx); }

int Channel::effectParameters(KA_HFX fx, void* params, bool set, const void* in)
{
    return effects_.parameters(fx, params, set, in);
}

// Says how much may still be read and marks the source as ended when that is nothing. With an end
// at 1000 and 900 frames rendered, a request for 512 becomes 100.
int64_t Channel::renderable(int64_t frames)
{
    if (sourceEnded_ || !source_)
        return 0;
    const int64_t end = endFrame_.load();
    int64_t want = frames;
    if (end >= 0)
        want = std::min(want, end - position_.rendered());
    if (want <= 0)
        sourceEnded_ = true;
    return std::max<int64_t>(0, want);
}

// Gives the frames read, 0 at the end, or kWouldBlock when the source has nothing yet.
int64_t Channel::render(float* out, int64_t frames)
{
    const int64_t want = renderable(frames);
    if (want == 0)
        return 0;
    const int64_t n = source_->read(out, want);
    // Tested before n <= 0, so that a wait for data isn't taken for the end.
    if (n == SampleSource::kWouldBlock)
        return n;
    if (n <= 0) {
        sourceEnded_ = true;
        return 0;
    }
    // With dop set, the samples must go out exactly as they were read.
    if (!format_.dop)
        effects_.process(out, n, static_cast<int>(format_.channels));
    rendered(out, n);
    return n;
}

// Runs no effects: mixing exactly presumes that passesExact found them to be an identity.
int64_t Channel::renderInts(int32_t* out, int64_t frames)
{
    const int64_t want = renderable(frames);
    if (want == 0)
        return 0;
    const int64_t n = source_->readInts(out, want);
    if (n == SampleSource::kWouldBlock)
        return n;
    if (n <= 0) {
        sourceEnded_ = true;
        return 0;
    }
    const size_t samples = static_cast<size_t>(n) * format_.channels;
    // The tap holds floats, so it gets a scaled copy while the integers in `out` stay untouched.
    tapFrames_.resize(samples);
    constexpr float scale = 1.0f / 2147483648.0f;
    for (size_t i = 0; i < samples; ++i)
        tapFrames_[i] = static_cast<float>(out[i]) * scale;
    rendered(tapFrames_.data(), n);
    return n;
}

void Channel::rendered(const float* frames, int64_t count)
{
    // Read before advancing, because it is the start of the range passed to the position syncs.
    const int64_t pos = position_.rendered();
    if (isDecode())
        position_.advanceUnheard(count);
    else
        position_.advance(frames, count);
    const uint64_t fb = static_cast<uint64_t>(frameBytes());
    SyncDispatcher::instance().firePositions(handle_, static_cast<uint64_t>(pos) * fb,
                                             static_cast<uint64_t>(pos + count) * fb);
    const int64_t end = endFrame_.load();
    // The end is noticed along with the last frames, so the block that holds them can already
    // report it.
    if (end >= 0 && pos + count >= end)
        sourceEnded_ = true;
}

// Expects the lock to be held. endFired_ lets this happen once until renderAgain clears it. A
// `data` of 0 is replaced when the network stream broke off, and a freed channel fires no sync.
void Channel::finishLocked(uint32_t data)
{
    if (endFired_)
        return;
    endFired_ = true;
    ended_ = true;
    if (data == 0 && net_ && net_->brokenOff())
        data = KA_END_BROKEN_OFF;
    state_ = KA_ACTIVE_STOPPED;
    position_.setLag(0);
    if (!freed_)
        SyncDispatcher::instance().fire(handle_, KA_SYNC_END, data);
}

// A buffer of 5000 ms with a prebuffer of 50 percent is 2500 ms, or 110250 frames at 44100 Hz. At
// least 1 is returned, since bufferingRemaining divides by it.
int64_t Channel::prebufferFrames() const
{
    const auto& cfg = AudioConfig::instance();
    const int64_t ms = static_cast<int64_t>(cfg.netBufferMs.load()) * cfg.netPrebufPercent.load() / 100;
    return std::max<int64_t>(1, ms * format_.rate / 1000);
}

// Decides whether the channel takes part in this block. A stalled one resumes when its source is
// finished, when the buffered count is negative (no count to wait for), or when the prebuffer is
// reached. The stall sync then carries 1; endBlock fires it with 0.
bool Channel::startBlock()
{
    if (freed_ || !source_)
        return false;
    const uint32_t st = state_.load();
    if (st == KA_ACTIVE_STALLED) {
        const int64_t buffered = source_->bufferedFrames();
        if (!source_->finished() && buffered >= 0 && buffered < prebufferFrames())
            return false;
        state_ = KA_ACTIVE_PLAYING;
        SyncDispatcher::instance().fire(handle_, KA_SYNC_STALL, 1);
        return true;
    }
    return st == KA_ACTIVE_PLAYING;
}

// True means the caller should try to render again. That happens only under a virtual clock with a
// decoder merely behind, at most 50 times a block, since the caller keeps `waits`. Otherwise the
// block goes out short, and `starved` tells endBlock whether to stall. A channel without a
// NetStream counts as dry.
bool Channel::waitForMore(const Block& block, int& waits, bool& starved)
{
    // Only a decoder waiting on the network means the buffer ran dry; one
    // that is still decoding is just behind.
    const bool networkDry = !net_ || net_->readerWaiting();
    if (!networkDry && block.virtualClock && waits < 50 && source_->waitForData(10)) {
        ++waits;
        return true;
    }
    starved = networkDry;
    return false;
}

// As long as the converter holds frames the channel neither ends nor stalls, because they still
// have to be mixed.
void Channel::endBlock(bool starved, bool drained)
{
    if (sourceEnded_ && drained) {
        // A next linked or coming decides after the block (handOver).
        if (!next_ && !awaiting_)
            endPending_ = true;
        return;
    }
    if (starved && drained) {
        state_ = KA_ACTIVE_STALLED;
        SyncDispatcher::instance().fire(handle_, KA_SYNC_STALL, 0);
    }
}

// Adds to the buffer instead of overwriting it, so channels can be mixed one after another. If the
// channel runs short, the rest of the block is left as it was.
Channel::Mixed Channel::mix(float* mix, int64_t frames, const Block& block)
{
    std::lock_guard lock(renderMutex_);
    if (!startBlock())
        return {};
    const uint32_t rate = block.format.rate;
    const int chans = static_cast<int>(format_.channels);
    const int out = std::max(1, block.format.channels);
    converter_.shape(rate, out);
    bool starved = false;
    int waits = 0;
    // A channel of the output's shape renders straight into the FIFO, just
    // what the block needs; others render a chunk and convert it once.
    const bool direct = converter_.direct();
    while (converter_.frames() < frames && !sourceEnded_) {
        const int64_t want = direct ? frames - converter_.frames() : kChunkFrames;
        float* into = nullptr;
        if (direct) {
            into = converter_.space(want);
        } else {
            scratch_.resize(static_cast<size_t>(want) * chans);
            into = scratch_.data();
        }
        const int64_t n = render(into, want);
        if (n == SampleSource::kWouldBlock) {
            if (waitForMore(block, waits, starved))
                continue;
            break;
        }
        if (n > 0 && direct)
            converter_.commit(n);
        else if (n > 0)
            converter_.append(into, n);
        // The loop isn't entered again once the source has ended, so this pass is the one chance
        // to get out the converter's last frames.
        if (sourceEnded_ && !direct)
            converter_.flush();
    }
    const int64_t take = std::min<int64_t>(frames, converter_.frames());
    const float level = volume_.load() * gain_.load();
    const float pan = pan_.load();
    // Pan only lowers the side it moves away from: at 0.25 the left gain is 0.75 of the level and
    // the right keeps all of it.
    const float gl = level * (pan > 0 ? 1.0f - pan : 1.0f);
    const float gr = level * (pan < 0 ? 1.0f + pan : 1.0f);
    const float* src = converter_.front();
    if (out == 2) {
        for (int64_t f = 0; f < take; ++f) {
            mix[f * 2] += src[f * 2] * gl;
            mix[f * 2 + 1] += src[f * 2 + 1] * gr;
        }
    } else if (out == 1) {
        // One output channel gets the mean of both gains, so full pan to one side halves the
        // level.
        const float g = 0.5f * (gl + gr);
        for (int64_t f = 0; f < take; ++f)
            mix[f] += src[f] * g;
    } else {
        // Pan applies to the first two channels; the others get the plain level.
        for (int64_t f = 0; f < take; ++f) {
            float* d = mix + f * out;
            const float* s = src + f * out;
            d[0] += s[0] * gl;
            d[1] += s[1] * gr;
            for (int c = 2; c < out; ++c)
                d[c] += s[c] * level;
        }
    }
    converter_.take(take);
    // Not yet heard: what the FIFO keeps, the block just taken and what is
    // heard before it. Until the next block the device plays on at its rate.
    const auto toOwn = [&](int64_t f) { return f * static_cast<int64_t>(format_.rate) / std::max<uint32_t>(1, rate); };
    // The position counts in the source's rate: 480 output frames at 48000 Hz are 441 at 44100 Hz.
    // The frames still in the FIFO are the floor, so elapsed time can't make frames count as heard
    // that no block has taken yet.
    position_.setLag(toOwn(converter_.frames() + take + block.delay), toOwn(converter_.frames()),
                     block.clockSpeed * static_cast<double>(format_.rate), block.delayAt);
    endBlock(starved, converter_.frames() == 0);
    return {take, sourceEnded_ && converter_.frames() == 0};
}

// Exact output needs an integer source, an integer format at least as deep, equal rate and
// channels, and neutral volume, gain and pan. These are tested before the lock is taken.
bool Channel::passesExact(const OutputFormat& format)
{
    if (format_.native != NativeSamples::Integer || format_.bits == 0 || format.sample == SampleFormat::f32 ||
        static_cast<uint32_t>(OutputFormat::bitsOf(format.sample)) < format_.bits || format.rate != format_.rate ||
        format.channels != static_cast<int>(format_.channels) || volume_.load() != 1.0f || gain_.load() != 1.0f ||
        pan_.load() != 0.0f)
        return false;
    // The converter must be empty because mixExact goes around it: frames left there would be
    // passed over.
    std::lock_guard lock(renderMutex_);
    return source_ && source_->readsInts() && converter_.frames() == 0 && effects_.identity();
}

// Writes its samples over the buffer, unlike mix, which adds. Nothing stays in the converter, so
// the lag has a floor of 0 and the block always counts as drained.
Channel::Mixed Channel::mixExact(int32_t* out, int64_t frames, const Block& block)
{
    std::lock_guard lock(renderMutex_);
    if (!startBlock())
        return {};
    const int chans = static_cast<int>(format_.channels);
    bool starved = false;
    int waits = 0;
    int64_t done = 0;
    while (done < frames && !sourceEnded_) {
        const int64_t n = renderInts(out + done * chans, frames - done);
        if (n == SampleSource::kWouldBlock) {
            if (waitForMore(block, waits, starved))
                continue;
            break;
        }
        done += std::max<int64_t>(0, n);
    }
    position_.setLag(done + block.delay, 0, block.clockSpeed * static_cast<double>(format_.rate), block.delayAt);
    endBlock(starved, true);
    return {done, sourceEnded_};
}

std::optional<FormatWish> Channel::ownFormat() const
{
    if (!(flags_ & KA_STREAM_OWN_FORMAT) || isDop() || format_.rate < 1000 || format_.rate > 1536000 ||
        format_.channels < 1)
        return std::nullopt;
    FormatWish r;
    r.rate = format_.rate;
    r.channels = static_cast<int>(format_.channels);
    using S = SampleFormat;
    // The lists start with formats that hold the source's depth. For sources deeper than 16 bits
    // s16 comes last, as it would lose the most.
    if (format_.native == NativeSamples::Integer && format_.bits <= 16)
        r.samples = {S::s16, S::s24, S::s24p, S::s32, S::f32};
    else if (format_.native == NativeSamples::Integer && format_.bits <= 24)
        r.samples = {S::s24, S::s24p, S::s32, S::f32, S::s16};
    else if (format_.native == NativeSamples::Integer)
        r.samples = {S::s32, S::f32, S::s24, S::s24p, S::s16};
    else
        r.samples = {S::f32, S::s32, S::s24, S::s24p, S::s16};
    return r;
}

// Moves rendering back so that frames the device lost are rendered again. A negative `dropped`
// means that nothing the device held will be heard, so the whole lag is taken back. Stopped or
// handed-over channels and sources that can't go back are left alone.
void Channel::rewindUnheard(int64_t dropped)
{
    std::lock_guard lock(renderMutex_);
    const uint32_t s = state_.load();
    if (freed_ || !source_ || isDecode() || isNet() || !format_.seekable || s == KA_ACTIVE_STOPPED || handedOver_)
        return;
    // Back by what the device dropped and what it was never handed (the
    // converter's); not beyond a seek: what it held from before is not to
    // be heard.
    const int64_t back = dropped >= 0 ? position_.unsent() + dropped : position_.lag(playing());
    // With 10000 frames rendered, 200 unsent and 1800 dropped, rendering goes back to 8000; after
    // a seek to 9000 it goes back only to 9000.
    const int64_t from = std::max(position_.start(), position_.rendered() - back);
    if (from >= position_.rendered())
        return;
    if (dropped < 0) {
        // Another device: it starts from what was heard.
        seekLocked(from);
        return;
    }
    // What the device still holds plays on before the frames rendered
    // again: the position and the tap go on from what it holds.
    if (!source_->seek(from))
        return;
    position_.rewind(from);
    renderAgain();
}

// Tells whether rewindUnheard can work for this source at all, leaving out conditions of the
// moment such as being stopped.
bool Channel::rendersAgain() const
{
    std::lock_guard lock(renderMutex_);
    return !freed_ && source_ && !isDecode() && !isNet() && format_.seekable;
}

// A null `next` unlinks the present one. Once the end is pending or fired, a link is refused
// because it would come too late.
int Channel::setNext(const std::shared_ptr<Channel>& next)
{
    if (isDecode() || isDop())
        return KA_ERROR_FORMAT;
    if (next && (next.get() == this || next->isDecode() || next->isDop()))
        return KA_ERROR_FORMAT;
    std::lock_guard lock(renderMutex_);
    if (freed_ || handedOver_ || endPending_ || endFired_)
        return KA_ERROR_ENDED;
    if (next && next_ == next)
        return KA_OK;
    bool expected = false;
    // The exchange claims the next channel, so two channels can't both link it. It is the last
    // test that can refuse, so a refused call leaves no claim behind.
    if (next && (next->started_ || next->freed() || !next->follows_.compare_exchange_strong(expected, true)))
        return KA_ERROR_ALREADY;
    if (next_)
        next_->follows_ = false;
    next_ = next;
    awaiting_ = false;
    return KA_OK;
}

// Holds the end open: with awaiting_ set, endBlock doesn't make the end pending, and the drained
// channel waits until setNext links a channel or endWithBlock gives up.
int Channel::awaitNext()
{
    if (isDecode() || isDop())
        return KA_ERROR_FORMAT;
    std::lock_guard lock(renderMutex_);
    if (freed_ || handedOver_ || endPending_ || endFired_)
        return KA_ERROR_ENDED;
    if (next_)
        next_->follows_ = false;
    next_.reset();
    awaiting_ = true;
    return KA_OK;
}

bool Channel::awaitingNext() const
{
    std::lock_guard lock(renderMutex_);
    return awaiting_;
}

bool Channel::waitsAtEnd() const
{
    std::lock_guard lock(renderMutex_);
    return awaiting_ && !next_ && sourceEnded_ && converter_.frames() == 0 && !handedOver_ && wantsOutput();
}

// Takes no lock of its own; handOver calls it while holding the lock of the channel before.
bool Channel::startAtJoin()
{
    if (freed_)
        return false;
    started_ = true;
    state_ = KA_ACTIVE_PLAYING;
    follows_ = false;
    return true;
}

// Starts the next channel and retires this one from the output, as wantsOutput is false once
// handedOver_ is set. The end sync waits for joinHeard.
std::shared_ptr<Channel> Channel::handOver()
{
    std::lock_guard lock(renderMutex_);
    std::shared_ptr<Channel> next = std::move(next_);
    next_.reset();
    // If the next was freed in the meantime the link is gone all the same, and endBlock can make
    // the end pending in a later block, unless another next is awaited.
    if (!next || !next->startAtJoin())
        return nullptr;
    awaiting_ = false;
    handedOver_ = true;
    return next;
}

void Channel::endWithBlock()
{
    std::lock_guard lock(renderMutex_);
    awaiting_ = false;
    endPending_ = true;
}

// Passes 1 to the end sync, where blockWritten leaves the default.
void Channel::joinHeard()
{
    std::lock_guard lock(renderMutex_);
    if (handedOver_)
        finishLocked(1);
}

bool Channel::endsWithBlock() const
{
    std::lock_guard lock(renderMutex_);
    return endPending_;
}

// The end is fired here and not in the mixing call, so it comes after the block with the last
// frames has been dealt with.
void Channel::blockWritten()
{
    std::lock_guard lock(renderMutex_);
    if (endPending_) {
        endPending_ = false;
        finishLocked();
    }
}

int64_t Channel::renderDop(float* out, int64_t frames, int64_t deviceDelay)
{
    const int chans = static_cast<int>(format_.channels);
    // Cleared first, so a short or refused block is filled up with zeros.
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
    position_.setLag(deviceDelay);
    // If the last frames fill the block exactly, the end becomes pending only with the following
    // block, which renders nothing.
    if (sourceEnded_ && done < frames)
        endPending_ = true;
    return done;
}

// Reports the end only when not one frame came. A last short read therefore returns its frames,
// and the call after it ends the channel.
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
    ended = done == 0 && sourceEnded_;
    if (ended)
        finishLocked();
    return done;
}

// `length` is either a spectrum code or a byte count with flags. A decoding channel renders new
// frames for each call and so moves on; a played one reads what is being heard from the tap and
// moves nothing.
int64_t Channel::getData(void* buffer, uint32_t length, int& error)
{
    const int chans = static_cast<int>(format_.channels);
    if (length >= KA_DATA_FFT512 && length <= KA_DATA_FFT2048) {
        const int size = length == KA_DATA_FFT512 ? 512 : length == KA_DATA_FFT2048 ? 2048 : 1024;
        // Read 30 times a second while the analyser shows: buffers are reused.
        thread_local std::vector<float> frames;
        thread_local std::vector<float> mono;
        // A spectrum has half as many values as frames read: 1024 frames give 512 floats, 2048
        // bytes.
        const int64_t bytes = size / 2 * static_cast<int64_t>(sizeof(float));
        // The tap's read writes every frame (zeros for those it no longer
        // holds); only a decode's frames need clearing first.
        frames.resize(static_cast<size_t>(size) * chans);
        mono.resize(static_cast<size_t>(size));
        SampleTap::Mark mark;
        if (isDecode()) {
            std::fill(frames.begin(), frames.end(), 0.0f);
            bool ended = false;
            decodeInto(frames.data(), size, ended);
            if (ended) {
                error = KA_ERROR_ENDED;
                return -1;
            }
        } else {
            // Mark and frames come from one moment under the position's lock. spectrumMutex_ is
            // taken inside it here and alone further down, and keeping to that order avoids a
            // deadlock.
            const bool unmoved = position_.atHeard(playing(), [&](const SampleTap& tap, int64_t lag) {
                mark = tap.markAt(lag);
                {
                    // The audible frames haven't moved (paused, stalled, read
                    // twice in one period): the last spectrum still holds.
                    std::lock_guard last(spectrumMutex_);
                    if (mark == spectrumMark_ && size == spectrumSize_) {
                        std::memcpy(buffer, spectrum_.data(), static_cast<size_t>(bytes));
                        return true;
                    }
                }
                tap.read(frames.data(), size, lag);
                return false;
            });
            if (unmoved) {
                error = KA_OK;
                return bytes;
            }
        }
        if (chans == 2) {
            // The usual case in a loop of its own, which the compiler
            // vectorises; the same sums and quotients as below.
            for (int i = 0; i < size; ++i)
                mono[i] = (frames[2 * static_cast<size_t>(i)] + frames[2 * static_cast<size_t>(i) + 1]) / 2.0f;
        } else {
            for (int i = 0; i < size; ++i) {
                float sum = 0;
                for (int c = 0; c < chans; ++c)
                    sum += frames[static_cast<size_t>(i) * chans + c];
                mono[i] = sum / static_cast<float>(chans);
            }
        }
        spectrumOfSize(size).compute(mono.data(), static_cast<float*>(buffer));
        if (!isDecode()) {
            // Saved with the mark read along with the frames, so a later call finds this spectrum
            // only for the same audible place and size.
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
    // Rounded up to whole frames: 5 stereo samples need 3 frames, and outSamples below cuts the
    // copy back to 5.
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
        position_.atHeard(playing(),
                          [&](const SampleTap& tap, int64_t lag) { return tap.read(frames.data(), frameCount, lag); });
    }
    const int64_t outSamples = std::min<int64_t>(samples, got * chans);
    if (asFloat) {
        std::memcpy(buffer, frames.data(), static_cast<size_t>(outSamples) * sizeof(float));
    } else {
        auto* out = static_cast<int16_t*>(buffer);
        // Clamped before scaling, since louder samples would overflow 16 bits: 1.5 becomes 32767
        // and -1.0 becomes -32767.
        for (int64_t i = 0; i < outSamples; ++i)
            out[i] = static_cast<int16_t>(std::lround(std::clamp(frames[i], -1.0f, 1.0f) * 32767.0f));
    }
    error = KA_OK;
    return outSamples * sampleBytes;
}

} // namespace kavio::audio
