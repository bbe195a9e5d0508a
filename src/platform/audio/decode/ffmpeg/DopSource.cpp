// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/ffmpeg/DopSource.h"

#include "platform/audio/decode/ffmpeg/DsfHeader.h"
#include "platform/audio/base/KavioAudioTypes.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace kavio::audio {

namespace {

// Repacks raw DSD from an FFmpeg demuxer into DoP frames without decoding it. open() checks the
// stream and loads the first packet; fill() splits packets into per-channel byte queues, most
// significant bit first; read() takes two bytes per channel for each frame and pack() adds the
// marker. bytePos_ and nextFrame_ advance together, so the queue position and the frame number
// stay in step. seek() reloads the queues and leaves the last stretch to read(), through
// discardUntil_.
uint8_t reverseBits(uint8_t b)
{
    // Swaps nibbles, then bit pairs, then single bits: 0x01 becomes 0x10, 0x40 and at last 0x80.
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

} // namespace

std::unique_ptr<DopSource> DopSource::open(std::unique_ptr<ByteInput> input, int& error)
{
    std::unique_ptr<DopSource> s(new DopSource());
    // Must come before the input moves into the demuxer.
    const int64_t exactSamples = DsfHeader::samplesPerChannel(*input);
    s->demuxer_ = AvDemuxer::open(std::move(input), false, error);
    if (!s->demuxer_)
        return nullptr;
    AVFormatContext* fmt = s->demuxer_->context();
    s->streamIndex_ = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s->streamIndex_ < 0) {
        error = KA_ERROR_NOTAUDIO;
        return nullptr;
    }
    AVStream* st = fmt->streams[s->streamIndex_];
    const AVCodecID id = st->codecpar->codec_id;
    if (id != AV_CODEC_ID_DSD_LSBF && id != AV_CODEC_ID_DSD_MSBF && id != AV_CODEC_ID_DSD_LSBF_PLANAR &&
        id != AV_CODEC_ID_DSD_MSBF_PLANAR) {
        error = KA_ERROR_FILEFORM;
        return nullptr;
    }
    const int chans = st->codecpar->ch_layout.nb_channels;
    if (chans < 1 || chans > 8 || st->codecpar->sample_rate <= 0) {
        error = KA_ERROR_FILEFORM;
        return nullptr;
    }
    s->lsbFirst_ = id == AV_CODEC_ID_DSD_LSBF || id == AV_CODEC_ID_DSD_LSBF_PLANAR;
    s->planar_ = id == AV_CODEC_ID_DSD_LSBF_PLANAR || id == AV_CODEC_ID_DSD_MSBF_PLANAR;
    // sample_rate counts DSD bytes per channel per second: DSD rate / 8.
    s->format_.rate = static_cast<uint32_t>(st->codecpar->sample_rate / 2);
    s->format_.channels = static_cast<uint32_t>(chans);
    s->format_.bits = 1;
    s->format_.ctype = KA_CTYPE_STREAM_DSD;
    s->format_.dop = true;
    s->format_.dsd = true;
    // For stereo DSD64 sample_rate is 352800, which gives 5644.8 kbit/s here and a frame rate of
    // 176400.
    s->format_.bitrate = static_cast<float>(st->codecpar->sample_rate) * 8.0f * chans / 1000.0f;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        s->format_.frames = av_rescale_q(st->duration, st->time_base, AVRational{1, st->codecpar->sample_rate}) / 2;
    else if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        s->format_.frames = av_rescale(fmt->duration, s->format_.rate, AV_TIME_BASE);
    // The header's own count overrides the duration. Sixteen samples make a frame, so 2822400 give
    // 176400, and an incomplete last frame is dropped.
    if (exactSamples > 0)
        s->format_.frames = exactSamples / 16;
    s->bytes_.resize(static_cast<size_t>(chans));
    s->packet_ = av_packet_alloc();
    if (!s->packet_) {
        error = KA_ERROR_MEM;
        return nullptr;
    }
    if (!s->fill()) {
        error = KA_ERROR_FILEFORM;
        return nullptr;
    }
    error = KA_OK;
    return s;
}

DopSource::~DopSource() { av_packet_free(&packet_); }

// Includes what FFmpeg has read ahead into its buffer, so it can be ahead of the frames handed
// out.
uint64_t DopSource::bytesConsumed() const
{
    const int64_t p = demuxer_->input().position();
    return p > 0 ? static_cast<uint64_t>(p) : 0;
}

