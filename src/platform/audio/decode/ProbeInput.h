// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace kavio::audio {

// An input a probe reads through: at most `maxBytes` bytes are read from
// the input below (seeking is free), after which it ends as a short file
// does, and every read after `deadline` fails. So a decoder asked whether
// it takes a file reads and works for a bounded time whatever the file
// holds. Called from the probing thread only.
class ProbeInput final : public ByteInput {
public:
    ProbeInput(std::unique_ptr<ByteInput> inner, int64_t maxBytes, std::chrono::steady_clock::time_point deadline);

    int64_t read(uint8_t* buf, int64_t size) override;
    bool seek(int64_t pos) override { return inner_->seek(pos); }
    int64_t size() const override { return inner_->size(); }
    int64_t position() const override { return inner_->position(); }
    bool seekable() const override { return inner_->seekable(); }

private:
    std::unique_ptr<ByteInput> inner_;
    int64_t left_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace kavio::audio
