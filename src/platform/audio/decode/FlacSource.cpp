// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/FlacSource.h"

#include "platform/audio/decode/Decoders.h"
#include "platform/audio/base/KavioAudioTypes.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>

namespace kavio::audio {

namespace {

// Decodes native FLAC through libFLAC's stream decoder. libFLAC pulls bytes from the ByteInput
// through the callbacks below and pushes samples back through write() into takeBlock(), which
// collects them in pending_. read() and readInts() both drain that buffer through take(), which
// calls decodeMore() when it runs empty. The samples between pendingPos_ and pendingEnd_ are the
// ones still to be handed out, and ended_ stops further decoding until a seek clears it.
constexpr int kMaxIdleSteps = 64; // decoder steps that yield nothing before it counts as the end

// The client pointer is the `this` that openInternal passes to init_stream.
FlacSource& self(void* client) { return *static_cast<FlacSource*>(client); }

FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
    // A request for no bytes is aborted, since a read of 0 would otherwise be taken for the end of
    // the stream.
    if (*bytes == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    const int64_t n = self(client).input().read(buffer, static_cast<int64_t>(*bytes));
    if (n < 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    *bytes = static_cast<size_t>(n);
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus seekTo(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
{
    return self(client).input().seek(static_cast<int64_t>(offset)) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
{
    *offset = static_cast<FLAC__uint64>(self(client).input().position());
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
{
    // A negative size means the length is unknown. atEnd() then reports false, and the end shows
    // as a read of 0 bytes.
    const int64_t size = self(client).input().size();
    if (size < 0)
        return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
    *length = static_cast<FLAC__uint64>(size);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool atEnd(const FLAC__StreamDecoder*, void* client)
{
    ByteInput& in = self(client).input();
    return in.size() >= 0 && in.position() >= in.size();
}

FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                     const FLAC__int32* const buffer[], void* client)
{
    // Continues even when takeBlock drops the frame; decodeMore looks at shapeChanged_ afterwards
    // and ends the stream.
    self(client).takeBlock(buffer, frame->header.blocksize, frame->header.bits_per_sample);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
{
    if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const auto& info = block->data.stream_info;
    self(client).takeInfo(info.sample_rate, info.channels, info.bits_per_sample, info.total_samples);
}

void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
{
    // Damage: libFLAC skips to the next frame it can read.
}

} // namespace

bool FlacSource::probe(ByteInput& input)
{
    // The marker has to be read and then given back, which takes an input that can seek.
    if (!input.seekable())
        return false;
    const int64_t start = input.position();
    uint8_t marker[4] = {};
    const bool ok = input.read(marker, 4) == 4 && std::memcmp(marker, "fLaC", 4) == 0;
    input.seek(start);
    return ok;
}

std::unique_ptr<FlacSource> FlacSource::open(std::unique_ptr<ByteInput>& input, int& error)
{
    const int64_t start = input->position();
    std::unique_ptr<FlacSource> s(new FlacSource());
    s->input_ = std::move(input);
    error = s->openInternal();
    if (error == KA_OK)
        return s;
    // Hand the input back for the next decoder.
    if (s->decoder_) {
        // The destructor of `s` still runs on this path, so the pointer is cleared to keep the
        // decoder from being deleted twice.
        FLAC__stream_decoder_delete(s->decoder_);
        s->decoder_ = nullptr;
    }
    // The metadata and perhaps a first block have been read by now, so the position is put back
    // before the input is returned.
    s->input_->seek(start);
    input = std::move(s->input_);
    return nullptr;
}

int FlacSource::openInternal()
{
    decoder_ = FLAC__stream_decoder_new();
    if (!decoder_)
        return KA_ERROR_MEM;
    // Decoded audio isn't compared with the MD5 sum in the file.
    FLAC__stream_decoder_set_md5_checking(decoder_, false);
    if (FLAC__stream_decoder_init_stream(decoder_, &readBytes, &seekTo, &tell, &length, &atEnd, &write, &metadata,
                                         &onError, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return KA_ERROR_FILEFORM;
    // gotInfo_ is set from the metadata callback during this call; without STREAMINFO there is no
    // format to check.
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || !gotInfo_)
        return KA_ERROR_FILEFORM;
    // The limit on bits also keeps the shift in takeBlock between 0 and 28.
    if (format_.rate == 0 || format_.channels < 1 || format_.channels > 8 || format_.bits < 4 || format_.bits > 32)
        return KA_ERROR_FILEFORM;
    format_.ctype = KA_CTYPE_STREAM_FLAC;
    format_.native = NativeSamples::Integer;
    format_.seekable = true;
    // In kbit/s, from the size of the whole input: 30000000 bytes for 10584000 frames at 44100 Hz
    // (240 s) give 1000. An unknown frame count leaves the bitrate unset.
    if (format_.frames > 0 && input_->size() > 0)
        format_.bitrate = static_cast<float>(static_cast<double>(input_->size()) * 8.0 * format_.rate /
                                             static_cast<double>(format_.frames) / 1000.0);
    // Decode the first block now: a file that yields no audio fails here.
    if (!decodeMore() || pendingEnd_ == 0)
        return KA_ERROR_FILEFORM;
    return KA_OK;
}

FlacSource::~FlacSource()
{
    if (decoder_)
        FLAC__stream_decoder_delete(decoder_);
}

void FlacSource::takeInfo(uint32_t rate, uint32_t channels, uint32_t bits, uint64_t totalFrames)
{
    // The first STREAMINFO counts; a later one can't change the format under samples already
    // decoded.
    if (gotInfo_)
        return;
    gotInfo_ = true;
    format_.rate = rate;
    format_.channels = channels;
    format_.bits = bits;
    // STREAMINFO uses 0 for an unknown total, kept here as -1; the code that uses it tests for >
    // 0.
    format_.frames = totalFrames > 0 ? static_cast<int64_t>(totalFrames) : -1;
}

void FlacSource::takeBlock(const int32_t* const* channels, uint32_t frames, uint32_t bits)
{
    // A frame whose shape differs from STREAMINFO ends the stream there.
    if (bits != format_.bits || shapeChanged_) {
        // Stays set, so later frames are dropped as well, even those with the right depth, until
        // seek() clears it.
        shapeChanged_ = true;
        return;
    }
    // Samples are moved to the top of 32 bits, so read() needs one scale for every depth. At 16
    // bits the shift is 16: 1 becomes 65536 and -32768 becomes -2147483648.
    const uint32_t shift = 32 - bits;
    const uint32_t chans = format_.channels;
    const size_t old = pendingEnd_;
    // pendingEnd_ marks how much of pending_ is in use; the vector's own size is just the largest
    // fill so far.
    pendingEnd_ = old + static_cast<size_t>(frames) * chans;
    // The buffer only grows: its samples are written here, never cleared first.
    if (pending_.size() < pendingEnd_)
        pending_.resize(pendingEnd_);
    int32_t* out = pending_.data() + old;
    const auto up = [shift](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << shift); };
    if (chans == 2) { // the common case in one pass the compiler vectorises
        const int32_t* left = channels[0];
        const int32_t* right = channels[1];
        for (uint32_t i = 0; i < frames; ++i) {
            out[2 * i] = up(left[i]);
            out[2 * i + 1] = up(right[i]);
        }
        return;
    }
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < chans; ++c)
            *out++ = up(channels[c][i]);
}

// Steps libFLAC until new samples arrive. A step may yield nothing, for instance over damaged
// data, so up to kMaxIdleSteps are tried before the stream counts as ended.
bool FlacSource::decodeMore()
{
    for (int idle = 0; idle < kMaxIdleSteps && !ended_; ++idle) {
        const size_t before = pendingEnd_;
        const bool ok = FLAC__stream_decoder_process_single(decoder_);
        const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
        if (!ok || shapeChanged_ || state == FLAC__STREAM_DECODER_END_OF_STREAM ||
            state == FLAC__STREAM_DECODER_ABORTED || state == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR)
            ended_ = true;
        // Checked after ended_ is set: samples from the last step are still handed out, and the
        // next call returns false.
        if (pendingEnd_ > before)
            return true;
    }
    ended_ = true;
    return false;
}

uint64_t FlacSource::bytesConsumed() const
{
    // libFLAC reads ahead into a buffer of its own, so this can be further on than the audio
    // handed out so far.
    const int64_t p = input_->position();
    return p > 0 ? static_cast<uint64_t>(p) : 0;
}

// The loop shared by both read methods; `put` converts or copies the samples. Asked for 200 stereo
// frames with 192 samples pending, it gives 96 frames, decodes a block, and then gives up to 104
// more. Fewer than `frames` come back only when the stream has ended.
template <typename T, typename Put>
int64_t FlacSource::take(T* out, int64_t frames, Put put)
{
    const uint32_t chans = format_.channels;
    int64_t done = 0;
    while (done < frames) {
        if (pendingPos_ >= pendingEnd_) {
            // Reset before decodeMore(), so that takeBlock writes from the start of the buffer
            // again instead of growing it.
            pendingEnd_ = 0;
            pendingPos_ = 0;
            if (ended_ || !decodeMore())
                break;
        }
        const int64_t n = std::min(static_cast<int64_t>(pendingEnd_ - pendingPos_) / chans, frames - done);
        put(pending_.data() + pendingPos_, static_cast<size_t>(n) * chans, out + done * chans);
        pendingPos_ += static_cast<size_t>(n) * chans;
        done += n;
    }
    return done;
}

int64_t FlacSource::read(float* out, int64_t frames)
{
    return take(out, frames, [](const int32_t* from, size_t samples, float* to) {
        // Divides by 2^31: 1073741824 becomes 0.5 and the lowest sample -1.0.
        constexpr float scale = 1.0f / 2147483648.0f;
        for (size_t i = 0; i < samples; ++i)
            to[i] = static_cast<float>(from[i]) * scale;
    });
}

int64_t FlacSource::readInts(int32_t* out, int64_t frames)
{
    // The samples stay aligned to the top of 32 bits, whatever the depth of the file.
    return take(out, frames, [](const int32_t* from, size_t samples, int32_t* to) {
        std::memcpy(to, from, samples * sizeof(int32_t));
    });
}

bool FlacSource::seek(int64_t frame)
{
    if (frame < 0 || (format_.frames > 0 && frame > format_.frames))
        return false;
    // Cleared before the seek, because seek_absolute already delivers samples through takeBlock,
    // and those must not land behind old ones or be dropped by an old shapeChanged_.
    pendingEnd_ = 0;
    pendingPos_ = 0;
    shapeChanged_ = false;
    ended_ = false;
    // libFLAC refuses a target at the total frame count, so the end is handled here: nothing is
    // pending, and the next read returns 0.
    if (format_.frames > 0 && frame == format_.frames) {
        ended_ = true;
        return true;
    }
    // libFLAC hands the frame holding the target to the write callback
    // starting at the target itself.
    if (FLAC__stream_decoder_seek_absolute(decoder_, static_cast<FLAC__uint64>(frame)))
        return true;
    // After a seek error libFLAC decodes again only once it has been flushed or reset.
    if (FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_SEEK_ERROR)
        FLAC__stream_decoder_flush(decoder_);
    // Drops whatever the failed seek may have delivered before it gave up.
    pendingEnd_ = 0;
    return false;
}

namespace {

bool probeFlac(ByteInput& input, const DecodeOptions& options)
{
    // The options are tested first, so a download or a DSD over PCM request is turned down without
    // touching the input.
    return !options.network && !options.dop && FlacSource::probe(input);
}

std::unique_ptr<SampleSource> openFlac(std::unique_ptr<ByteInput>& input, const DecodeOptions&, int& error)
{
    return FlacSource::open(input, error);
}

} // namespace

// Native FLAC files without FFmpeg.
constexpr PlayableFormat flacFormats[] = {{"flac", "flac"}};
constexpr const char* flacMimeTypes[] = {"audio/flac", "audio/x-flac"};
extern const DecoderDescriptor flacDecoder = {"flac", &probeFlac, &openFlac, flacFormats, flacMimeTypes};

} // namespace kavio::audio
