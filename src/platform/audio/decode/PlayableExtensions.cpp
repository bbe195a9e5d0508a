// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/PlayableExtensions.h"

#include <algorithm>
#include <string_view>

namespace kavio::audio {

// Gathers what the decoders' descriptors declare into lists without duplicates. The formats are
// collected once, on the first call, and playableExtensions copies its names from them;
// playableMimeTypes walks the decoders again on each call. Order follows the decoder list.
std::span<const PlayableFormat> playableFormats()
{
    static const std::vector<PlayableFormat> formats = [] {
        std::vector<PlayableFormat> out;
        for (const DecoderDescriptor* d : decoders()) {
            for (const PlayableFormat& f : d->formats) {
                // Compares the text, not the pointers. The first decoder to name an extension
                // supplies its entry; later ones are passed over.
                const auto same = [&f](const PlayableFormat& g) { return std::string_view(g.ext) == f.ext; };
                if (std::none_of(out.begin(), out.end(), same))
                    out.push_back(f);
            }
        }
        return out;
    }();
    return formats;
}

std::vector<std::string> playableExtensions()
{
    std::vector<std::string> out;
    for (const PlayableFormat& f : playableFormats())
        out.emplace_back(f.ext);
    return out;
}

std::vector<std::string> playableMimeTypes()
{
    std::vector<std::string> out;
    for (const DecoderDescriptor* d : decoders()) {
        for (const char* type : d->mimeTypes) {
            if (std::find(out.begin(), out.end(), type) == out.end())
                out.emplace_back(type);
        }
    }
    return out;
}

} // namespace kavio::audio
