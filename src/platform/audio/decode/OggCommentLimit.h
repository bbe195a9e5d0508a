// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"

#include <memory>
#include <vector>

namespace kavio::audio {

// Keeps a comment header of absurdly many comments from a demuxer that
// builds a dictionary of them (FFmpeg's takes quadratic time: 40,000
// comments took 4.5 s): an Ogg Vorbis, Opus, Speex or FLAC stream whose
// first comment header holds more than kMaxComments comments or
// kMaxCommentBytes bytes is read with that header emptied (the vendor kept,
// no comments). The pages keep their number, flags and granule positions,
// so the stream stays valid and its page numbers run on; only the bytes of
// the comment header's pages change. Tags are the tag reader's business,
// not the decoder's. Seekable inputs only; called from the decoding thread.
class OggCommentLimit final : public ByteInput {
public:
    static constexpr int64_t kMaxComments = 1000;
    static constexpr int64_t kMaxCommentBytes = 256 * 1024;
    static constexpr int kMaxHeaderPages = 20000; // a 1 GB comment header

    // `input` itself when it needs no limit (not Ogg, a header within the
    // bounds, a stream), else the limited view of it.
    static std::unique_ptr<ByteInput> wrap(std::unique_ptr<ByteInput> input);

    int64_t read(uint8_t* buf, int64_t size) override;
    bool seek(int64_t pos) override;
    int64_t size() const override;
    int64_t position() const override { return pos_; }
    bool seekable() const override { return true; }

private:
    OggCommentLimit() = default;

    std::unique_ptr<ByteInput> inner_;
    int64_t headerStart_ = 0; // where the comment header's first page starts (in both)
    std::vector<uint8_t> pages_; // its pages as rewritten
    int64_t resume_ = 0; // where the inner input goes on after its last page
    int64_t pos_ = 0;
};

} // namespace kavio::audio
