// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/ClassicSkinCheck.h"

#include "foundation/DirectoryWalk.h"
#include "skin/SkinFileIndex.h"
#include "skin/SkinLoader.h"
#include "skin/SkinSheet.h"

namespace kavio {

// An empty result means the folder is usable: the first image that decodes ends the search,
// however many others are broken.
QString ClassicSkinCheck::unusableReason(const QString& folder)
{
    const SkinFileIndex index = SkinFileIndex::build(DirectoryWalk::toPath(folder));
    bool anyFound = false;
    QString firstProblem;
    for (const QString& name : SkinLoader::sheetNames()) {
        for (const std::filesystem::path& path : SkinLoader::sheetFiles(index, name)) {
            anyFound = true;
            const QString fileName = DirectoryWalk::toQString(path.filename());
            const std::optional<QByteArray> bytes = SkinFileIndex::readFile(path, SkinLoader::kMaxSheetBytes);
            // Stands as the reason when readFile() gives no bytes, since decode() is then never
            // called.
            std::string why = "the file can't be read";
            // The format hint is the file's extension without its dot: ".bmp" gives "bmp".
            if (bytes && SkinSheet::decode(*bytes, &why, SkinLoader::kMaxDecodedBytes,
                                           QByteArray::fromStdString(path.extension().string().substr(1))))
                return {};
            // Only the first failure is kept, as "main.bmp: the file can't be read", and it is
            // reported only if no later image decodes.
            if (firstProblem.isEmpty())
                firstProblem = QStringLiteral("%1: %2").arg(fileName, QString::fromStdString(why));
        }
    }
    // Tells a folder with no skin images from one whose images all failed.
    if (!anyFound)
        return QStringLiteral("it holds none of the skin's images (such as main.bmp or main.png)");
    return QStringLiteral("none of its images can be read (%1)").arg(firstProblem);
}

} // namespace kavio