bool DopSource::fill()
{
    AVFormatContext* fmt = demuxer_->context();
    const int chans = static_cast<int>(format_.channels);
    for (;;) {
        if (av_read_frame(fmt, packet_) < 0) {
            ended_ = true;
            return false;
        }
        if (packet_->stream_index != streamIndex_ || packet_->size < chans) {
            av_packet_unref(packet_);
            continue;
        }
        break;
    }
    // Drop what was handed out already.
    for (auto& b : bytes_)
        b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(bytePos_, b.size())));
    // The queues now start at the first unread byte. An odd byte left over stays there and pairs
    // up with the first byte of the new packet.
    bytePos_ = 0;
    lastPts_ = packet_->pts;
    const int per = packet_->size / chans;
    for (int c = 0; c < chans; ++c) {
        auto& b = bytes_[static_cast<size_t>(c)];
        const size_t old = b.size();
        b.resize(old + static_cast<size_t>(per));
        for (int i = 0; i < per; ++i) {
            // In a stereo packet of 8192 bytes, per is 4096: channel 1 starts at data[4096] when
            // planar, at data[1] when interleaved.
            const uint8_t v = planar_ ? packet_->data[c * per + i] : packet_->data[i * chans + c];
            b[old + static_cast<size_t>(i)] = lsbFirst_ ? reverseBits(v) : v;
        }
    }
    av_packet_unref(packet_);
    return true;
}

void DopSource::pack(const std::vector<const uint8_t*>& dsd, int64_t frames, int channels, int64_t firstFrame,
                     float* out)
{
    for (int64_t f = 0; f < frames; ++f) {
        // The marker follows the absolute frame number, so it keeps alternating from one call to
        // the next.
        const uint32_t marker = ((firstFrame + f) & 1) ? 0xFA : 0x05;
        for (int c = 0; c < channels; ++c) {
            const uint8_t* p = dsd[static_cast<size_t>(c)] + f * 2;
            // Bytes 0x69 0x69 give 0x056969 (354665) in an even frame and 0xFA6969 in an odd one,
            // which sign extension turns into -366231.
            const uint32_t word = marker << 16 | static_cast<uint32_t>(p[0]) << 8 | p[1];
            // Sign-extend the 24-bit word; floats hold it exactly.
            const int32_t value = static_cast<int32_t>(word << 8) >> 8;
            out[f * channels + c] = static_cast<float>(value) / 8388608.0f;
        }
    }
}

// Loops until the request is met or the data ends, so a short count means the end. A demuxer error
// looks the same, as fill() returns false for both.
int64_t DopSource::read(float* out, int64_t frames)
{
    const int chans = static_cast<int>(format_.channels);
    int64_t done = 0;
    std::vector<const uint8_t*> ptrs(static_cast<size_t>(chans));
    while (done < frames) {
        if (format_.frames >= 0 && nextFrame_ >= format_.frames)
            break; // the padding of the last block is not music
        // fill() gives every queue the same number of bytes, so the first speaks for all.
        int64_t avail = static_cast<int64_t>(bytes_[0].size() - bytePos_) / 2;
        if (avail <= 0) {
            if (ended_ || !fill())
                break;
            continue;
        }
        if (discardUntil_ >= 0) {
            // After a seek to frame 1000 that landed on 900, 100 frames (200 bytes per channel)
            // are skipped, over several packets if need be. Landing past the target drops nothing.
            const int64_t drop = std::clamp<int64_t>(discardUntil_ - nextFrame_, 0, avail);
            bytePos_ += static_cast<size_t>(drop) * 2;
            nextFrame_ += drop;
            if (nextFrame_ >= discardUntil_)
                discardUntil_ = -1;
            continue;
        }
        int64_t n = std::min(avail, frames - done);
        if (format_.frames >= 0)
            n = std::min(n, format_.frames - nextFrame_);
        // Taken afresh on each pass, since fill() can move the queues' storage.
        for (int c = 0; c < chans; ++c)
            ptrs[static_cast<size_t>(c)] = bytes_[static_cast<size_t>(c)].data() + bytePos_;
        pack(ptrs, n, chans, nextFrame_, out + done * chans);
        bytePos_ += static_cast<size_t>(n) * 2;
        nextFrame_ += n;
        done += n;
    }
    return done;
}

// Goes to a packet at or before the target, or back to the start if that fails; read() then drops
// the frames in between.
bool DopSource::seek(int64_t frame)
{
    AVFormatContext* fmt = demuxer_->context();
    AVStream* st = fmt->streams[streamIndex_];
    // Timestamps count DSD bytes per channel; two make a DoP frame.
    const int64_t ts = av_rescale_q(frame * 2, AVRational{1, st->codecpar->sample_rate}, st->time_base);
    if (av_seek_frame(fmt, streamIndex_, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(fmt, streamIndex_, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    for (auto& b : bytes_)
        b.clear();
    bytePos_ = 0;
    // Left set, it would make read() stop as soon as the queues ran dry.
    ended_ = false;
    // The first packet after the seek says where it starts.
    if (!fill())
        return frame == 0;
    nextFrame_ = 0;
    // Byte 8192 of a channel is frame 4096. The marker parity follows from this number too.
    if (lastPts_ != AV_NOPTS_VALUE)
        nextFrame_ = av_rescale_q(lastPts_, st->time_base, AVRational{1, st->codecpar->sample_rate}) / 2;
    discardUntil_ = frame;
    return true;
}

} // namespace kavio::audio
