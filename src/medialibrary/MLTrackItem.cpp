// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTrackItem.h"

namespace kavio {

// Gives a track its display title, from the tag or else the path.
QString MLTrackItem::shownTitle(const std::optional<QString>& title, const QString& filePath)
{
    if (title && !title->isEmpty())
        return *title;
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    QString name = filePath.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no extension: ".mp3" stays whole, "a.b.mp3" becomes "a.b".
    if (dot > 0)
        name.truncate(dot);
    return name;
}

} // namespace kavio
