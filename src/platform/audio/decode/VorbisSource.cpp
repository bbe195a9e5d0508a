// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/VorbisSource.h"

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/OggPages.h"

#include <algorithm>
#include <cstring>

namespace kavio::audio {

namespace {

constexpr int64_t kFirstBlock = 4096;
constexpr int kMaxHoles = 64; // gaps in a row before the stream counts as ended

} // namespace

bool VorbisSource::probe(ByteInput& input) { return OggPages::firstPacketStart(input, 7) == std::string("\x01vorbis"); }

size_t VorbisSource::readCallback(void* buffer, size_t size, size_t count, void* self)
{
    const int64_t n = static_cast<VorbisSource*>(self)->input_->read(static_cast<uint8_t*>(buffer),
                                                                     static_cast<int64_t>(size * count));
    if (n < 0) {
        errno = EIO;
        return 0;
    }
    return static_cast<size_t>(n) / std::max<size_t>(size, 1);
}

int VorbisSource::seekCallback(void* self, ogg_int64_t offset, int whence)
{
    return OggPages::seek(*static_cast<VorbisSource*>(self)->input_, offset, whence) ? 0 : -1;
}

long VorbisSource::tellCallback(void* self)
{
    return static_cast<long>(static_cast<VorbisSource*>(self)->input_->position());
}

std::unique_ptr<VorbisSource> VorbisSource::open(std::unique_ptr<ByteInput>& input, const DecodeOptions& options,
                                                 int& error)
{
    const int64_t start = input->position();
    std::unique_ptr<VorbisSource> s(new VorbisSource());
    s->input_ = std::move(input);
    s->options_ = options;
    error = s->openInternal();
    if (error == KA_OK)
        return s;
    // Hand the input back for the next decoder.
    if (s->opened_) {
        ov_clear(&s->file_);
        s->opened_ = false;
    }
    s->input_->seek(start);
    input = std::move(s->input_);
    return nullptr;
}

int VorbisSource::openInternal()
{
    const bool seekable = input_->seekable() && !options_.network;
    const ov_callbacks callbacks = {&VorbisSource::readCallback, seekable ? &VorbisSource::seekCallback : nullptr,
                                    nullptr, seekable ? &VorbisSource::tellCallback : nullptr};
    const int r = ov_open_callbacks(this, &file_, nullptr, 0, callbacks);
    if (r != 0)
        return r == OV_EREAD ? KA_ERROR_FILEOPEN : KA_ERROR_FILEFORM;
    opened_ = true;
    const vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->rate <= 0 || info->channels < 1 || info->channels > 8)
        return KA_ERROR_FILEFORM;
    format_.rate = static_cast<uint32_t>(info->rate);
    format_.channels = static_cast<uint32_t>(info->channels);
    format_.ctype = KA_CTYPE_STREAM_OGG;
    format_.native = NativeSamples::Float;
    format_.seekable = seekable && ov_seekable(&file_);
    if (format_.seekable) {
        // The links of the same shape as the first play; the chain ends at the first that differs.
        int64_t frames = 0;
        const int links = ov_streams(&file_);
        for (int i = 0; i < links; ++i) {
            const vorbis_info* li = ov_info(&file_, i);
            if (!li || li->rate != info->rate || li->channels != info->channels)
                break;
            const ogg_int64_t n = ov_pcm_total(&file_, i);
            if (n < 0)
                break;
            frames += n;
        }
        format_.frames = frames;
        // After opening a chain libvorbisfile goes on from the second link:
        // back to the first sample.
        if (links > 1 && ov_pcm_seek(&file_, 0) != 0)
            return KA_ERROR_FILEFORM;
        const double seconds = static_cast<double>(frames) / format_.rate;
        if (seconds > 0 && input_->size() > 0)
            format_.bitrate = static_cast<float>(static_cast<double>(input_->size()) * 8.0 / seconds / 1000.0);
    } else if (info->bitrate_nominal > 0) {
        format_.bitrate = static_cast<float>(info->bitrate_nominal) / 1000.0f;
    }
    // Decode the first block now: a file that yields no audio fails here.
    pending_.resize(static_cast<size_t>(kFirstBlock) * format_.channels);
    const int64_t got = decode(pending_.data(), kFirstBlock);
    if (got <= 0)
        return KA_ERROR_FILEFORM;
    pending_.resize(static_cast<size_t>(got) * format_.channels);
    return KA_OK;
}

