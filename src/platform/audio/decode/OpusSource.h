// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/Decoders.h"
#include "platform/audio/decode/OggSource.h"

#include <memory>

struct OggOpusFile;

namespace kavio::audio {

// Ogg Opus files and streams decoded with libopusfile, without FFmpeg: 48 kHz
// floats as the codec makes them (the header's output gain applied, as the
// format requires; no other gain), the pre-skip and the end trimmed, the
// length of the whole chain, seeking to the exact frame. A chain whose links
// change the channel count ends there. A stream (not seekable) tells
// `onStreamTitle` the title of each link it reaches. Called from one thread
// at a time.
class OpusSource final : public OggSource {
public:
    // Whether the input's first Ogg page starts an Opus stream. Leaves it where it was.
    static bool probe(ByteInput& input);
    // Opens and decodes the first block. Null with `error` (KA_ERROR_*) on
    // failure; `input` is then still the caller's, rewound.
    static std::unique_ptr<OpusSource> open(std::unique_ptr<ByteInput>& input, const DecodeOptions& options,
                                            int& error);
    ~OpusSource() override { closeCodec(); }

private:
    OpusSource() = default;
    static int readCallback(void* self, unsigned char* buffer, int bytes);
    static int seekCallback(void* self, int64_t offset, int whence);
    static int64_t tellCallback(void* self);

    int openCodec(bool seekable, uint32_t& rate, uint32_t& channels) override;
    void closeCodec() override;
    bool codecSeekable() override;
    int linkCount() override;
    bool sameShape(int link) override;
    int64_t linkFrames(int link) override;
    long decodeBlock(float* out, int64_t frames, int& link) override;
    std::string linkTitle(int link) override;
    int64_t pcmTell() override;
    bool pcmSeek(int64_t frame) override;
    // The decoder restarts where libopusfile lands and needs 80 ms to settle
    // (more than libopusfile's own pre-roll gives it near the current place).
    int64_t settleFrames() const override { return 3840; }

    OggOpusFile* file_ = nullptr;
};

} // namespace kavio::audio
