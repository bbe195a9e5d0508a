// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace kavio {

// What the player opens, in the desktop's words: the MIME types and file
// extensions of the audio files it plays and of every playlist format
// (PlaylistFormats). The audio types are those the shared MIME database
// gives a file name with one of the extensions (the audio/ ones, each with
// its aliases), so a decoder's new extension brings its type along. The
// desktop entry and the software-centre description are made from this at
// build time (DataFileTemplate), the desktop's media controls (MPRIS) offer
// it at run time. Any thread; the lists keep the order of the extensions,
// audio first, and name nothing twice.
class OpenableTypes {
public:
    // The audio files' MIME types for the playable extensions `audioExtensions`.
    static QStringList audioMimeTypes(const QStringList& audioExtensions);
    // The audio files' types, then every playlist format's.
    static QStringList mimeTypes(const QStringList& audioExtensions);
    // `audioExtensions`, then every playlist format's (lower case, no dot).
    static QStringList fileExtensions(const QStringList& audioExtensions);
};

} // namespace kavio
