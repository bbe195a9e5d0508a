// SPDX-License-Identifier: GPL-3.0-or-later
// The table of built-in decoders. A new decoder is a file that defines its
// DecoderDescriptor and one line here.

#include "platform/audio/decode/Decoders.h"

#include "platform/audio/base/KavioAudioTypes.h"

namespace kavio::audio {

extern const DecoderDescriptor dopDecoder;
extern const DecoderDescriptor mpg123Decoder;
extern const DecoderDescriptor flacDecoder;
extern const DecoderDescriptor vorbisDecoder;
extern const DecoderDescriptor opusDecoder;
extern const DecoderDescriptor ffmpegDecoder;

namespace {

const DecoderDescriptor* const table[] = {
    &dopDecoder, // DSD over PCM, asked for by name
    &mpg123Decoder, // MP3 files
    &flacDecoder, // native FLAC files
    &vorbisDecoder, // Ogg Vorbis files and streams
    &opusDecoder, // Ogg Opus files and streams
    &ffmpegDecoder, // everything else, streams too: loads the FFmpeg module
};

} // namespace

std::span<const DecoderDescriptor* const> decoders() { return table; }

std::unique_ptr<SampleSource> openDecoder(std::unique_ptr<ByteInput> input, const DecodeOptions& options, int& error,
                                          const char** chosen)
{
    error = KA_ERROR_FILEFORM;
    for (const DecoderDescriptor* d : decoders()) {
        if (!input)
            break;
        const int64_t start = input->position();
        if (!d->probe(*input, options))
            continue;
        int e = KA_OK;
        auto source = d->open(input, options, e);
        if (source) {
            if (chosen)
                *chosen = d->name;
            error = KA_OK;
            return source;
        }
        error = e;
        if (e != KA_ERROR_FILEFORM && e != KA_ERROR_NOTAUDIO)
            break;
        if (input && input->position() != start && !input->seek(start))
            break;
    }
    return nullptr;
}

} // namespace kavio::audio
