// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormatSaveable.h"

#include <QStringView>

namespace kavio {

class Logger;

// PLS playlists ("[playlist]", FileN=, TitleN=, LengthN=, OffsetN=,
// "NumberOfEntries=", "Version=2"). Read from local files only; one unusable
// entry line, or an entry count that differs from "NumberOfEntries=",
// empties the whole playlist.
class PlaylistPLS : public PlaylistFormatSaveable {
public:
    PlaylistPLS();

    const QStringList& fileExtensions() const override { return fileExtensions_; }
    const QStringList& mimeTypes() const override { return mimeTypes_; }
    QString description() const override;
    std::vector<PlaylistItem> read(const QString& path) const override;
    std::vector<PlaylistItem> parseText(QStringView text, const QString& path) const override;
    // The audio engine plays a stream's PLS playlist itself.
    RemoteAddress remoteAddress() const override { return RemoteAddress::stream; }
    void save(const std::vector<PlaylistItem>& items, const QString& destination, bool absolutePaths) const override;

    // Why parse() gave no entries for a text that has some.
    enum class ParseError { None, CountMismatch };

    // The entries of PLS text read from the local file `basePath`, against
    // which relative values resolve.
    static std::vector<PlaylistItem> parse(QStringView text, const QString& basePath, ParseError* error = nullptr);

    // The text of a PLS file for `items` written into `destinationFolder`.
    static QString render(const std::vector<PlaylistItem>& items, const QString& destinationFolder, bool absolutePaths);

private:
    QStringList fileExtensions_;
    QStringList mimeTypes_;
    static const Logger logger_;
};

} // namespace kavio
