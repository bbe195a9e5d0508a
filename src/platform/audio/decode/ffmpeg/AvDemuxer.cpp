// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/ffmpeg/AvDemuxer.h"

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/ffmpeg/LeadingId3Tag.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace kavio::audio {

namespace {
// Opens an FFmpeg demuxer on a ByteInput and keeps the two together until destruction. open()
// wires readPacket() and seekPacket() into an AVIOContext, limits formats, protocols and codecs,
// then opens the container and probes its audio streams. While opening_ is set, a fired interrupt
// stops the reads and FFmpeg's own waits; after a successful open it has no effect here. The
// callbacks hold the object's address, which stays the same when the unique_ptr moves.
constexpr int kAvioBufferSize = 32768;
}

// One name is enough for a demuxer known under several, so mov also admits mp4 and m4a.
const char* AvDemuxer::formatWhitelist()
{
    // Audio demuxers only: no playlists, segment lists, images or containers
    // that open further files (hls, dash, concat, image2, tee, ...).
    return "mp3,aac,flac,ogg,wav,w64,aiff,caf,au,wv,ape,mpc,mpc8,tta,ac3,eac3,dts,dtshd,amr,amrnb,amrwb,asf,"
           "matroska,mov,tak,dsf,iff,loas,mlp,truehd,shn,voc,xwma,aea,libopenmpt";
}

const char* AvDemuxer::audioDecoderWhitelist()
{
    // Built once, on the first call, and kept until the program ends, so the returned pointer
    // stays valid.
    static const std::string names = [] {
        std::string list;
        void* it = nullptr;
        while (const AVCodec* codec = av_codec_iterate(&it)) {
            if (codec->type != AVMEDIA_TYPE_AUDIO || !av_codec_is_decoder(codec))
                continue;
            if (!list.empty())
                list += ',';
            list += codec->name;
        }
        return list;
    }();
    return names.c_str();
}

int AvDemuxer::interrupted(void* opaque) { return static_cast<AvDemuxer*>(opaque)->stopOpening() ? 1 : 0; }

// Meaningful only once interrupt_ has fired: what wasn't cancelled ran out of time.
int AvDemuxer::interruptedError() const { return interrupt_.cancelled() ? KA_ERROR_CANCELLED : KA_ERROR_TIMEOUT; }

int AvDemuxer::readPacket(void* opaque, uint8_t* buf, int size)
{
    auto* self = static_cast<AvDemuxer*>(opaque);
    if (self->stopOpening())
        return AVERROR_EXIT;
    const int64_t n = self->input_->read(buf, size);
    // FFmpeg wants AVERROR_EOF for the end, not a count of 0.
    if (n == 0)
        return AVERROR_EOF;
    if (n < 0)
        return AVERROR(EIO);
    return static_cast<int>(n);
}

int64_t AvDemuxer::seekPacket(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<AvDemuxer*>(opaque);
    ByteInput& in = *self->input_;
    // AVSEEK_SIZE asks for the length and moves nothing. AVSEEK_FORCE is a flag added to whence,
    // masked off below so that the comparisons work. With SEEK_END, offset -128 in 1000 bytes
    // gives 872.
    if (whence & AVSEEK_SIZE)
        return in.size() >= 0 ? in.size() : -1;
    if (!in.seekable())
        return -1;
    whence &= ~AVSEEK_FORCE;
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = in.position() + offset;
    else if (whence == SEEK_END) {
        if (in.size() < 0)
            return -1;
        target = in.size() + offset;
    }
    return in.seek(target) ? target : -1;
}

std::unique_ptr<AvDemuxer> AvDemuxer::open(std::unique_ptr<ByteInput> input, bool network, int& error)
{
    std::unique_ptr<AvDemuxer> d(new AvDemuxer());
    d->input_ = std::move(input);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferSize));
    if (!buffer) {
        error = KA_ERROR_MEM;
        return nullptr;
    }
    const int64_t skippedTag = LeadingId3Tag::oversizedLength(*d->input_);
    const bool seekable = d->input_->seekable();
    d->avio_ = avio_alloc_context(buffer, kAvioBufferSize, 0, d.get(), &AvDemuxer::readPacket, nullptr,
                                  seekable ? &AvDemuxer::seekPacket : nullptr);
    if (!d->avio_) {
        // No context took the buffer over, so the destructor couldn't free it.
        av_free(buffer);
        error = KA_ERROR_MEM;
        return nullptr;
    }
    d->avio_->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
    d->fmt_ = avformat_alloc_context();
    if (!d->fmt_) {
        error = KA_ERROR_MEM;
        return nullptr;
    }
    d->fmt_->pb = d->avio_;
    // Closing the format context then leaves avio_ alone; the destructor frees it.
    d->fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
    d->fmt_->interrupt_callback.callback = &AvDemuxer::interrupted;
    d->fmt_->interrupt_callback.opaque = d.get();
    d->fmt_->skip_initial_bytes = skippedTag;
    if (network) {
        d->fmt_->probesize = 64 * 1024;
        // In microseconds, so half a second.
        d->fmt_->max_analyze_duration = 500000;
    }
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "format_whitelist", formatWhitelist(), 0);
    av_dict_set(&opts, "protocol_whitelist", "none", 0);
    av_dict_set(&opts, "codec_whitelist", audioDecoderWhitelist(), 0);
    const int r = avformat_open_input(&d->fmt_, "", nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        d->fmt_ = nullptr; // avformat_open_input freed it
        // The return code need not show the cause, so interrupt_ is asked before the format is
        // blamed.
        error = d->interrupt_.fired() ? d->interruptedError() : KA_ERROR_FILEFORM;
        return nullptr;
    }
    // Pictures and any other non-audio stream are never probed or read.
    for (unsigned i = 0; i < d->fmt_->nb_streams; ++i) {
        AVStream* st = d->fmt_->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            st->discard = AVDISCARD_ALL;
    }
    // The interrupt is tested as well, so an open that was cut short isn't taken for a success.
    if (avformat_find_stream_info(d->fmt_, nullptr) < 0 || d->stopOpening()) {
        error = d->interrupt_.fired() ? d->interruptedError() : KA_ERROR_FILEFORM;
        return nullptr;
    }
    d->opening_ = false;
    error = KA_OK;
    return d;
}

AvDemuxer::~AvDemuxer()
{
    // The format context goes first, as it still refers to avio_. FFmpeg may have replaced the
    // buffer allocated in open(), so the one to free is whatever avio_ holds now;
    // avio_context_free() doesn't free it.
    if (fmt_)
        avformat_close_input(&fmt_);
    if (avio_) {
        av_freep(&avio_->buffer);
        avio_context_free(&avio_);
    }
}

const char* AvDemuxer::name() const { return fmt_ && fmt_->iformat ? fmt_->iformat->name : ""; }

} // namespace kavio::audio
