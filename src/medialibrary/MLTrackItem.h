// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace kavio {

// One library track. A plain value.
struct MLTrackItem {
    std::int64_t trackId = 0; // row id in `tracks`; 0 for a track not yet stored
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> genre;
    QString mediaType; // the file's extension in capitals (MP3, FLAC)
    QString filePath; // absolute path of the audio file
    std::int64_t duration = 0; // whole seconds, 0 when unknown
    std::optional<QString> comment;
    std::optional<std::int64_t> track;
    std::optional<std::int64_t> tracks;
    std::optional<std::int64_t> disc;
    std::optional<std::int64_t> discs;
    std::optional<std::int64_t> bitrate;
    std::optional<std::int64_t> frequency; // sample rate in Hz
    std::optional<std::int64_t> playCount;
    std::optional<std::int64_t> rating;
    std::optional<QString> year; // the date tag as text
    QDateTime addedAt;
    QDateTime updatedAt;
    std::optional<QDateTime> lastPlayed;

    bool operator==(const MLTrackItem&) const = default;

    // The title the library shows, sorts and searches: the title tag, else
    // (none, or an empty one) the file's name without its extension, as the
    // playlist shows an untitled file.
    QString shownTitle() const { return shownTitle(title, filePath); }
    static QString shownTitle(const std::optional<QString>& title, const QString& filePath);
};

} // namespace kavio
