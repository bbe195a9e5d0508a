// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/Decoders.h"
#include "platform/audio/decode/OggSource.h"

#include <memory>

#include <vorbis/vorbisfile.h>

namespace kavio::audio {

// Ogg Vorbis files and streams decoded with libvorbisfile, without FFmpeg:
// the samples as the codec makes them (floats), the length of the whole
// chain, seeking to the exact frame. A chain whose links change the rate or
// the channel count ends where they change. A stream (not seekable) tells
// `onStreamTitle` the title of each link it reaches. Called from one thread
// at a time.
class VorbisSource final : public OggSource {
public:
    // Whether the input's first Ogg page starts a Vorbis stream. Leaves it where it was.
    static bool probe(ByteInput& input);
    // Opens and decodes the first block. Null with `error` (KA_ERROR_*) on
    // failure; `input` is then still the caller's, rewound.
    static std::unique_ptr<VorbisSource> open(std::unique_ptr<ByteInput>& input, const DecodeOptions& options,
                                              int& error);
    ~VorbisSource() override { closeCodec(); }

private:
    VorbisSource() = default;
    static size_t readCallback(void* buffer, size_t size, size_t count, void* self);
    static int seekCallback(void* self, ogg_int64_t offset, int whence);
    static long tellCallback(void* self);

    int openCodec(bool seekable, uint32_t& rate, uint32_t& channels) override;
    void closeCodec() override;
    bool codecSeekable() override { return ov_seekable(&file_) != 0; }
    int linkCount() override { return static_cast<int>(ov_streams(&file_)); }
    bool sameShape(int link) override;
    int64_t linkFrames(int link) override { return ov_pcm_total(&file_, link); }
    float announcedKbps() override;
    long decodeBlock(float* out, int64_t frames, int& link) override;
    std::string linkTitle(int link) override;
    int64_t pcmTell() override { return ov_pcm_tell(&file_); }
    bool pcmSeek(int64_t frame) override { return ov_pcm_seek(&file_, frame) == 0; }

    OggVorbis_File file_{};
    bool opened_ = false;
};

} // namespace kavio::audio
