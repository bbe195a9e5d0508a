// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ffmpeg/AvDemuxer.h"
#include "platform/audio/decode/SampleSource.h"

#include <memory>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace kavio::audio {

// Demuxes and decodes one audio stream with FFmpeg into interleaved float
// frames, or 32-bit integers for the codecs that give integers (readInts). Only audio demuxers of our whitelist are
// used; nothing opens further files or protocols. DSD streams are converted to PCM at `dsdRate`. Called from one thread
// at a time.
class FfmpegSource final : public SampleSource {
public:
    struct Options {
        uint32_t dsdRate = 88200; // PCM rate for DSD content
        bool network = false; // smaller probe, no seeking
    };
    // Opens and decodes the first block. Null with `error` (KA_ERROR_*) on failure.
    static std::unique_ptr<FfmpegSource> open(std::unique_ptr<ByteInput> input, const Options& options, int& error);
    ~FfmpegSource() override;

    const SourceFormat& format() const override { return format_; }
    int64_t read(float* out, int64_t frames) override;
    bool readsInts() const override { return ints_; }
    int64_t readInts(int32_t* out, int64_t frames) override;
    bool seek(int64_t frame) override;
    bool finished() const override { return ended_ && pending_.empty(); }
    uint64_t bytesConsumed() const override;
    int64_t inputSize() const override { return demuxer_ ? demuxer_->input().size() : -1; }

    // True when the stream's codec is one of FFmpeg's DSD decoders.
    bool isDsd() const { return dsd_; }
    // The name of the demuxer that took the file.

private:
    FfmpegSource() = default;
    int openInternal(std::unique_ptr<ByteInput> input, const Options& options);
    bool decodeMore(); // appends to pending_; false at the end
    bool convert(const AVFrame* frame);
    bool resetResampler();
    // Hands out up to `frames` frames through `put(from, samples, to)`.
    template <typename T, typename Put>
    int64_t take(T* out, int64_t frames, Put put);

    std::unique_ptr<AvDemuxer> demuxer_;
    AVFormatContext* fmt_ = nullptr; // the demuxer's
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* swr_ = nullptr;
    int streamIndex_ = -1;
    bool dsd_ = false;
    bool ints_ = false; // the codec gives integers: pending_ holds int32_t, else float
    uint32_t inRate_ = 0;
    SourceFormat format_;

    std::vector<uint32_t> pending_; // converted frames not yet handed out (4 bytes a sample, see ints_)
    size_t pendingPos_ = 0; // in floats
    int64_t nextFrame_ = 0; // index of pending_[pendingPos_]
    int64_t discardUntil_ = -1; // after a seek: drop frames before this index
    bool needIndexFromPts_ = false;
    bool draining_ = false;
    bool ended_ = false;
    int badPackets_ = 0;
    int64_t limitFrames_ = -1; // frames past this are padding
};

} // namespace kavio::audio
