// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace TagLib {
class File;
}

namespace kavio {

// The technical facts of an open audio file that its tag read gives beside
// the length, bit rate, sample rate and channels: the codec's name ("MP3",
// "FLAC", "Vorbis", "Opus", "AAC", "ALAC", "PCM", "DSD", ...) and the bits
// per sample where the format keeps them (lossless and PCM formats; none for
// lossy ones). Pure reads of what TagLib parsed; any thread.
class TagAudioFacts {
public:
    struct Facts {
        std::optional<QString> codec;
        std::optional<int> bitsPerSample;
    };
    static Facts of(const TagLib::File* file);
};

} // namespace kavio
