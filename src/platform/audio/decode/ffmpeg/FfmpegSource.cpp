// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/ffmpeg/FfmpegSource.h"

#include "platform/audio/decode/ffmpeg/DsfHeader.h"
#include "platform/audio/base/KavioAudioTypes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kavio::audio {

namespace {

// Pulls packets of one audio stream through FFmpeg's demuxer, decoder and resampler into pending_,
// from which read and readInts hand out interleaved frames. Opening decodes the first block, so a
// source given to the caller already has audio waiting. A seek flushes the decoder, rebuilds the
// resampler and empties pending_; the next decoded frame's timestamp then tells where the stream
// landed, and take drops frames up to the one asked for. This rests on nextFrame_ staying the
// index of the frame at pendingPos_: code that moves one has to move the other.
constexpr int kMaxBadPackets = 200;

// The codec decides before the container does, so MP3 data inside a WAV file is reported as MP3.
// Codecs the switch doesn't settle are told apart by the demuxer's name.
uint32_t channelTypeFor(AVCodecID codec, const char* demuxer)
{
    const std::string d = demuxer ? demuxer : "";
    switch (codec) {
    case AV_CODEC_ID_MP3:
        return KA_CTYPE_STREAM_MP3;
    case AV_CODEC_ID_MP2:
        return KA_CTYPE_STREAM_MP2;
    case AV_CODEC_ID_MP1:
        return KA_CTYPE_STREAM_MP1;
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_ALAC:
        return KA_CTYPE_STREAM_AAC;
    case AV_CODEC_ID_DSD_LSBF:
    case AV_CODEC_ID_DSD_MSBF:
    case AV_CODEC_ID_DSD_LSBF_PLANAR:
    case AV_CODEC_ID_DSD_MSBF_PLANAR:
        return KA_CTYPE_STREAM_DSD_PCM;
    default:
        break;
    }
    // A prefix test, placed before the FLAC one on purpose: FLAC inside Ogg is reported as Ogg,
    // and FLAC in other containers as FLAC.
    if (d.rfind("ogg", 0) == 0)
        return KA_CTYPE_STREAM_OGG;
    if (codec == AV_CODEC_ID_FLAC)
        return KA_CTYPE_STREAM_FLAC;
    if (d == "wav" || d == "w64") {
        if (codec == AV_CODEC_ID_PCM_F32LE || codec == AV_CODEC_ID_PCM_F64LE)
            return KA_CTYPE_STREAM_WAV_FLOAT;
        // FFmpeg names its PCM codecs with a "pcm_" prefix. Other codecs in a WAV, such as
        // "adpcm_ms", don't match and get the plain WAV type.
        const AVCodecDescriptor* desc = avcodec_descriptor_get(codec);
        if (desc && std::strncmp(desc->name, "pcm_", 4) == 0)
            return KA_CTYPE_STREAM_WAV_PCM;
        return KA_CTYPE_STREAM_WAV;
    }
    if (d == "aiff")
        return KA_CTYPE_STREAM_AIFF;
    return KA_CTYPE_STREAM;
}

// What the decoder's own samples are: integers (handed out exactly by
// readInts, and as floats up to 24 bits) and floats.
NativeSamples nativeSamplesOf(AVSampleFormat format, uint32_t bits, bool dsd)
{
    // FFmpeg's DSD decoders give float samples, so without this test DSD would be reported as
    // natively float.
    if (dsd)
        return NativeSamples::Unknown;
    // The packed form is compared, so planar and interleaved variants of a sample type are treated
    // alike.
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S32:
        // An integer decoder that reports no bit depth counts as Unknown, and its samples are then
        // handed out as floats.
        return bits > 0 && bits <= 32 ? NativeSamples::Integer : NativeSamples::Unknown;
    case AV_SAMPLE_FMT_FLT:
        return NativeSamples::Float;
    default:
        return NativeSamples::Unknown;
    }
}

bool isDsdCodec(AVCodecID id)
{
    return id == AV_CODEC_ID_DSD_LSBF || id == AV_CODEC_ID_DSD_MSBF || id == AV_CODEC_ID_DSD_LSBF_PLANAR ||
           id == AV_CODEC_ID_DSD_MSBF_PLANAR;
}

} // namespace

std::unique_ptr<FfmpegSource> FfmpegSource::open(std::unique_ptr<ByteInput> input, const Options& options, int& error)
{
    std::unique_ptr<FfmpegSource> s(new FfmpegSource());
    error = s->openInternal(std::move(input), options);
    if (error != KA_OK)
        return nullptr;
    return s;
}

