// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/SampleSource.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <vector>

typedef struct mpg123_handle_struct mpg123_handle;

namespace kavio::audio {

// MPEG-1/2/2.5 layer III files decoded with libmpg123, without FFmpeg:
// gapless (the encoder delay and padding a LAME/Xing header gives are cut)
// and seeking to the exact frame. A leading ID3v2 tag is skipped unread
// (tags are TagLib's business). Files only: streams, and anything that
// doesn't start with layer III frames, go to the next decoder. Called from
// one thread at a time.
class Mpg123Source final : public SampleSource {
public:
    // Whether `input` holds layer III frames (after an ID3v2 tag): three
    // well-formed frame headers in a row. Leaves the input where it was.
    static bool probe(ByteInput& input);
    // Opens and decodes the first block. Null with `error` (KA_ERROR_*) on
    // failure; `input` is then still the caller's, rewound.
    static std::unique_ptr<Mpg123Source> open(std::unique_ptr<ByteInput>& input, int& error);
    ~Mpg123Source() override;
    Mpg123Source(const Mpg123Source&) = delete;
    Mpg123Source& operator=(const Mpg123Source&) = delete;

    const SourceFormat& format() const override { return format_; }
    int64_t read(float* out, int64_t frames) override;
    bool seek(int64_t frame) override;
    bool finished() const override { return ended_ && firstPos_ >= first_.size(); }
    uint64_t bytesConsumed() const override;
    int64_t inputSize() const override { return input_->size(); }

private:
    Mpg123Source() = default;
    static ssize_t readCallback(void* self, void* buffer, size_t bytes);
    static off_t seekCallback(void* self, off_t offset, int whence);
    int openInternal();
    // Reads for mpg123 through the read-ahead buffer; where the next byte
    // it gets lies in the input.
    int64_t readAhead(uint8_t* out, int64_t bytes);
    int64_t readPosition() const;

    std::unique_ptr<ByteInput> input_;
    int64_t base_ = 0; // where the audio starts: after the leading tag
    mpg123_handle* handle_ = nullptr;
    static constexpr int64_t kAheadBytes = 32768;
    std::vector<uint8_t> ahead_; // read from the input, handed to mpg123 from aheadPos_
    size_t aheadPos_ = 0;
    int64_t decode(float* out, int64_t frames);

    SourceFormat format_;
    std::vector<float> first_; // the block decoded at open, not yet handed out
    size_t firstPos_ = 0; // in floats
    bool ended_ = false;
};

} // namespace kavio::audio
