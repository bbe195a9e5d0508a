// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/Decoders.h"
#include "platform/audio/decode/SampleSource.h"

#include <memory>
#include <vector>

#include <vorbis/vorbisfile.h>

namespace kavio::audio {

// Ogg Vorbis files and streams decoded with libvorbisfile, without FFmpeg:
// the samples as the codec makes them (floats), the length of the whole
// chain, seeking to the exact frame. A chain whose links change the rate or
// the channel count ends where they change. A stream (not seekable) tells
// `onStreamTitle` the title of each link it reaches. Called from one thread
// at a time.
class VorbisSource final : public SampleSource {
public:
    // Whether the input's first Ogg page starts a Vorbis stream. Leaves it where it was.
    static bool probe(ByteInput& input);
    // Opens and decodes the first block. Null with `error` (KA_ERROR_*) on
    // failure; `input` is then still the caller's, rewound.
    static std::unique_ptr<VorbisSource> open(std::unique_ptr<ByteInput>& input, const DecodeOptions& options,
                                              int& error);
    ~VorbisSource() override;
    VorbisSource(const VorbisSource&) = delete;
    VorbisSource& operator=(const VorbisSource&) = delete;

    const SourceFormat& format() const override { return format_; }
    int64_t read(float* out, int64_t frames) override;
    bool seek(int64_t frame) override;
    bool finished() const override { return ended_ && pendingPos_ >= pending_.size(); }
    uint64_t bytesConsumed() const override;
    int64_t inputSize() const override { return input_->size(); }

private:
    VorbisSource() = default;
    static size_t readCallback(void* buffer, size_t size, size_t count, void* self);
    static int seekCallback(void* self, ogg_int64_t offset, int whence);
    static long tellCallback(void* self);
    int openInternal();
    int64_t decode(float* out, int64_t frames); // straight from the codec
    void enterLink(int link);

    std::unique_ptr<ByteInput> input_;
    DecodeOptions options_;
    OggVorbis_File file_{};
    bool opened_ = false;
    int link_ = -1;
    int holes_ = 0;
    SourceFormat format_;
    std::vector<float> pending_; // the block decoded at open, not yet handed out
    size_t pendingPos_ = 0; // in floats
    bool ended_ = false;
};

} // namespace kavio::audio
