// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/OpusSource.h"

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/OggPages.h"

#include <opus/opusfile.h>

#include <algorithm>
#include <cstring>

namespace kavio::audio {

namespace {

constexpr int64_t kFirstBlock = 4096;
constexpr int kMaxHoles = 64; // gaps in a row before the stream counts as ended
constexpr uint32_t kOpusRate = 48000;
constexpr int64_t kSettleFrames = 3840; // 80 ms

} // namespace

bool OpusSource::probe(ByteInput& input) { return OggPages::firstPacketStart(input, 8) == "OpusHead"; }

int OpusSource::readCallback(void* self, unsigned char* buffer, int bytes)
{
    const int64_t n = static_cast<OpusSource*>(self)->input_->read(buffer, bytes);
    return n < 0 ? -1 : static_cast<int>(n);
}

int OpusSource::seekCallback(void* self, int64_t offset, int whence)
{
    return OggPages::seek(*static_cast<OpusSource*>(self)->input_, offset, whence) ? 0 : -1;
}

int64_t OpusSource::tellCallback(void* self) { return static_cast<OpusSource*>(self)->input_->position(); }

std::unique_ptr<OpusSource> OpusSource::open(std::unique_ptr<ByteInput>& input, const DecodeOptions& options,
                                             int& error)
{
    const int64_t start = input->position();
    std::unique_ptr<OpusSource> s(new OpusSource());
    s->input_ = std::move(input);
    s->options_ = options;
    error = s->openInternal();
    if (error == KA_OK)
        return s;
    // Hand the input back for the next decoder.
    if (s->file_) {
        op_free(s->file_);
        s->file_ = nullptr;
    }
    s->input_->seek(start);
    input = std::move(s->input_);
    return nullptr;
}

int OpusSource::openInternal()
{
    const bool seekable = input_->seekable() && !options_.network;
    const OpusFileCallbacks callbacks = {&OpusSource::readCallback, seekable ? &OpusSource::seekCallback : nullptr,
                                         seekable ? &OpusSource::tellCallback : nullptr, nullptr};
    int r = 0;
    file_ = op_open_callbacks(this, &callbacks, nullptr, 0, &r);
    if (!file_)
        return r == OP_EREAD ? KA_ERROR_FILEOPEN : KA_ERROR_FILEFORM;
    const OpusHead* head = op_head(file_, -1);
    if (!head || head->channel_count < 1 || head->channel_count > 8)
        return KA_ERROR_FILEFORM;
    format_.rate = kOpusRate;
    format_.channels = static_cast<uint32_t>(head->channel_count);
    format_.ctype = KA_CTYPE_STREAM_OGG;
    format_.native = NativeSamples::Float;
    format_.seekable = seekable && op_seekable(file_);
    if (format_.seekable) {
        // The links of the same shape as the first play; the chain ends at the first that differs.
        int64_t frames = 0;
        const int links = op_link_count(file_);
        for (int i = 0; i < links; ++i) {
            const OpusHead* h = op_head(file_, i);
            if (!h || h->channel_count != head->channel_count)
                break;
            const ogg_int64_t n = op_pcm_total(file_, i);
            if (n < 0)
                break;
            frames += n;
        }
        format_.frames = frames;
        const double seconds = static_cast<double>(frames) / kOpusRate;
        if (seconds > 0 && input_->size() > 0)
            format_.bitrate = static_cast<float>(static_cast<double>(input_->size()) * 8.0 / seconds / 1000.0);
    }
    // Decode the first block now: a file that yields no audio fails here.
    pending_.resize(static_cast<size_t>(kFirstBlock) * format_.channels);
    const int64_t got = decode(pending_.data(), kFirstBlock);
    if (got <= 0)
        return KA_ERROR_FILEFORM;
    pending_.resize(static_cast<size_t>(got) * format_.channels);
    return KA_OK;
}

OpusSource::~OpusSource()
{
    if (file_)
        op_free(file_);
}

void OpusSource::enterLink(int link)
{
    link_ = link;
    const OpusHead* head = op_head(file_, link);
    if (!head || static_cast<uint32_t>(head->channel_count) != format_.channels) {
        ended_ = true; // a new shape ends the stream here
        return;
    }
    if (!options_.network || !options_.onStreamTitle)
        return;
    const OpusTags* tags = op_tags(file_, link);
    if (!tags)
        return;
    const std::string title = OggPages::streamTitle(opus_tags_query(tags, "ARTIST", 0),
                                                    opus_tags_query(tags, "TITLE", 0));
    if (!title.empty())
        options_.onStreamTitle(title);
}

int64_t OpusSource::decode(float* out, int64_t frames)
{
    const uint32_t chans = format_.channels;
    int64_t done = 0;
    while (done < frames && !ended_) {
        int link = -1;
        const int want = static_cast<int>(std::min<int64_t>(frames - done, 5760) * chans);
        const int n = op_read_float(file_, out + done * chans, want, &link);
        if (n == OP_HOLE) {
            if (++holes_ > kMaxHoles)
                ended_ = true;
            continue;
        }
        if (n <= 0) {
            ended_ = true; // the end, or damage libopusfile couldn't get past
            break;
        }
        holes_ = 0;
        if (link != link_) {
            enterLink(link);
            if (ended_)
                break; // these frames are of the new shape: not handed out
        }
        OggPages::toWaveOrder(out + done * chans, n, chans);
        done += n;
    }
    return done;
}

int64_t OpusSource::read(float* out, int64_t frames)
{
    const uint32_t chans = format_.channels;
    int64_t done = 0;
    if (pendingPos_ < pending_.size()) {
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
        const ogg_int64_t at = op_pcm_tell(file_);
        if (at >= format_.frames)
            ended_ = true;
        else if (at >= 0)
            frames = std::min<int64_t>(frames, done + format_.frames - at);
    }
    return done + decode(out + done * chans, frames - done);
}

bool OpusSource::seek(int64_t frame)
{
    if (!format_.seekable || frame < 0 || frame > format_.frames)
        return false;
    pending_ = {};
    pendingPos_ = 0;
    holes_ = 0;
    if (frame == format_.frames) {
        ended_ = true;
        return true;
    }
    // The decoder restarts where libopusfile lands and needs 80 ms to settle
    // (more than libopusfile's own pre-roll gives it near the current place):
    // land that much earlier and decode up to the frame asked for.
    const int64_t landing = std::max<int64_t>(0, frame - kSettleFrames);
    if (op_pcm_seek(file_, landing) != 0)
        return false;
    ended_ = false;
    link_ = -1; // the next read names its link
    std::vector<float> discard(static_cast<size_t>(std::min<int64_t>(kSettleFrames, 4096)) * format_.channels);
    for (int64_t left = frame - landing; left > 0 && !ended_;) {
        const int64_t n = decode(discard.data(), std::min<int64_t>(left, 4096));
        if (n <= 0)
            return false;
        left -= n;
    }
    return true;
}

uint64_t OpusSource::bytesConsumed() const
{
    const int64_t p = input_->position();
    return p > 0 ? static_cast<uint64_t>(p) : 0;
}

namespace {

bool probeOpus(ByteInput& input, const DecodeOptions& options) { return !options.dop && OpusSource::probe(input); }

std::unique_ptr<SampleSource> openOpus(std::unique_ptr<ByteInput>& input, const DecodeOptions& options, int& error)
{
    return OpusSource::open(input, options, error);
}

} // namespace

// Ogg Opus files and streams without FFmpeg.
extern const DecoderDescriptor opusDecoder = {"opus", &probeOpus, &openOpus};

} // namespace kavio::audio
