// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/OpusSource.h"

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/OggPages.h"

#include <opus/opusfile.h>

#include <algorithm>

namespace kavio::audio {

namespace {

// Puts libopusfile behind OggSource's hooks. The library pulls its bytes through static callbacks
// that get the source as their user pointer, and decodeBlock passes the floats on in wave order.
// openCodec sets file_, which the hooks for position, links and decoding hand to the library, so
// they are for use between a successful openCodec and closeCodec. The descriptor at the end
// exposes the probe and the opener.
constexpr uint32_t kOpusRate = 48000;

} // namespace

bool OpusSource::probe(ByteInput& input) { return OggPages::firstPacketStart(input, 8) == "OpusHead"; }

int OpusSource::readCallback(void* self, unsigned char* buffer, int bytes)
{
    const int64_t n = static_cast<OpusSource*>(self)->readInput(buffer, bytes);
    return n < 0 ? -1 : static_cast<int>(n);
}

int OpusSource::seekCallback(void* self, int64_t offset, int whence)
{
    return static_cast<OpusSource*>(self)->seekInput(offset, whence) ? 0 : -1;
}

int64_t OpusSource::tellCallback(void* self) { return static_cast<OpusSource*>(self)->tellInput(); }

std::unique_ptr<OpusSource> OpusSource::open(std::unique_ptr<ByteInput>& input, const DecodeOptions& options,
                                             int& error)
{
    std::unique_ptr<OpusSource> s(new OpusSource());
    // On failure openFrom has already given the input back and closed the codec; the destructor's
    // second closeCodec then finds file_ null and does nothing.
    error = s->openFrom(input, options);
    return error == KA_OK ? std::move(s) : nullptr;
}

int OpusSource::openCodec(bool seekable, uint32_t& rate, uint32_t& channels)
{
    // Without a seek callback libopusfile treats the source as a forward-only stream. The last
    // entry, close, is null because the input belongs to OggSource and must outlive the library's
    // handle.
    const OpusFileCallbacks callbacks = {&OpusSource::readCallback, seekable ? &OpusSource::seekCallback : nullptr,
                                         seekable ? &OpusSource::tellCallback : nullptr, nullptr};
    int r = 0;
    file_ = op_open_callbacks(this, &callbacks, nullptr, 0, &r);
    // Tells a failed read from data that isn't usable Opus.
    if (!file_)
        return r == OP_EREAD ? KA_ERROR_FILEOPEN : KA_ERROR_FILEFORM;
    // -1 asks for the current link. If this check fails, file_ stays set and openFrom frees it
    // through closeCodec.
    const OpusHead* head = op_head(file_, -1);
    if (!head || head->channel_count < 1)
        return KA_ERROR_FILEFORM;
    // libopusfile decodes at 48 kHz whatever the input rate named in the header, so sameShape has
    // only the channel count to compare.
    rate = kOpusRate;
    channels = static_cast<uint32_t>(head->channel_count);
    return KA_OK;
}

void OpusSource::closeCodec()
{
    if (file_)
        op_free(file_);
    file_ = nullptr;
}

bool OpusSource::codecSeekable() { return op_seekable(file_) != 0; }

int OpusSource::linkCount() { return op_link_count(file_); }

bool OpusSource::sameShape(int link)
{
    const OpusHead* head = op_head(file_, link);
    return head && head->channel_count >= 1 && static_cast<uint32_t>(head->channel_count) == shape().channels;
}

int64_t OpusSource::linkFrames(int link) { return op_pcm_total(file_, link); }

long OpusSource::decodeBlock(float* out, int64_t frames, int& link)
{
    const uint32_t chans = shape().channels;
    // The library takes its limit in floats over all channels but returns frames per channel. 5760
    // frames are 120 ms, the longest Opus packet; for stereo that asks for 11520 floats.
    const int want = static_cast<int>(std::min<int64_t>(frames, 5760) * chans);
    const int n = op_read_float(file_, out, want, &link);
    if (n == OP_HOLE)
        return kHole;
    if (n > 0)
        OggPages::toWaveOrder(out, n, chans);
    return n;
}

std::string OpusSource::linkTitle(int link)
{
    const OpusTags* tags = op_tags(file_, link);
    if (!tags)
        return {};
    // Index 0 takes the first tag of that name. A missing tag comes back null, which streamTitle
    // treats as empty.
    return OggPages::streamTitle(opus_tags_query(tags, "ARTIST", 0), opus_tags_query(tags, "TITLE", 0));
}

int64_t OpusSource::pcmTell() { return op_pcm_tell(file_); }

bool OpusSource::pcmSeek(int64_t frame) { return op_pcm_seek(file_, frame) == 0; }

namespace {

bool probeOpus(ByteInput& input, const DecodeOptions& options) { return !options.dop && OpusSource::probe(input); }

std::unique_ptr<SampleSource> openOpus(std::unique_ptr<ByteInput>& input, const DecodeOptions& options, int& error)
{
    return OpusSource::open(input, options, error);
}

} // namespace

// Ogg Opus files and streams without FFmpeg.
constexpr PlayableFormat opusFormats[] = {{"opus", "ogg"}};
constexpr const char* opusMimeTypes[] = {"audio/x-opus+ogg"};
// A const object at namespace scope is private to its source file by default; extern lets other
// files link to it.
extern const DecoderDescriptor opusDecoder = {"opus", &probeOpus, &openOpus, opusFormats, opusMimeTypes};

} // namespace kavio::audio
