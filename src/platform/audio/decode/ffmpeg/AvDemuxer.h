// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/OpenInterrupt.h"

#include <memory>

struct AVFormatContext;
struct AVIOContext;

namespace kavio::audio {

// An FFmpeg demuxer reading through our own byte input: only the audio
// demuxers of formatWhitelist(), no protocols at all, and the format found
// from the content alone (no file name is given to the prober).
//
// Only audio is ever decoded: every other stream (attached cover pictures,
// video, subtitles, data) is discarded before the streams are probed, and
// only audio decoders may be opened, so a file's pictures cost no more than
// their encoded bytes (covers are read by the tag layer, one at a time).
// An open gives up when KA_CancelOpens is called or its deadline passes
// (OpenInterrupt), and a leading ID3v2 tag of absurdly many frames is
// skipped (LeadingId3Tag).
class AvDemuxer {
public:
    // Null with `error` (KA_ERROR_*) when no allowed demuxer takes the data;
    // KA_ERROR_CANCELLED or KA_ERROR_TIMEOUT when the open was interrupted.
    static std::unique_ptr<AvDemuxer> open(std::unique_ptr<ByteInput> input, bool network, int& error);
    ~AvDemuxer();
    AvDemuxer(const AvDemuxer&) = delete;
    AvDemuxer& operator=(const AvDemuxer&) = delete;

    AVFormatContext* context() const { return fmt_; }
    ByteInput& input() const { return *input_; }
    const char* name() const;

    static const char* formatWhitelist();
    // The names of every audio decoder FFmpeg has, comma-separated: the only
    // decoders the prober may open.
    static const char* audioDecoderWhitelist();

private:
    AvDemuxer() = default;
    static int readPacket(void* opaque, uint8_t* buf, int size);
    static int64_t seekPacket(void* opaque, int64_t offset, int whence);
    static int interrupted(void* opaque);
    bool stopOpening() const { return opening_ && interrupt_.fired(); }
    int interruptedError() const;

    std::unique_ptr<ByteInput> input_;
    AVIOContext* avio_ = nullptr;
    AVFormatContext* fmt_ = nullptr;
    OpenInterrupt interrupt_;
    bool opening_ = true;
};

} // namespace kavio::audio