int FfmpegSource::openInternal(std::unique_ptr<ByteInput> input, const Options& options)
{
    int error = KA_OK;
    // Has to be read before the input is moved into the demuxer. The -1 of a network stream fails
    // the dsfSamples > 0 test further down, so no limit is set.
    const int64_t dsfSamples = options.network ? -1 : DsfHeader::samplesPerChannel(*input);
    demuxer_ = AvDemuxer::open(std::move(input), options.network, error);
    if (!demuxer_)
        return error;
    fmt_ = demuxer_->context();
    const AVCodec* decoder = nullptr;
    streamIndex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (streamIndex_ < 0)
        return streamIndex_ == AVERROR_DECODER_NOT_FOUND ? KA_ERROR_FILEFORM : KA_ERROR_NOTAUDIO;
    AVStream* st = fmt_->streams[streamIndex_];
    // The demuxer may drop packets of the other streams early. decodeMore still compares each
    // packet's stream index and doesn't rely on this.
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex_)
            fmt_->streams[i]->discard = AVDISCARD_ALL;
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, st->codecpar) < 0)
        return KA_ERROR_MEM;
    // The decoder needs the packets' time base to correct the timestamps of frames whose start it
    // trims, and the position after a seek is read from those timestamps.
    codec_->pkt_timebase = st->time_base;
    if (avcodec_open2(codec_, decoder, nullptr) < 0)
        return KA_ERROR_FILEFORM;
    // Later steps divide by the channel count and scale by the rate, so neither may be zero. More
    // than 8 channels are refused as well.
    if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0 || codec_->ch_layout.nb_channels > 8)
        return KA_ERROR_FILEFORM;
    dsd_ = isDsdCodec(codec_->codec_id);
    inRate_ = static_cast<uint32_t>(codec_->sample_rate);
    format_.dsd = dsd_;
    // A dsdRate of 0 means 88200. For PCM the output rate equals the input rate, so the resampler
    // then only changes the sample type.
    format_.rate = dsd_ ? (options.dsdRate ? options.dsdRate : 88200) : inRate_;
    format_.channels = static_cast<uint32_t>(codec_->ch_layout.nb_channels);
    // The raw depth is preferred because a decoder may put 24-bit audio into 32-bit samples. If
    // neither field is filled the result is 0, which nativeSamplesOf turns into Unknown.
    format_.bits = dsd_
                       ? 1
                       : static_cast<uint32_t>(st->codecpar->bits_per_raw_sample ? st->codecpar->bits_per_raw_sample
                                                                                 : st->codecpar->bits_per_coded_sample);
    format_.ctype = channelTypeFor(codec_->codec_id, fmt_->iformat->name);
    format_.native = nativeSamplesOf(codec_->sample_fmt, format_.bits, dsd_);
    ints_ = format_.native == NativeSamples::Integer;
    int64_t br = fmt_->bit_rate > 0 ? fmt_->bit_rate : st->codecpar->bit_rate;
    format_.bitrate = br > 0 ? static_cast<float>(br) / 1000.0f : 0.0f;
    format_.seekable = demuxer_->input().seekable() && !options.network;
    // The stream's own duration, counted in its time base, goes before the container's, which is
    // counted in units of AV_TIME_BASE.
    double seconds = -1;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        seconds = static_cast<double>(st->duration) * av_q2d(st->time_base);
    else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
        seconds = static_cast<double>(fmt_->duration) / AV_TIME_BASE;
    // Frames are counted at the output rate: 10 s of DSD converted to 88200 Hz are 882000 frames.
    if (seconds > 0 && !options.network)
        format_.frames = static_cast<int64_t>(std::llround(seconds * format_.rate));
    // FFmpeg gives a DSF stream's sample rate in bytes per second, so inRate_ * 8 is the 1-bit
    // rate. With inRate_ 352800 that is 2822400, and 28224000 samples at an output of 88200 Hz
    // become 882000 frames.
    if (dsd_ && dsfSamples > 0) {
        // DSF pads its last block: the header's count is the real end.
        format_.frames = av_rescale(dsfSamples, format_.rate, static_cast<int64_t>(inRate_) * 8);
        // take never hands out frames past this count. It stays -1, no limit, for other streams.
        limitFrames_ = format_.frames;
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_)
        return KA_ERROR_MEM;
    // Comes after ints_, dsd_ and format_.rate are set, because the resampler is configured from
    // them.
    if (!resetResampler())
        return KA_ERROR_FILEFORM;
    // Decode the first block now: a file that yields no audio fails here.
    if (!decodeMore() || pending_.empty())
        return KA_ERROR_FILEFORM;
    return KA_OK;
}

