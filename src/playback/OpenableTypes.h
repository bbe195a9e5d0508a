// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace kavio {

// What the player opens, in the desktop's words: the MIME types and file
// extensions of the audio files it plays and of every playlist format
// (PlaylistFormats). The audio ones are what the decoders declare (their
// descriptors' formats and MIME types), so a decoder's new extension brings
// its type along. The desktop entry and the software-centre description are
// made from this at build time (DataFileTemplate), the desktop's media
// controls (MPRIS) offer it at run time. Any thread; the lists keep the
// order they are given in, audio first, and name nothing twice.
class OpenableTypes {
public:
    struct Audio {
        QStringList extensions; // lower case, no dot
        QStringList mimeTypes;
    };
    // What the built-in decoders play (KA_FileExtensions, KA_FileMimeTypes).
    static Audio playableAudio();
    // The audio files' types, then every playlist format's.
    static QStringList mimeTypes(const Audio& audio);
    // The audio files' extensions, then every playlist format's (lower
    // case, no dot).
    static QStringList fileExtensions(const Audio& audio);
};

} // namespace kavio
