// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"

#include <memory>
#include <vector>

namespace kavio::audio {

// A forward-only input (a download) whose first bytes can be read again:
// what is read while the position is within the first `window` bytes is
// kept, so the decoders' probes may look at the start and go back to it.
// Past the window the kept bytes are dropped and it is forward-only again.
// It still says it is not seekable. Called from the decoding thread only.
class PeekableInput final : public ByteInput {
public:
    PeekableInput(std::unique_ptr<ByteInput> inner, int64_t window);

    int64_t read(uint8_t* buf, int64_t size) override;
    // Within what was kept, or to where the inner input is.
    bool seek(int64_t pos) override;
    int64_t size() const override { return inner_->size(); }
    int64_t position() const override { return pos_; }
    bool seekable() const override { return false; }

private:
    std::unique_ptr<ByteInput> inner_;
    int64_t window_;
    std::vector<uint8_t> kept_; // bytes [0, kept_.size()) of the stream, while in the window
    bool keeping_ = true;
    int64_t pos_ = 0;
    int64_t innerPos_ = 0;
};

} // namespace kavio::audio