// Each of these calls accepts a null pointer, so a source whose opening failed halfway is
// destroyed the same way. fmt_ is not freed here: it belongs to demuxer_.
FfmpegSource::~FfmpegSource()
{
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
}

// This is the input's read position, which can be ahead of the frames decoded so far. A negative
// position is reported as 0.
uint64_t FfmpegSource::bytesConsumed() const
{
    int64_t p = demuxer_->input().position();
    return p > 0 ? static_cast<uint64_t>(p) : 0;
}

// Builds the resampler anew, also for a seek: freeing the old one drops the samples it still holds
// from before the jump. The layout is the same on both sides, so channels are never mixed.
bool FfmpegSource::resetResampler()
{
    swr_free(&swr_);
    // A layout of unspecified order has a channel count but no speaker positions, so the default
    // layout for that count is used.
    AVChannelLayout layout;
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, codec_->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&layout, &codec_->ch_layout) < 0)
        return false;
    // Integers come out as 32-bit integers (a shift, exact), everything else as floats.
    int r = swr_alloc_set_opts2(&swr_, &layout, ints_ ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_FLT,
                                static_cast<int>(format_.rate), &layout, codec_->sample_fmt, codec_->sample_rate, 0,
                                nullptr);
    av_channel_layout_uninit(&layout);
    if (r < 0 || !swr_)
        return false;
    // Options are read by swr_init, so this must be set before it.
    if (dsd_)
        av_opt_set_int(swr_, "filter_size", 32, 0);
    return swr_init(swr_) >= 0;
}

// Appends to pending_: the vector grows to the most the resampler could give and is then cut to
// what it gave. A null frame drains the resampler. Having nothing to give is success, and a failed
// conversion restores the old size, so no unwritten samples stay behind.
bool FfmpegSource::convert(const AVFrame* frame)
{
    const int chans = static_cast<int>(format_.channels);
    int outMax = swr_get_out_samples(swr_, frame ? frame->nb_samples : 0);
    if (outMax <= 0)
        return true;
    size_t old = pending_.size();
    pending_.resize(old + static_cast<size_t>(outMax) * chans);
    uint8_t* outPtr = reinterpret_cast<uint8_t*>(pending_.data() + old);
    int got = swr_convert(swr_, &outPtr, outMax, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                          frame ? frame->nb_samples : 0);
    if (got < 0) {
        pending_.resize(old);
        return false;
    }
    pending_.resize(old + static_cast<size_t>(got) * chans);
    return true;
}

// Asks the decoder for a frame first and reads a packet only when it wants more input. The loop
// waits for pending_ to grow, not for a frame, since the resampler may take in a whole frame and
// give nothing back yet.
bool FfmpegSource::decodeMore()
{
    const size_t before = pending_.size();
    while (pending_.size() == before && !ended_) {
        int r = avcodec_receive_frame(codec_, frame_);
        if (r == 0) {
            // The first frame after a seek tells where the stream landed. With a time base of
            // 1/1000, a timestamp 2000 past the start is frame 88200 at 44100 Hz. Frames already
            // pending come before this one, so they are subtracted. Without a timestamp nextFrame_
            // keeps the 0 that seek gave it.
            if (needIndexFromPts_) {
                needIndexFromPts_ = false;
                int64_t pts = frame_->best_effort_timestamp;
                if (pts != AV_NOPTS_VALUE) {
                    AVStream* st = fmt_->streams[streamIndex_];
                    int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
                    double sec = static_cast<double>(pts - start) * av_q2d(st->time_base);
                    nextFrame_ = std::max<int64_t>(0, std::llround(sec * format_.rate)) -
                                 static_cast<int64_t>((pending_.size() - pendingPos_) / format_.channels);
                }
            }
            bool ok = convert(frame_);
            av_frame_unref(frame_);
            if (!ok)
                return false;
            continue;
        }
        // Draining the resampler may still add frames, which is why the result depends on the size
        // of pending_ and not on ended_.
        if (r == AVERROR_EOF) {
            convert(nullptr); // what the resampler still holds
            ended_ = true;
            break;
        }
        if (r != AVERROR(EAGAIN))
            return false;
        // A draining decoder takes no more packets; it is asked again until it reports the end.
        if (draining_)
            continue;
        r = av_read_frame(fmt_, packet_);
        // A read error is handled like the end of the file: the null packet makes the decoder give
        // out the frames it holds back.
        if (r < 0) {
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index != streamIndex_) {
            av_packet_unref(packet_);
            continue;
        }
        r = avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        // The count is of bad packets in a row, since one accepted packet resets it. The 201st in
        // a row ends the stream.
        if (r < 0 && r != AVERROR(EAGAIN)) {
            // A damaged packet is skipped; a stream of nothing else ends.
            if (++badPackets_ > kMaxBadPackets) {
                ended_ = true;
                break;
            }
        } else {
            badPackets_ = 0;
        }
    }
    return pending_.size() > before;
}

