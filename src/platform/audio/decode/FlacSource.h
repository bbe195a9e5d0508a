// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/SampleSource.h"

#include <memory>
#include <vector>

#include <FLAC/stream_decoder.h>

namespace kavio::audio {

// Native FLAC files (starting with "fLaC") of up to 32 bits decoded with
// libFLAC, without FFmpeg: samples as FFmpeg gives them (an integer over
// 2^(bits-1)), or the integers themselves (readInts), the length from
// STREAMINFO, seeking to the exact frame. Files only; anything else goes
// to the next decoder. Called from one thread at a time.
class FlacSource final : public SampleSource {
public:
    // Whether `input` starts with the FLAC marker. Leaves it where it was.
    static bool probe(ByteInput& input);
    // Opens and decodes the first block. Null with `error` (KA_ERROR_*) on
    // failure; `input` is then still the caller's, rewound.
    static std::unique_ptr<FlacSource> open(std::unique_ptr<ByteInput>& input, int& error);
    ~FlacSource() override;
    FlacSource(const FlacSource&) = delete;
    FlacSource& operator=(const FlacSource&) = delete;

    const SourceFormat& format() const override { return format_; }
    int64_t read(float* out, int64_t frames) override;
    bool readsInts() const override { return true; }
    int64_t readInts(int32_t* out, int64_t frames) override;
    bool seek(int64_t frame) override;
    bool finished() const override { return ended_ && pendingPos_ >= pendingEnd_; }
    uint64_t bytesConsumed() const override;
    int64_t inputSize() const override { return input_->size(); }

    // Called by libFLAC (public for its C callbacks).
    ByteInput& input() { return *input_; }
    void takeBlock(const int32_t* const* channels, uint32_t frames, uint32_t bits);
    void takeInfo(uint32_t rate, uint32_t channels, uint32_t bits, uint64_t totalFrames);

private:
    FlacSource() = default;
    int openInternal();
    bool decodeMore(); // false at the end
    // Hands out up to `frames` decoded frames through `put(from, samples, to)`.
    template <typename T, typename Put>
    int64_t take(T* out, int64_t frames, Put put);

    std::unique_ptr<ByteInput> input_;
    FLAC__StreamDecoder* decoder_ = nullptr;
    SourceFormat format_;
    bool gotInfo_ = false;
    // Decoded frames, the integers in the upper bits of 32; those not yet
    // handed out lie in [pendingPos_, pendingEnd_).
    std::vector<int32_t> pending_;
    size_t pendingPos_ = 0; // in samples
    size_t pendingEnd_ = 0;
    bool ended_ = false;
    bool shapeChanged_ = false;
};

} // namespace kavio::audio
