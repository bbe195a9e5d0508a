// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/VorbisSource.h"

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/OggPages.h"

#include <algorithm>
#include <cerrno>

namespace kavio::audio {

// Lets libvorbisfile decode from a ByteInput and hands its planar floats out interleaved. open()
// builds the object and runs openFrom(); the codec calls back for its bytes through readInput(),
// seekInput() and tellInput(), and decodeBlock() turns each block into frames. The codec's state
// sits in file_, which needs clearing only while opened_ is set. A stream is recognised by the
// seven bytes that start its first packet, the byte 1 and "vorbis".
bool VorbisSource::probe(ByteInput& input) { return OggPages::firstPacketStart(input, 7) == std::string("\x01vorbis"); }

// Keeps fread's contract of returning whole items. A 0 by itself reads as the end, so errno tells
// libvorbisfile that the read failed instead. The divisor is at least 1, so an item size of 0
// can't divide by zero.
size_t VorbisSource::readCallback(void* buffer, size_t size, size_t count, void* self)
{
    const int64_t n = static_cast<VorbisSource*>(self)->readInput(buffer, static_cast<int64_t>(size * count));
    if (n < 0) {
        errno = EIO;
        return 0;
    }
    return static_cast<size_t>(n) / std::max<size_t>(size, 1);
}

int VorbisSource::seekCallback(void* self, ogg_int64_t offset, int whence)
{
    return static_cast<VorbisSource*>(self)->seekInput(offset, whence) ? 0 : -1;
}

long VorbisSource::tellCallback(void* self) { return static_cast<long>(static_cast<VorbisSource*>(self)->tellInput()); }

std::unique_ptr<VorbisSource> VorbisSource::open(std::unique_ptr<ByteInput>& input, const DecodeOptions& options,
                                                 int& error)
{
    std::unique_ptr<VorbisSource> s(new VorbisSource());
    error = s->openFrom(input, options);
    return error == KA_OK ? std::move(s) : nullptr;
}

int VorbisSource::openCodec(bool seekable, uint32_t& rate, uint32_t& channels)
{
    // Without seek and tell callbacks libvorbisfile treats the input as a plain stream. The close
    // callback stays null, so ov_clear() leaves the input alone.
    const ov_callbacks callbacks = {&VorbisSource::readCallback, seekable ? &VorbisSource::seekCallback : nullptr,
                                    nullptr, seekable ? &VorbisSource::tellCallback : nullptr};
    const int r = ov_open_callbacks(this, &file_, nullptr, 0, callbacks);
    if (r != 0)
        return r == OV_EREAD ? KA_ERROR_FILEOPEN : KA_ERROR_FILEFORM;
    // Set only now, since libvorbisfile clears file_ itself when opening fails.
    opened_ = true;
    const vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->rate <= 0 || info->channels < 1)
        return KA_ERROR_FILEFORM;
    rate = static_cast<uint32_t>(info->rate);
    channels = static_cast<uint32_t>(info->channels);
    // After opening a chain libvorbisfile goes on from the second link:
    // back to the first sample.
    if (seekable && ov_seekable(&file_) && ov_streams(&file_) > 1 && ov_pcm_seek(&file_, 0) != 0)
        return KA_ERROR_FILEFORM;
    return KA_OK;
}

void VorbisSource::closeCodec()
{
    if (opened_)
        ov_clear(&file_);
    opened_ = false;
}

bool VorbisSource::sameShape(int link)
{
    const vorbis_info* info = ov_info(&file_, link);
    return info && info->rate > 0 && static_cast<uint32_t>(info->rate) == shape().rate &&
           static_cast<uint32_t>(info->channels) == shape().channels;
}

float VorbisSource::announcedKbps()
{
    const vorbis_info* info = ov_info(&file_, -1);
    // The nominal rate is in bit/s, so 192000 gives 192; a header without one gives 0.
    return info && info->bitrate_nominal > 0 ? static_cast<float>(info->bitrate_nominal) / 1000.0f : 0.0f;
}

long VorbisSource::decodeBlock(float* out, int64_t frames, int& link)
{
    const uint32_t chans = shape().channels;
    float** pcm = nullptr;
    // One call asks for 4096 frames at most, which also keeps the count within int. pcm then
    // points into the codec's own buffers, so the samples are copied out before the next call.
    const long n = ov_read_float(&file_, &pcm, static_cast<int>(std::min<int64_t>(frames, 4096)), &link);
    if (n == OV_HOLE)
        return kHole;
    if (n <= 0)
        return n;
    if (chans == 2) {
        const float* l = pcm[0];
        const float* r = pcm[1];
        for (long i = 0; i < n; ++i) {
            out[2 * i] = l[i];
            out[2 * i + 1] = r[i];
        }
    } else {
        // Output channel c takes the codec's channel map[c], because Vorbis has an order of its
        // own: three channels come as left, centre, right.
        const uint8_t* map = OggPages::waveOrder(chans);
        for (long i = 0; i < n; ++i)
            for (uint32_t c = 0; c < chans; ++c)
                *out++ = pcm[map[c]][i];
    }
    return n;
}

std::string VorbisSource::linkTitle(int link)
{
    vorbis_comment* comment = ov_comment(&file_, link);
    if (!comment)
        return {};
    return OggPages::streamTitle(vorbis_comment_query(comment, "ARTIST", 0), vorbis_comment_query(comment, "TITLE", 0));
}

namespace {

// A DoP request is turned down before any byte is read.
bool probeVorbis(ByteInput& input, const DecodeOptions& options) { return !options.dop && VorbisSource::probe(input); }

std::unique_ptr<SampleSource> openVorbis(std::unique_ptr<ByteInput>& input, const DecodeOptions& options, int& error)
{
    return VorbisSource::open(input, options, error);
}

} // namespace

// Ogg Vorbis files and streams without FFmpeg.
constexpr PlayableFormat vorbisFormats[] = {{"ogg", "ogg"}, {"oga", "ogg"}};
constexpr const char* vorbisMimeTypes[] = {"audio/ogg", "audio/x-ogg", "audio/x-vorbis+ogg", "audio/vorbis",
                                           "audio/x-vorbis"};
// A const at namespace scope is local to its file unless declared extern.
extern const DecoderDescriptor vorbisDecoder = {"vorbis", &probeVorbis, &openVorbis, vorbisFormats, vorbisMimeTypes};

} // namespace kavio::audio