// Without ints_, pending_ already holds the bits of floats and a copy is enough; integers are
// scaled to the range -1 to 1.
int64_t FfmpegSource::read(float* out, int64_t frames)
{
    if (!ints_)
        return take(out, frames, [](const uint32_t* from, size_t samples, float* to) {
            std::memcpy(to, from, samples * sizeof(float));
        });
    return take(out, frames, [](const uint32_t* from, size_t samples, float* to) {
        // Samples fill the 32 bits from the top: a 16-bit 16384 arrives as 1073741824 and becomes
        // 0.5.
        constexpr float scale = 1.0f / 2147483648.0f;
        for (size_t i = 0; i < samples; ++i)
            to[i] = static_cast<float>(static_cast<int32_t>(from[i])) * scale;
    });
}

int64_t FfmpegSource::readInts(int32_t* out, int64_t frames)
{
    if (!ints_)
        return -1;
    return take(out, frames, [](const uint32_t* from, size_t samples, int32_t* to) {
        std::memcpy(to, from, samples * sizeof(int32_t));
    });
}

template <typename T, typename Put>
int64_t FfmpegSource::take(T* out, int64_t frames, Put put)
{
    const int chans = static_cast<int>(format_.channels);
    int64_t done = 0;
    // Counts what is left before the limit, without the frames a seek still has to drop. With a
    // limit of 1000, nextFrame_ 0 and discardUntil_ 900, at most 100 frames are given. Once the
    // landing position is known as 800, the sum is 1000 - 800 - 100, again 100.
    if (limitFrames_ >= 0)
        frames = std::clamp<int64_t>(limitFrames_ - nextFrame_ - std::max<int64_t>(0, discardUntil_ - nextFrame_), 0,
                                     frames);
    while (done < frames) {
        // Emptying the vector when it is used up also lets finished() turn true once ended_ is
        // set.
        if (pendingPos_ >= pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
            if (ended_ || !decodeMore())
                break;
        }
        int64_t avail = static_cast<int64_t>(pending_.size() - pendingPos_) / chans;
        // Dropping may take several blocks. With discardUntil_ 1000, nextFrame_ 800 and 150 frames
        // at hand, all 150 go and the next block loses 50 more.
        if (discardUntil_ >= 0) {
            int64_t drop = std::clamp<int64_t>(discardUntil_ - nextFrame_, 0, avail);
            pendingPos_ += static_cast<size_t>(drop) * chans;
            nextFrame_ += drop;
            if (nextFrame_ >= discardUntil_) {
                // If the stream landed past the target nothing is dropped, and the count still
                // goes on from the frame that was asked for.
                nextFrame_ = discardUntil_;
                discardUntil_ = -1;
            }
            continue;
        }
        int64_t n = std::min(avail, frames - done);
        put(pending_.data() + pendingPos_, static_cast<size_t>(n * chans), out + done * chans);
        pendingPos_ += static_cast<size_t>(n) * chans;
        nextFrame_ += n;
        done += n;
    }
    return done;
}

// The frame isn't reached here: the demuxer goes to a point at or before it, or to the start of
// the stream if that fails, and take drops the rest on the next read.
bool FfmpegSource::seek(int64_t frame)
{
    if (!format_.seekable || frame < 0)
        return false;
    AVStream* st = fmt_->streams[streamIndex_];
    int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    int64_t ts = start + av_rescale_q(frame, AVRational{1, static_cast<int>(format_.rate)}, st->time_base);
    if (av_seek_frame(fmt_, streamIndex_, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(fmt_, streamIndex_, start, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Needed after the end too: a drained decoder accepts no packets until it is flushed.
    avcodec_flush_buffers(codec_);
    if (!resetResampler())
        return false;
    pending_.clear();
    pendingPos_ = 0;
    ended_ = false;
    draining_ = false;
    badPackets_ = 0;
    // Only a placeholder until decodeMore reads the first frame's timestamp.
    nextFrame_ = 0;
    needIndexFromPts_ = true;
    discardUntil_ = frame;
    return true;
}

} // namespace kavio::audio
