#pragma once

#include "platform/audio/ByteInput.h"

#include <memory>

struct AVFormatContext;
struct AVIOContext;

namespace kavio::audio {

// An FFmpeg demuxer reading through our own byte input: only the audio
// demuxers of formatWhitelist(), no protocols at all, and the format found
// from the content alone (no file name is given to the prober).
class AvDemuxer {
public:
    // Null with `error` (KA_ERROR_*) when no allowed demuxer takes the data.
    static std::unique_ptr<AvDemuxer> open(std::unique_ptr<ByteInput> input, bool network, int& error);
    ~AvDemuxer();
    AvDemuxer(const AvDemuxer&) = delete;
    AvDemuxer& operator=(const AvDemuxer&) = delete;

    AVFormatContext* context() const { return fmt_; }
    ByteInput& input() const { return *input_; }
    const char* name() const;

    static const char* formatWhitelist();

private:
    AvDemuxer() = default;
    static int readPacket(void* opaque, uint8_t* buf, int size);
    static int64_t seekPacket(void* opaque, int64_t offset, int whence);

    std::unique_ptr<ByteInput> input_;
    AVIOContext* avio_ = nullptr;
    AVFormatContext* fmt_ = nullptr;
};

} // namespace kavio::audio
