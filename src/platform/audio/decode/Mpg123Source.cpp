// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/Mpg123Source.h"

#include "platform/audio/decode/Decoders.h"
#include "platform/audio/base/KavioAudioTypes.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace kavio::audio {

namespace {

// The size of an ID3v2 tag starting at the input's position (0 for none).
int64_t id3v2Length(ByteInput& input)
{
    // Moves the input by up to 10 bytes, so callers seek before they read on.
    uint8_t h[10];
    if (input.read(h, 10) != 10 || h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF ||
        ((h[6] | h[7] | h[8] | h[9]) & 0x80))
        return 0;
    // Each size byte carries 7 bits, which is why a set top bit was refused above: 00 00 02 01
    // means 2 * 128 + 1 = 257 bytes, 267 with the tag's header, and 277 when the flag 0x10
    // announces a footer.
    const int64_t size = (int64_t(h[6]) << 21) | (int64_t(h[7]) << 14) | (int64_t(h[8]) << 7) | int64_t(h[9]);
    return 10 + size + ((h[5] & 0x10) ? 10 : 0);
}

// The length of the layer III frame whose header is `h`, 0 when it isn't one.
int layer3FrameLength(const uint8_t* h, int& version, int& rateIndex)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    version = (h[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    rateIndex = (h[2] >> 2) & 3;
    // Reserved versions and rates, other layers and free-format frames (bitrate index 0) have no
    // length to compute here. Refusing the indexes 15 and 3 also keeps the table lookups below in
    // range.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static const int kbps1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kbps2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates[] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    // MPEG-2 halves the MPEG-1 rates and 2.5 quarters them: 44100, 22050, 11025.
    const int rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int kbps = (mpeg1 ? kbps1 : kbps2)[bitrateIndex];
    // The division rounds down and the padding bit adds one byte: at 128 kbps and 44100 Hz, 144000
    // * 128 / 44100 gives 417, or 418 with padding.
    return (mpeg1 ? 144000 : 72000) * kbps / rate + ((h[2] >> 1) & 1);
}

void initLibrary()
{
    // Sources may be opened on several threads; call_once makes the later ones wait until the
    // library is ready.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

} // namespace

bool Mpg123Source::probe(ByteInput& input)
{
    if (!input.seekable())
        return false;
    const int64_t start = input.position();
    int64_t at = start + id3v2Length(input);
    bool ok = true;
    int firstVersion = -1, firstRate = -1;
    for (int i = 0; i < 3 && ok; ++i) {
        uint8_t h[4];
        int version = 0, rateIndex = 0;
        // Each header must lie exactly where the length of the frame before it says, so a chance
        // sync pattern in other data rarely passes. Files with fewer than three frames fail here.
        ok = input.seek(at) && input.read(h, 4) == 4;
        const int length = ok ? layer3FrameLength(h, version, rateIndex) : 0;
        // Version and sample rate must stay the same; the bitrate may differ from frame to frame,
        // so VBR files pass.
        ok = length > 0 && (i == 0 || (version == firstVersion && rateIndex == firstRate));
        firstVersion = version;
        firstRate = rateIndex;
        at += length;
    }
    input.seek(start);
    return ok;
}

// mpg123 passes back the pointer given to mpg123_open_handle, which is the source itself.
ssize_t Mpg123Source::readCallback(void* self, void* buffer, size_t bytes)
{
    return static_cast<Mpg123Source*>(self)->readAhead(static_cast<uint8_t*>(buffer), static_cast<int64_t>(bytes));
}

int64_t Mpg123Source::readAhead(uint8_t* out, int64_t bytes)
{
    // mpg123 asks for each frame's header and then its body, a few hundred
    // bytes at a time: the file is read in large pieces instead.
    int64_t done = 0;
    // Copies from ahead_ and refills it when it runs empty. An error or the end is reported at
    // once only if nothing was copied yet; otherwise the caller gets the bytes so far and meets
    // the condition on its next call.
    while (done < bytes) {
        if (aheadPos_ == ahead_.size()) {
            // A request at least as large as the buffer goes straight to the caller's memory, and
            // a short read there ends the call.
            if (bytes - done >= kAheadBytes) {
                ahead_.clear(); // what it held lies behind the input's position now
                aheadPos_ = 0;
                const int64_t n = input_->read(out + done, bytes - done);
                if (n < 0)
                    return done > 0 ? done : -1;
                return done + n;
            }
            ahead_.resize(static_cast<size_t>(kAheadBytes));
            const int64_t n = input_->read(ahead_.data(), kAheadBytes);
            // Cut to what was really read, or to nothing on an error: the end of ahead_ must match
            // the input's position, since readPosition() and seekCallback() compute offsets from
            // it.
            ahead_.resize(static_cast<size_t>(std::max<int64_t>(0, n)));
            aheadPos_ = 0;
            if (n <= 0)
                return done > 0 ? done : (n < 0 ? -1 : 0);
        }
        const int64_t n = std::min(bytes - done, static_cast<int64_t>(ahead_.size() - aheadPos_));
        std::memcpy(out + done, ahead_.data() + aheadPos_, static_cast<size_t>(n));
        aheadPos_ += static_cast<size_t>(n);
        done += n;
    }
    return done;
}

int64_t Mpg123Source::readPosition() const
{
    // The input runs ahead of mpg123 by the bytes still buffered: with the input at 32768 and 417
    // of 32768 buffered bytes handed out, the position is 417.
    return input_->position() - static_cast<int64_t>(ahead_.size() - aheadPos_);
}

off_t Mpg123Source::seekCallback(void* self, off_t offset, int whence)
{
    // mpg123 sees a file that begins at base_: its offsets and the value returned here count from
    // there, while the input's positions are absolute.
    auto* s = static_cast<Mpg123Source*>(self);
    ByteInput& in = *s->input_;
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = s->readPosition() - s->base_ + offset;
    else if (whence == SEEK_END) {
        if (in.size() < 0)
            return -1;
        target = in.size() - s->base_ + offset;
    }
    if (target < 0)
        return -1;
    // Within what was read ahead: no new read.
    const int64_t at = s->base_ + target;
    // The buffer holds the bytes just before the input's position. With the input at 40000 and
    // 32768 bytes buffered it starts at 7232, so a seek to 10000 only sets aheadPos_ to 2768. A
    // target equal to the position leaves the buffer used up, and the next read refills it.
    const int64_t aheadStart = in.position() - static_cast<int64_t>(s->ahead_.size());
    if (at >= aheadStart && at <= in.position()) {
        s->aheadPos_ = static_cast<size_t>(at - aheadStart);
        return static_cast<off_t>(target);
    }
    // Dropped before the input moves, because the buffered bytes would no longer adjoin its
    // position.
    s->ahead_.clear();
    s->aheadPos_ = 0;
    if (!in.seek(at))
        return -1;
    return static_cast<off_t>(target);
}

std::unique_ptr<Mpg123Source> Mpg123Source::open(std::unique_ptr<ByteInput>& input, int& error)
{
    initLibrary();
    const int64_t start = input->position();
    std::unique_ptr<Mpg123Source> s(new Mpg123Source());
    s->input_ = std::move(input);
    // Measuring the tag moves the input; openInternal() seeks to base_ before anything else is
    // read.
    s->base_ = start + id3v2Length(*s->input_);
    error = s->openInternal();
    if (error == KA_OK)
        return s;
    // Hand the input back for the next decoder.
    if (s->handle_) {
        // Deleted while the source still owns the input its callbacks read from, and cleared so
        // that the destructor doesn't delete it again.
        mpg123_delete(s->handle_);
        s->handle_ = nullptr;
    }
    s->input_->seek(start);
    input = std::move(s->input_);
    return nullptr;
}

int Mpg123Source::openInternal()
{
    // The steps depend on their order: output formats and callbacks are set before the stream is
    // opened, and format_ is filled before decode(), which takes the channel count from it.
    if (!input_->seek(base_))
        return KA_ERROR_FILEFORM;
    int e = MPG123_OK;
    handle_ = mpg123_new(nullptr, &e);
    if (!handle_)
        return KA_ERROR_MEM;
    mpg123_param(handle_, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_SKIP_ID3V2, 0);
    // After a seek, decode enough frames ahead of the target to refill the
    // bit reservoir (511 bytes back; small VBR frames hold less than 100):
    // otherwise the first frame after a seek comes out silent.
    mpg123_param(handle_, MPG123_PREFRAMES, 8, 0);
    // Any rate and channel count, always as 32-bit floats.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    // The source's address becomes the callbacks' `self`, so the object must not move while the
    // handle lives. No cleanup callback is given, as input_ owns the file.
    if (mpg123_replace_reader_handle(handle_, &Mpg123Source::readCallback, &Mpg123Source::seekCallback, nullptr) !=
            MPG123_OK ||
        mpg123_open_handle(handle_, this) != MPG123_OK)
        return KA_ERROR_FILEFORM;
    // Without the tag, to agree with the offsets the callbacks use.
    if (input_->size() >= 0)
        mpg123_set_filesize(handle_, static_cast<off_t>(input_->size() - base_));
    long rate = 0;
    int channels = 0, encoding = 0;
    // This makes mpg123 parse up to the first frame, so the layer checked below is that of real
    // data.
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
        channels > 2 || encoding != MPG123_ENC_FLOAT_32)
        return KA_ERROR_FILEFORM;
    mpg123_frameinfo info{};
    if (mpg123_info(handle_, &info) != MPG123_OK || info.layer != 3)
        return KA_ERROR_FILEFORM;
    format_.rate = static_cast<uint32_t>(rate);
    format_.channels = static_cast<uint32_t>(channels);
    format_.ctype = KA_CTYPE_STREAM_MP3;
    format_.native = NativeSamples::Float; // mpg123's synthesis output, never rounded to integers
    format_.seekable = true;
    // Counted in sample frames. When mpg123 has no length, format_.frames keeps its default.
    const off_t length = mpg123_length(handle_);
    if (length > 0)
        format_.frames = static_cast<int64_t>(length);
    // The average over the audio bytes when the header counts the frames
    // (VBR and CBR alike), else the first frame's rate.
    const off_t mpegFrames = mpg123_framelength(handle_);
    const int spf = mpg123_spf(handle_);
    // Bits divided by playing time, in kbps: 4,180,000 bytes in 10,000 frames of 1152 samples at
    // 44100 Hz give about 128.0.
    if (mpegFrames > 0 && spf > 0 && input_->size() > base_)
        format_.bitrate = static_cast<float>(static_cast<double>(input_->size() - base_) * 8.0 * rate /
                                             (static_cast<double>(mpegFrames) * spf) / 1000.0);
    else
        format_.bitrate = static_cast<float>(info.bitrate);
    // Decode the first block now: a file that yields no audio fails here.
    first_.resize(static_cast<size_t>(4096) * format_.channels);
    const int64_t got = decode(first_.data(), 4096);
    if (got <= 0)
        return KA_ERROR_FILEFORM;
    // Cut to what was decoded: read() and finished() take the vector's size as the end of the
    // valid samples.
    first_.resize(static_cast<size_t>(got) * format_.channels);
    return KA_OK;
}

Mpg123Source::~Mpg123Source()
{
    // Runs before the members are destroyed, so input_ still exists while mpg123 closes.
    if (handle_)
        mpg123_delete(handle_);
}

uint64_t Mpg123Source::bytesConsumed() const
{
    // Counts from the start of the input, leading tag included, but leaves out bytes read ahead
    // that mpg123 hasn't taken.
    const int64_t p = readPosition();
    return p > 0 ? static_cast<uint64_t>(p) : 0;
}

int64_t Mpg123Source::read(float* out, int64_t frames)
{
    int64_t done = 0;
    // The block decoded at open goes out first, then the decoder fills the rest of the same
    // request. With 8192 stereo floats and firstPos_ at 2000, 3096 frames are left.
    if (firstPos_ < first_.size()) {
        const int64_t have = static_cast<int64_t>(first_.size() - firstPos_) / format_.channels;
        done = std::min(have, frames);
        std::memcpy(out, first_.data() + firstPos_, static_cast<size_t>(done) * format_.channels * sizeof(float));
        firstPos_ += static_cast<size_t>(done) * format_.channels;
        // Once emptied, finished() depends on ended_ alone.
        if (firstPos_ >= first_.size()) {
            first_ = {};
            firstPos_ = 0;
        }
    }
    return done + decode(out + done * format_.channels, frames - done);
}

int64_t Mpg123Source::decode(float* out, int64_t frames)
{
    const int64_t frameBytes = static_cast<int64_t>(format_.channels * sizeof(float));
    int64_t done = 0;
    while (done < frames && !ended_) {
        size_t got = 0;
        const int r = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out + done * format_.channels),
                                  static_cast<size_t>((frames - done) * frameBytes), &got);
        // Counted before the result is looked at, because mpg123 can deliver samples along with a
        // code other than MPG123_OK.
        done += static_cast<int64_t>(got) / frameBytes;
        if (r == MPG123_OK)
            continue;
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            // A format reported anew but unchanged just continues the loop.
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            // A stream that changes its shape midway ends where it changed.
            if (static_cast<uint32_t>(rate) != format_.rate || static_cast<uint32_t>(channels) != format_.channels)
                ended_ = true;
            continue;
        }
        // The end, or damage mpg123 couldn't get past.
        ended_ = true;
    }
    return done;
}

