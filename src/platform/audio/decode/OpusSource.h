// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/Decoders.h"
#include "platform/audio/decode/SampleSource.h"

#include <memory>
#include <vector>

struct OggOpusFile;

namespace kavio::audio {

// Ogg Opus files and streams decoded with libopusfile, without FFmpeg: 48 kHz
// floats as the codec makes them (the header's output gain applied, as the
// format requires; no other gain), the pre-skip and the end trimmed, the
// length of the whole chain, seeking to the exact frame. A chain whose links
// change the channel count ends there. A stream (not seekable) tells
// `onStreamTitle` the title of each link it reaches. Called from one thread
// at a time.
class OpusSource final : public SampleSource {
public:
    // Whether the input's first Ogg page starts an Opus stream. Leaves it where it was.
    static bool probe(ByteInput& input);
    // Opens and decodes the first block. Null with `error` (KA_ERROR_*) on
    // failure; `input` is then still the caller's, rewound.
    static std::unique_ptr<OpusSource> open(std::unique_ptr<ByteInput>& input, const DecodeOptions& options,
                                            int& error);
    ~OpusSource() override;
    OpusSource(const OpusSource&) = delete;
    OpusSource& operator=(const OpusSource&) = delete;

    const SourceFormat& format() const override { return format_; }
    int64_t read(float* out, int64_t frames) override;
    bool seek(int64_t frame) override;
    bool finished() const override { return ended_ && pendingPos_ >= pending_.size(); }
    uint64_t bytesConsumed() const override;
    int64_t inputSize() const override { return input_->size(); }

private:
    OpusSource() = default;
    static int readCallback(void* self, unsigned char* buffer, int bytes);
    static int seekCallback(void* self, int64_t offset, int whence);
    static int64_t tellCallback(void* self);
    int openInternal();
    int64_t decode(float* out, int64_t frames); // straight from the codec
    void enterLink(int link);

    std::unique_ptr<ByteInput> input_;
    DecodeOptions options_;
    OggOpusFile* file_ = nullptr;
    int link_ = -1;
    int holes_ = 0;
    SourceFormat format_;
    std::vector<float> pending_; // the block decoded at open, not yet handed out
    size_t pendingPos_ = 0; // in floats
    bool ended_ = false;
};

} // namespace kavio::audio