VorbisSource::~VorbisSource()
{
    if (opened_)
        ov_clear(&file_);
}

void VorbisSource::enterLink(int link)
{
    link_ = link;
    const vorbis_info* info = ov_info(&file_, -1);
    if (!info || static_cast<uint32_t>(info->rate) != format_.rate ||
        static_cast<uint32_t>(info->channels) != format_.channels) {
        ended_ = true; // a new shape ends the stream here
        return;
    }
    if (!options_.network || !options_.onStreamTitle)
        return;
    vorbis_comment* comment = ov_comment(&file_, -1);
    if (!comment)
        return;
    const std::string title = OggPages::streamTitle(vorbis_comment_query(comment, "ARTIST", 0),
                                                    vorbis_comment_query(comment, "TITLE", 0));
    if (!title.empty())
        options_.onStreamTitle(title);
}

int64_t VorbisSource::decode(float* out, int64_t frames)
{
    const uint32_t chans = format_.channels;
    int64_t done = 0;
    while (done < frames && !ended_) {
        float** pcm = nullptr;
        int link = -1;
        const long n = ov_read_float(&file_, &pcm, static_cast<int>(std::min<int64_t>(frames - done, 4096)), &link);
        if (n == OV_HOLE) {
            if (++holes_ > kMaxHoles)
                ended_ = true;
            continue;
        }
        if (n <= 0) {
            ended_ = true; // the end, or damage libvorbisfile couldn't get past
            break;
        }
        holes_ = 0;
        if (link != link_) {
            enterLink(link);
            if (ended_)
                break;
        }
        float* o = out + done * chans;
        if (chans == 2) {
            const float* l = pcm[0];
            const float* r = pcm[1];
            for (long i = 0; i < n; ++i) {
                o[2 * i] = l[i];
                o[2 * i + 1] = r[i];
            }
        } else {
            const uint8_t* map = OggPages::waveOrder(chans);
            for (long i = 0; i < n; ++i)
                for (uint32_t c = 0; c < chans; ++c)
                    *o++ = pcm[map[c]][i];
        }
        done += n;
    }
    return done;
}

int64_t VorbisSource::read(float* out, int64_t frames)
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
    if (format_.frames >= 0 && format_.seekable) {
        // The links past a change of shape are not played.
        const ogg_int64_t at = ov_pcm_tell(&file_);
        if (at >= format_.frames)
            ended_ = true;
        else if (at >= 0)
            frames = std::min<int64_t>(frames, done + format_.frames - at);
    }
    return done + decode(out + done * chans, frames - done);
}

bool VorbisSource::seek(int64_t frame)
{
    if (!format_.seekable || frame < 0 || (format_.frames >= 0 && frame > format_.frames))
        return false;
    pending_ = {};
    pendingPos_ = 0;
    holes_ = 0;
    if (format_.frames >= 0 && frame == format_.frames) {
        ended_ = true;
        return true;
    }
    if (ov_pcm_seek(&file_, frame) != 0)
        return false;
    ended_ = false;
    link_ = -1; // the next read names its link
    return true;
}

uint64_t VorbisSource::bytesConsumed() const
{
    const int64_t p = input_->position();
    return p > 0 ? static_cast<uint64_t>(p) : 0;
}

namespace {

bool probeVorbis(ByteInput& input, const DecodeOptions& options) { return !options.dop && VorbisSource::probe(input); }

std::unique_ptr<SampleSource> openVorbis(std::unique_ptr<ByteInput>& input, const DecodeOptions& options, int& error)
{
    return VorbisSource::open(input, options, error);
}

} // namespace

// Ogg Vorbis files and streams without FFmpeg.
extern const DecoderDescriptor vorbisDecoder = {"vorbis", &probeVorbis, &openVorbis};

} // namespace kavio::audio
