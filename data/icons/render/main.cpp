// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's SVG icon as the square PNG pictures of the icon
// theme's fixed sizes, at build time, with the renderer the program draws
// its window icon with (Qt Svg):
//
//   kavio-iconrender ICON.svg OUT_DIR SIZE...
//
// writes OUT_DIR/SIZExSIZE/apps/kavio.png for each SIZE. Exits 1, saying
// why, when the picture can't be read or a file can't be written.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: kavio-iconrender ICON.svg OUT_DIR SIZE...\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "kavio-iconrender: can't read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 4096) {
            std::fprintf(stderr, "kavio-iconrender: not a size: %s\n", argv[i]);
            return 2;
        }
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        svg.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = out.filePath(folder + QStringLiteral("/kavio.png"));
        // The PNG carries no time stamp or other text: the same picture
        // gives the same bytes on every build.
        if (!out.mkpath(folder) || !picture.convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
            std::fprintf(stderr, "kavio-iconrender: can't write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
