// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/Decoders.h"
#include "platform/audio/decode/SampleSource.h"

#include <memory>
#include <string>
#include <vector>

namespace kavio::audio {

// What an Ogg codec's file library (libvorbisfile, libopusfile) is driven
// by, whatever the codec: the input behind its file callbacks, the length of
// the chain (the links of the first link's shape; the chain ends at the
// first that differs), the first block decoded at open (a file that yields
// no audio fails there), reading across links with a cap on holes in a row,
// the stream title of each link a stream reaches, and exact seeking. A codec
// is a subclass that answers the hooks below. Called from one thread at a
// time.
class OggSource : public SampleSource {
public:
    ~OggSource() override = default;
    OggSource(const OggSource&) = delete;
    OggSource& operator=(const OggSource&) = delete;

    const SourceFormat& format() const override { return format_; }
    int64_t read(float* out, int64_t frames) override;
    bool seek(int64_t frame) override;
    bool finished() const override { return ended_ && pendingPos_ >= pending_.size(); }
    uint64_t bytesConsumed() const override;
    int64_t inputSize() const override { return input_->size(); }

protected:
    OggSource() = default;

    // What decodeBlock returns for a gap in the data.
    static constexpr long kHole = -1000000;

    // Takes `input`, opens the codec and decodes the first block. KA_OK, or
    // the error (KA_ERROR_*) with the codec closed and `input` handed back,
    // rewound, for the next decoder.
    int openFrom(std::unique_ptr<ByteInput>& input, const DecodeOptions& options);

    // For the codec library's file callbacks: -1 on a read error.
    int64_t readInput(void* buffer, int64_t bytes);
    bool seekInput(int64_t offset, int whence);
    int64_t tellInput() const { return input_->position(); }

    const SourceFormat& shape() const { return format_; }

private:
    // Opens the codec (seeking through the callbacks only when `seekable`)
    // and gives the first link's rate and channel count; KA_OK or the error.
    virtual int openCodec(bool seekable, uint32_t& rate, uint32_t& channels) = 0;
    // Frees the codec; nothing when it isn't open. Subclasses call it from
    // their destructor too.
    virtual void closeCodec() = 0;
    virtual bool codecSeekable() = 0;
    virtual int linkCount() = 0;
    // Whether `link` has the rate and channel count of shape().
    virtual bool sameShape(int link) = 0;
    // The link's length in frames, negative when unknown.
    virtual int64_t linkFrames(int link) = 0;
    // The bit rate a stream's header announces, in kbps; 0 when none.
    virtual float announcedKbps() { return 0; }
    // Up to `frames` frames, interleaved in wave order, at `out`: their
    // number, kHole, or 0 or less at the end or on damage the library can't
    // get past. `link` is set to the link they come from.
    virtual long decodeBlock(float* out, int64_t frames, int& link) = 0;
    // "Artist - Title" of the link's comments; empty when it has neither.
    virtual std::string linkTitle(int link) = 0;
    virtual int64_t pcmTell() = 0;
    virtual bool pcmSeek(int64_t frame) = 0;
    // Frames the codec decodes before its output after a seek is exact; a
    // seek lands that much earlier and decodes up to the frame asked for.
    virtual int64_t settleFrames() const { return 0; }

    int openInternal();
    int64_t decode(float* out, int64_t frames); // straight from the codec
    void enterLink(int link);

    std::unique_ptr<ByteInput> input_;
    DecodeOptions options_;
    int link_ = -1;
    int holes_ = 0;
    SourceFormat format_;
    std::vector<float> pending_; // the block decoded at open, not yet handed out
    size_t pendingPos_ = 0; // in floats
    bool ended_ = false;
};

} // namespace kavio::audio
