// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace kavio::skingen {

// Every file of the built-in skin, named in lower case as a skin archive
// names them.
class SkinPackage {
public:
    struct Sheet {
        QString name; // the sheet name the skin loader asks for, e.g. "MAIN"
        QString fileName; // "main.bmp"
        QImage image;
    };
    struct File {
        QString fileName;
        QByteArray bytes;
        bool inArchive; // also packed into default.wsz
    };

    static std::vector<Sheet> sheets();
    static std::vector<File> files();
    // An opaque sheet as a 24-bit BMP.
    static QByteArray bmp(const QImage& image);
};

} // namespace kavio::skingen
