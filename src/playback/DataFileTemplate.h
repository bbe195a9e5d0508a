// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/OpenableTypes.h"

#include <QString>

namespace kavio {

// The installed data files made at build time from their templates in
// data/ (kavio-datafiles runs this): each placeholder becomes what the
// player opens (OpenableTypes), written as the file wants it.
//
//   @MIME_TYPES@           the desktop entry's MimeType: "audio/mpeg;...;"
//   @MEDIA_TYPES@          a line of its own in the software-centre
//                          description: one <mediatype> element a line, as
//                          indented as the placeholder
//   @FILE_PATTERN@         the shell completion's extglob alternatives:
//                          "mp3|flac|...|MP3|FLAC|..."
//   @PLAYLIST_EXTENSIONS@  the manual page's list of playlist extensions:
//                          "\fI.m3u\fR, \fI.pls\fR"
//
// Pure; any thread.
class DataFileTemplate {
public:
    // `text` with every placeholder filled for the playable audio files
    // `audio` (OpenableTypes::playableAudio()). Throws std::invalid_argument naming a
    // placeholder it doesn't know ("@NAME@", capitals and "_").
    static QString fill(const QString& text, const OpenableTypes::Audio& audio);
};

} // namespace kavio
