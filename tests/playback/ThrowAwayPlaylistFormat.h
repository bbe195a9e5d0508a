// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormatSaveable.h"

#include <QFile>
#include <QSaveFile>

namespace kavio::test {

// A playlist format of the tests' own, added to the list the way a new
// format is listed (PlaylistFormats::add): files "*.kpl", one "track: PATH"
// line an entry, written back the same way.
class ThrowAwayPlaylistFormat : public PlaylistFormatSaveable {
public:
    static inline const QString extension = QStringLiteral("kpl");
    static inline const QString mimeType = QStringLiteral("application/x-kavio-throwaway-playlist");

    const QStringList& fileExtensions() const override { return extensions_; }
    const QStringList& mimeTypes() const override { return types_; }
    QString description() const override { return QStringLiteral("Throw-away Playlist"); }
    std::vector<PlaylistItem> read(const QString& path) const override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return parseText(QString::fromUtf8(file.readAll()), path);
    }
    std::vector<PlaylistItem> parseText(QStringView text, const QString&) const override
    {
        std::vector<PlaylistItem> items;
        for (QStringView line : text.split(u'\n'))
            if (line.startsWith(u"track: ") && line.size() > 7)
                items.emplace_back(line.mid(7).toString());
        return items;
    }
    void save(const std::vector<PlaylistItem>& items, const QString& destination, bool) const override
    {
        QSaveFile file(destination);
        if (!file.open(QIODevice::WriteOnly))
            return;
        for (const PlaylistItem& item : items)
            file.write("track: " + item.path.toUtf8() + "\n");
        file.commit();
    }

private:
    QStringList extensions_{extension};
    QStringList types_{mimeType};
};

} // namespace kavio::test