bool Mpg123Source::seek(int64_t frame)
{
    // When the seek is refused, the unread first block and ended_ stay as they were.
    if (frame < 0 || mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) < 0)
        return false;
    // The block from open belongs to the start of the file and would otherwise be played at the
    // new position. Clearing ended_ lets a source that reached its end play again.
    first_ = {};
    firstPos_ = 0;
    ended_ = false;
    return true;
}

namespace {

bool probeMpg123(ByteInput& input, const DecodeOptions& options)
{
    // The options are tested first, so a network input isn't read at all here.
    return !options.network && !options.dop && Mpg123Source::probe(input);
}

std::unique_ptr<SampleSource> openMpg123(std::unique_ptr<ByteInput>& input, const DecodeOptions&, int& error)
{
    return Mpg123Source::open(input, error);
}

} // namespace

// MP3 files without FFmpeg.
constexpr PlayableFormat mpg123Formats[] = {{"mp3", "mp3"}, {"mp2", "mp3"}, {"mp1", "mp3"}};
constexpr const char* mpg123MimeTypes[] = {"audio/mpeg",  "audio/mp3", "audio/x-mp3", "audio/x-mpeg",
                                           "audio/x-mpg", "audio/mp2", "audio/x-mp2"};
// A const at namespace scope is local to its file unless declared extern, and other files could
// not link to this one.
extern const DecoderDescriptor mpg123Decoder = {"mpg123", &probeMpg123, &openMpg123, mpg123Formats, mpg123MimeTypes};

} // namespace kavio::audio
