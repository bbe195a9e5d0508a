// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinPackage.h"

#include "CursorSet.h"
#include "EqualizerSheets.h"
#include "FrameSheets.h"
#include "MainSheets.h"
#include "SkinTextFiles.h"

#include <QBuffer>

namespace kavio::skingen {

// Gathers the whole skin in memory. sheets() asks the drawing classes for each image, and files()
// encodes those through bmp(), then appends the two text files and the cursors, each with its
// archive flag. Nothing is kept between calls, so each call requests every sheet again.
std::vector<SkinPackage::Sheet> SkinPackage::sheets()
{
    auto sheet = [](const char* name, QImage image) {
        // The file name is the sheet name in lower case plus the extension: "NUMS_EX" becomes
        // "nums_ex.bmp".
        return Sheet{QString::fromLatin1(name), QString::fromLatin1(name).toLower() + QStringLiteral(".bmp"),
                     std::move(image)};
    };
    return {
        sheet("MAIN", MainSheets::main()),           sheet("TITLEBAR", MainSheets::titleBar()),
        sheet("CBUTTONS", MainSheets::cButtons()),   sheet("SHUFREP", MainSheets::shufRep()),
        sheet("MONOSTER", MainSheets::monoSter()),   sheet("PLAYPAUS", MainSheets::playPaus()),
        sheet("POSBAR", MainSheets::posBar()),       sheet("VOLUME", MainSheets::volume()),
        sheet("BALANCE", MainSheets::balance()),     sheet("NUMBERS", MainSheets::numbers(false)),
        sheet("NUMS_EX", MainSheets::numbers(true)), sheet("TEXT", MainSheets::text()),
        sheet("EQMAIN", EqualizerSheets::eqMain()),  sheet("EQ_EX", EqualizerSheets::eqEx()),
        sheet("PLEDIT", FrameSheets::plEdit()),      sheet("GEN", FrameSheets::gen()),
        sheet("GENEX", FrameSheets::genEx()),
    };
}

QByteArray SkinPackage::bmp(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Format_RGB32 carries no alpha, so the BMP writer stores three bytes a pixel.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    return bytes;
}

std::vector<SkinPackage::File> SkinPackage::files()
{
    std::vector<File> out;
    for (const Sheet& s : sheets())
        out.push_back({s.fileName, bmp(s.image), true});
    out.push_back({QStringLiteral("pledit.txt"), SkinTextFiles::plEdit(), true});
    out.push_back({QStringLiteral("viscolor.txt"), SkinTextFiles::visColor(), true});
    for (const CursorSet::Cursor& c : CursorSet::regions())
        out.push_back({c.fileName, CursorSet::encode(c.image, c.hotSpot), true});
    // Encoded like the region cursors, but flagged false: these are written to the output
    // directory and left out of the archive list.
    for (const CursorSet::Cursor& c : CursorSet::assets())
        out.push_back({c.fileName, CursorSet::encode(c.image, c.hotSpot), false});
    return out;
}

} // namespace kavio::skingen
