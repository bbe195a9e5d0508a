// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ffmpeg/AvDemuxer.h"
#include "platform/audio/decode/SampleSource.h"

#include <memory>
#include <vector>

struct AVPacket;

namespace kavio::audio {

// DSD over PCM 1.0 from a DSF or DFF file: each frame carries 16 DSD bits
// per channel (oldest bit first, in the high bits) under the alternating
// markers 0x05 / 0xFA, at DSD rate / 16. Frames come out as 24-bit words
// held exactly in floats (word / 2^23), for a bit-exact output.
class DopSource final : public SampleSource {
public:
    static std::unique_ptr<DopSource> open(std::unique_ptr<ByteInput> input, int& error);
    ~DopSource() override;

    const SourceFormat& format() const override { return format_; }
    int64_t read(float* out, int64_t frames) override;
    bool seek(int64_t frame) override;
    uint64_t bytesConsumed() const override;
    int64_t inputSize() const override { return demuxer_->input().size(); }

    // Packs `frames` DoP frames from per-channel MSB-first DSD bytes
    // (channel c's bytes at dsd[c], two per frame). `marker` is the frame
    // index parity the first frame uses. Pure; used by tests too.
    static void pack(const std::vector<const uint8_t*>& dsd, int64_t frames, int channels, int64_t firstFrame,
                     float* out);

private:
    DopSource() = default;
    bool fill(); // appends one packet's bytes to the per-channel queues

    std::unique_ptr<AvDemuxer> demuxer_;
    AVPacket* packet_ = nullptr;
    int streamIndex_ = -1;
    bool lsbFirst_ = false;
    bool planar_ = false;
    SourceFormat format_;
    std::vector<std::vector<uint8_t>> bytes_; // per channel, MSB first
    size_t bytePos_ = 0; // per channel, into bytes_
    int64_t nextFrame_ = 0;
    int64_t discardUntil_ = -1;
    bool ended_ = false;
    int64_t lastPts_ = 0;
};

} // namespace kavio::audio
