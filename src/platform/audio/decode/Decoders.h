// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/SampleSource.h"

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace kavio::audio {

// What the caller wants from a decoder.
struct DecodeOptions {
    uint32_t dsdRate = 88200; // PCM rate for DSD content
    bool network = false; // a download: no seeking back, a smaller probe
    bool dop = false; // DSD over PCM words rather than PCM
    // Streams: told the title of each link a chained stream (Ogg) reaches,
    // as "Artist - Title", on the decoding thread.
    std::function<void(const std::string&)> onStreamTitle;
};

// A file extension a decoder opens (lower case, no dot) and the FFmpeg
// demuxer that reads it too, should the decoder hand the file on. Never a
// playlist or video extension.
struct PlayableFormat {
    const char* ext;
    const char* demuxer;
};

// One decoder the library can use. Decoders are tried in table order: the
// first whose probe takes the input opens it. A decoder that fails with
// KA_ERROR_FILEFORM or KA_ERROR_NOTAUDIO hands the input back (rewound) so
// the next one may try; any other error ends the search.
struct DecoderDescriptor {
    const char* name;
    // Whether the decoder takes this input, from the first bytes at most;
    // the input is left where it was.
    bool (*probe)(ByteInput& input, const DecodeOptions& options);
    // Null with `error` (KA_ERROR_*) on failure; `input` is then either
    // still there (another decoder may try) or consumed (reset).
    std::unique_ptr<SampleSource> (*open)(std::unique_ptr<ByteInput>& input, const DecodeOptions& options, int& error);
    // The file extensions it is offered for, and the MIME types of those
    // files (as the shared MIME database names them, with their aliases).
    // What the player offers to open is made of these (PlayableExtensions).
    std::span<const PlayableFormat> formats;
    std::span<const char* const> mimeTypes;
};

// Every built-in decoder, in the order they are tried.
std::span<const DecoderDescriptor* const> decoders();

// Opens `input` with the first decoder of the table that takes it. Null with
// `error` when none does (KA_ERROR_FILEFORM when no decoder knew the data).
// `chosen`, when given, is set to the name of the decoder that opened it.
std::unique_ptr<SampleSource> openDecoder(std::unique_ptr<ByteInput> input, const DecodeOptions& options, int& error,
                                          const char** chosen = nullptr);

} // namespace kavio::audio
