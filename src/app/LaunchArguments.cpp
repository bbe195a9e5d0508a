/*
 * Sorts the launch words, in a single pass and in their given order, into flags, files to open and
 * unknown words, without checking that a file exists.
 */
#include "app/LaunchArguments.h"

#include "foundation/UrlUtil.h"

#include <QDir>
#include <QUrl>

namespace kavio {

LaunchArguments LaunchArguments::parse(const QStringList& arguments, const QString& workingFolder)
{
    LaunchArguments result;
    bool onlyFiles = false;
    for (const QString& argument : arguments) {
        // An empty word would otherwise resolve to the working folder itself.
        if (argument.isEmpty())
            continue;
        // After "--" a leading dash is part of a name: "-- -a.ogg" yields a file.
        if (!onlyFiles && argument.startsWith(QLatin1Char('-'))) {
            if (argument == QLatin1String("--"))
                onlyFiles = true;
            else if (argument == QLatin1String("--version"))
                result.version = true;
            else if (argument == QLatin1String("--choose-library"))
                result.chooseLibrary = true;
            else if (argument == QLatin1String("--alternate-title"))
                result.alternateTitle = true;
            else
                result.unknown << argument;
            continue;
        }
        // Kept verbatim, since cleanPath() would collapse the address's double slash.
        if (isRemoteURL(argument)) {
            result.files << argument;
            continue;
        }
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                result.files << QDir::cleanPath(url.toLocalFile());
            else
                result.unknown << argument;
            continue;
        }
        // An absolute path ignores workingFolder; "../b.ogg" in /m/x becomes /m/b.ogg.
        result.files << QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument));
    }
    return result;
}

} // namespace kavio
