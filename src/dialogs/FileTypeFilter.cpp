// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/FileTypeFilter.h"

#include "foundation/UrlUtil.h"

namespace kavio {

// Builds file dialog filters from lists of extensions and completes a chosen path with an
// extension from such a list.
QString fileTypeFilter(const QString& label, const QStringList& types)
{
    QStringList patterns;
    for (const QString& type : types) {
        const QString lower = QStringLiteral("*.") + type.toLower();
        const QString upper = QStringLiteral("*.") + type.toUpper();
        // Skips repeats: "mp3" and "MP3" in one list give "*.mp3 *.MP3" once.
        if (!patterns.contains(lower))
            patterns << lower;
        if (!patterns.contains(upper))
            patterns << upper;
    }
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    // The two-argument arg() substitutes in one pass, so a "%2" inside the label stays as it is.
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
}

QString withAllowedExtension(const QString& path, const QStringList& types)
{
    if (types.isEmpty())
        return path;
    const QString extension = pathExtension(path);
    for (const QString& type : types)
        if (extension.compare(type, Qt::CaseInsensitive) == 0)
            return path;
    return path + QLatin1Char('.') + types.front();
}

} // namespace kavio
