// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the installed data files from their templates at build time, with
// what this build opens (DataFileTemplate, OpenableTypes):
//
//   kavio-datafiles TEMPLATE OUTPUT [TEMPLATE OUTPUT]...
//
// Exits 1, saying why, when a template can't be read or filled or an output
// can't be written.
#include "playback/DataFileTemplate.h"
#include "playback/OpenableTypes.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: kavio-datafiles TEMPLATE OUTPUT [TEMPLATE OUTPUT]...\n");
        return 2;
    }
    const kavio::OpenableTypes::Audio audio = kavio::OpenableTypes::playableAudio();
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString from = QString::fromLocal8Bit(argv[i]);
        const QString to = QString::fromLocal8Bit(argv[i + 1]);
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "kavio-datafiles: can't read %s: %s\n", argv[i], qPrintable(in.errorString()));
            return 1;
        }
        QString text;
        try {
            text = kavio::DataFileTemplate::fill(QString::fromUtf8(in.readAll()), audio);
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "kavio-datafiles: %s: %s\n", argv[i], e.what());
            return 1;
        }
        QSaveFile out(to);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
            std::fprintf(stderr, "kavio-datafiles: can't write %s: %s\n", argv[i + 1], qPrintable(out.errorString()));
            return 1;
        }
    }
    return 0;
}
