// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/OggSource.h"

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/OggPages.h"

#include <algorithm>
#include <cstring>

namespace kavio::audio {

namespace {

// Drives an Ogg codec library through the subclass hooks and joins its blocks into one run of
// frames. Opening decodes a first block into pending_, which read hands out before it asks the
// codec for more. Later audio comes through decode, which counts gaps, notices link changes and
// sets ended_; once that is set it yields nothing until a seek clears it. openFrom has to succeed
// first, since it sets up the input, the codec and format_.
constexpr int64_t kFirstBlock = 4096;
constexpr int kMaxHoles = 64; // gaps in a row before the stream counts as ended

} // namespace

int OggSource::openFrom(std::unique_ptr<ByteInput>& input, const DecodeOptions& options)
{
    const int64_t start = input->position();
    input_ = std::move(input);
    options_ = options;
    const int error = openInternal();
    if (error == KA_OK)
        return KA_OK;
    // Hand the input back for the next decoder.
    closeCodec();
    // The codec is closed by now: its callbacks go through input_, which is null after the move
    // below.
    input_->seek(start);
    input = std::move(input_);
    return error;
}

int64_t OggSource::readInput(void* buffer, int64_t bytes) { return input_->read(static_cast<uint8_t*>(buffer), bytes); }

bool OggSource::seekInput(int64_t offset, int whence) { return OggPages::seek(*input_, offset, whence); }

int OggSource::openInternal()
{
    // A network input is treated as forward-only even if it says it can seek.
    const bool seekable = input_->seekable() && !options_.network;
    uint32_t rate = 0;
    uint32_t channels = 0;
    if (const int error = openCodec(seekable, rate, channels); error != KA_OK)
        return error;
    if (rate == 0 || channels < 1 || channels > 8)
        return KA_ERROR_FILEFORM;
    format_.rate = rate;
    format_.channels = channels;
    format_.ctype = KA_CTYPE_STREAM_OGG;
    format_.native = NativeSamples::Float;
    format_.seekable = seekable && codecSeekable();
    if (format_.seekable) {
        int64_t frames = 0;
        const int links = linkCount();
        // sameShape compares with format_, so rate and channels are set before this loop. Links of
        // 100 and 200 frames followed by one of another shape give a length of 300.
        for (int i = 0; i < links && sameShape(i); ++i) {
            const int64_t n = linkFrames(i);
            if (n < 0)
                break;
            frames += n;
        }
        format_.frames = frames;
        const double seconds = static_cast<double>(frames) / format_.rate;
        // The average over the whole input, container included: 1,000,000 bytes lasting 50 seconds
        // give 160 kbps.
        if (seconds > 0 && input_->size() > 0)
            format_.bitrate = static_cast<float>(static_cast<double>(input_->size()) * 8.0 / seconds / 1000.0);
    } else if (const float kbps = announcedKbps(); kbps > 0) {
        format_.bitrate = kbps;
    }
    pending_.resize(static_cast<size_t>(kFirstBlock) * format_.channels);
    const int64_t got = decode(pending_.data(), kFirstBlock);
    if (got <= 0)
        return KA_ERROR_FILEFORM;
    // Cut to what was decoded, since read and finished take the vector's size as the end of the
    // pending audio.
    pending_.resize(static_cast<size_t>(got) * format_.channels);
    return KA_OK;
}

void OggSource::enterLink(int link)
{
    link_ = link;
    if (!sameShape(link)) {
        ended_ = true; // a new shape ends the stream here
        return;
    }
    if (!options_.network || !options_.onStreamTitle)
        return;
    const std::string title = linkTitle(link);
    if (!title.empty())
        options_.onStreamTitle(title);
}

int64_t OggSource::decode(float* out, int64_t frames)
{
    const uint32_t chans = format_.channels;
    int64_t done = 0;
    while (done < frames && !ended_) {
        int link = -1;
        const long n = decodeBlock(out + done * chans, frames - done, link);
        // The count lives across calls and goes back to zero with any block of audio, so only an
        // unbroken run ends the stream: the 65th hole in a row does.
        if (n == kHole) {
            if (++holes_ > kMaxHoles)
                ended_ = true;
            continue;
        }
        if (n <= 0) {
            ended_ = true; // the end, or damage the library couldn't get past
            break;
        }
        holes_ = 0;
        // link_ starts at -1, so the link of the first block is entered, and its title told, while
        // the source is still opening.
        if (link != link_) {
            enterLink(link);
            if (ended_)
                break; // these frames are of the new shape: not handed out
        }
        done += n;
    }
    return done;
}

int64_t OggSource::read(float* out, int64_t frames)
{
    const uint32_t chans = format_.channels;
    int64_t done = 0;
    if (pendingPos_ < pending_.size()) {
        // pendingPos_ counts floats, not frames: reading 1000 stereo frames moves it by 2000.
        done = std::min(static_cast<int64_t>(pending_.size() - pendingPos_) / chans, frames);
        std::memcpy(out, pending_.data() + pendingPos_, static_cast<size_t>(done) * chans * sizeof(float));
        pendingPos_ += static_cast<size_t>(done) * chans;
        if (pendingPos_ >= pending_.size()) {
            pending_ = {};
            pendingPos_ = 0;
        }
    }
    if (format_.seekable) {
        // The links past a change of shape are not played.
        const int64_t at = pcmTell();
        // The codec's position is already past the pending block, so the frames copied above are
        // added back to the limit. With a length of 10000, the codec at 9000 and 500 frames
        // copied, a request for 4096 is cut to 1500.
        if (at >= format_.frames)
            ended_ = true;
        else if (at >= 0)
            frames = std::min<int64_t>(frames, done + format_.frames - at);
    }
    return done + decode(out + done * chans, frames - done);
}

bool OggSource::seek(int64_t frame)
{
    if (!format_.seekable || frame < 0 || frame > format_.frames)
        return false;
    pending_ = {};
    pendingPos_ = 0;
    holes_ = 0;
    // The end needs no codec seek: ended_ alone makes decode return nothing, and a later seek to
    // an earlier frame clears it.
    if (frame == format_.frames) {
        ended_ = true;
        return true;
    }
    // With 3840 settling frames, a seek to 10000 lands on 6160 and throws away 3840 frames; a seek
    // to 1000 lands on 0.
    const int64_t landing = std::max<int64_t>(0, frame - settleFrames());
    if (!pcmSeek(landing))
        return false;
    // Cleared before the discard loop below, because decode gives nothing while it is set.
    ended_ = false;
    link_ = -1; // the next read names its link
    if (landing == frame)
        return true;
    std::vector<float> discard(static_cast<size_t>(std::min<int64_t>(frame - landing, 4096)) * format_.channels);
    for (int64_t left = frame - landing; left > 0 && !ended_;) {
        const int64_t n = decode(discard.data(), std::min<int64_t>(left, 4096));
        if (n <= 0)
            return false;
        left -= n;
    }
    return true;
}

uint64_t OggSource::bytesConsumed() const
{
    const int64_t p = input_->position();
    return p > 0 ? static_cast<uint64_t>(p) : 0;
}

} // namespace kavio::audio
