// SPDX-License-Identifier: GPL-3.0-or-later
// kavio-skingen: draws the built-in skin.
//
//   kavio-skingen --out DIR [--qrc FILE] [--archive-list FILE]
//       writes every sheet, cursor and text file into DIR; --qrc writes a Qt
//       resource file listing them under /defaultskin, --archive-list the
//       names that go into default.wsz, one a line.
//   kavio-skingen --contact-sheet OUT.png
//       renders all sheets side by side, with mock windows.

#include "ContactSheet.h"
#include "SkinPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

// Turns the command line into one of two runs: saving the contact sheet, or writing the files of
// SkinPackage and, on request, the two listings built along the way. Each file goes through
// QSaveFile, which replaces the target only on commit, so a failed write leaves an earlier file as
// it was. The process returns 0 on success, 1 when output can't be written and 2 for wrong
// arguments.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        std::fprintf(stderr, "kavio-skingen: can't write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: kavio-skingen --out DIR [--qrc FILE] [--archive-list FILE]\n"
                         "       kavio-skingen --contact-sheet OUT.png\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString outDir, qrcPath, listPath, contactPath;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Every option takes a value, so a last argument without one is an error. A repeated
        // option keeps its last value.
        if (i + 1 >= args.size())
            return usage();
        const QString value = args.at(++i);
        if (a == u"--out")
            outDir = value;
        else if (a == u"--qrc")
            qrcPath = value;
        else if (a == u"--archive-list")
            listPath = value;
        else if (a == u"--contact-sheet")
            contactPath = value;
        else
            return usage();
    }
    // Equal means both or neither were given; exactly one must be.
    if (outDir.isEmpty() == contactPath.isEmpty())
        return usage();

    if (!contactPath.isEmpty()) {
        if (!kavio::skingen::ContactSheet::render().save(contactPath, "PNG")) {
            std::fprintf(stderr, "kavio-skingen: can't write %s\n", qPrintable(contactPath));
            return 1;
        }
        return 0;
    }

    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "kavio-skingen: can't create %s\n", qPrintable(outDir));
        return 1;
    }
    const QDir out(outDir);
    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/defaultskin\">\n";
    QByteArray list;
    // File entries in a .qrc are resolved from its own directory. With the resource file at
    // build/skin.qrc and output in build/art, an entry reads art/main.bmp.
    const QDir qrcDir = QFileInfo(qrcPath.isEmpty() ? outDir : qrcPath).absoluteDir();
    for (const auto& file : kavio::skingen::SkinPackage::files()) {
        const QString path = out.absoluteFilePath(file.fileName);
        // The first failure ends the run before either listing is written, so a new listing names
        // only files that were written.
        if (!writeFile(path, file.bytes))
            return 1;
        qrc += "  <file alias=\"" + file.fileName.toUtf8() + "\">" + qrcDir.relativeFilePath(path).toUtf8() +
               "</file>\n";
        if (file.inArchive)
            list += file.fileName.toUtf8() + "\n";
    }
    qrc += "</qresource>\n</RCC>\n";
    if (!qrcPath.isEmpty() && !writeFile(qrcPath, qrc))
        return 1;
    if (!listPath.isEmpty() && !writeFile(listPath, list))
        return 1;
    return 0;
}
