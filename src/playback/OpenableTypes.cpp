// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/OpenableTypes.h"

#include "platform/audio/KavioAudio.h"
#include "playback/PlaylistFormats.h"

namespace kavio {

namespace {

// Collects the MIME types and file extensions of audio files and playlist formats into lists
// without duplicates. Both list builders pass their entries through addOnce(), audio first, so an
// entry found in both sources keeps its audio position. Each insertion scans the list, which suits
// short lists.
void addOnce(QStringList& list, const QString& item)
{
    if (!list.contains(item))
        list << item;
}

} // namespace

OpenableTypes::Audio OpenableTypes::playableAudio()
{
    Audio audio;
    for (const std::string& extension : KA_FileExtensions())
        audio.extensions << QString::fromStdString(extension);
    for (const std::string& type : KA_FileMimeTypes())
        audio.mimeTypes << QString::fromStdString(type);
    return audio;
}

QStringList OpenableTypes::mimeTypes(const Audio& audio)
{
    QStringList out;
    for (const QString& type : audio.mimeTypes)
        addOnce(out, type);
    for (const QString& type : PlaylistFormats::mimeTypes())
        addOnce(out, type);
    return out;
}

QStringList OpenableTypes::fileExtensions(const Audio& audio)
{
    QStringList out;
    // Lowercased before the duplicate check, so "MP3" and "mp3" become one entry.
    for (const QString& extension : audio.extensions)
        addOnce(out, extension.toLower());
    for (const QString& extension : PlaylistFormats::extensions())
        addOnce(out, extension);
    return out;
}

} // namespace kavio
