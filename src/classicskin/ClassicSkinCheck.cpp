// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/ClassicSkinCheck.h"

#include "foundation/FileManager.h"
#include "foundation/RegularFile.h"
#include "skin/SkinSheet.h"

namespace kavio {

namespace {

// A sheet is at most 4096 x 4096 pixels; its file, however stored, is
// below this.
constexpr qint64 kMaxSheetFileBytes = 80LL * 1024 * 1024;

} // namespace

const QStringList& ClassicSkinCheck::sheetNames()
{
    static const QStringList names{
        QStringLiteral("main.bmp"),     QStringLiteral("cbuttons.bmp"), QStringLiteral("titlebar.bmp"),
        QStringLiteral("numbers.bmp"),  QStringLiteral("nums_ex.bmp"),  QStringLiteral("text.bmp"),
        QStringLiteral("posbar.bmp"),   QStringLiteral("volume.bmp"),   QStringLiteral("balance.bmp"),
        QStringLiteral("monoster.bmp"), QStringLiteral("playpaus.bmp"), QStringLiteral("shufrep.bmp"),
        QStringLiteral("eqmain.bmp"),   QStringLiteral("eq_ex.bmp"),    QStringLiteral("pledit.bmp"),
        QStringLiteral("gen.bmp"),      QStringLiteral("genex.bmp"),
    };
    return names;
}

QString ClassicSkinCheck::unusableReason(const QString& folder)
{
    bool anyFound = false;
    QString firstProblem;
    for (const QString& name : sheetNames()) {
        const std::optional<QString> path = FileManager::findFile(folder, name);
        if (!path)
            continue;
        anyFound = true;
        QString error;
        const std::optional<QByteArray> bytes = RegularFile::read(*path, kMaxSheetFileBytes, error);
        std::string why;
        if (bytes && SkinSheet::decode(*bytes, &why))
            return {};
        if (firstProblem.isEmpty())
            firstProblem = QStringLiteral("%1: %2").arg(name, bytes ? QString::fromStdString(why) : error);
    }
    if (!anyFound)
        return QStringLiteral("it holds none of the skin's images (such as main.bmp)");
    return QStringLiteral("none of its images can be read (%1)").arg(firstProblem);
}

} // namespace kavio
