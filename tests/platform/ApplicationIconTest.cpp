// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon: every size drawn from the SVG, the small ones offered
// to the window manager at once and the large ones once a window has drawn.

#include "platform/ApplicationIcon.h"
#include "platform/ApplicationIconEngine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>

namespace kavio {
namespace {

QList<int> offeredSides(const QIcon& icon)
{
    QList<int> sides;
    for (const QSize& size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        sides.append(size.width());
    }
    return sides;
}

// Whether a Qt image format plug-in is loaded into this process.
bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true;
    return maps.readAll().contains("/imageformats/");
}

int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(ApplicationIcon, EverySizeIsDrawnFromThePicture)
{
    const QIcon icon = ApplicationIcon::icon();
    ASSERT_FALSE(icon.isNull());
    for (const int side : ApplicationIcon::sizes()) {
        SCOPED_TRACE(side);
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        ASSERT_EQ(image.size(), QSize(side, side));
        const int opaque = opaquePixels(image);
        // Drawn, and not a filled square.
        EXPECT_GT(opaque, side * side / 8);
        EXPECT_LT(opaque, side * side);
    }
    // A size between the drawn ones comes from the next larger one.
    EXPECT_EQ(icon.pixmap(QSize(40, 40)).size(), QSize(40, 40));
}

// The pictures the program carries are the SVG's as Qt SVG draws it, pixel
// for pixel in the form the window manager gets (non-premultiplied ARGB).
TEST(ApplicationIcon, PicturesAreTheSvgDrawnAtEachSize)
{
    QSvgRenderer svg(QStringLiteral(KAVIO_ICON_SVG));
    ASSERT_TRUE(svg.isValid());
    const QIcon icon = ApplicationIcon::icon();
    ASSERT_FALSE(icon.isNull());
    for (const int side : ApplicationIcon::sizes()) {
        SCOPED_TRACE(side);
        QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter);
        }
        const QImage carried = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(carried, drawn.convertToFormat(QImage::Format_ARGB32));
    }
}

// Reading the pictures loads none of Qt's image format plug-ins (nor Qt SVG
// behind one of them): what they cost in memory buys the icon nothing.
TEST(ApplicationIcon, ReadingThePicturesLoadsNoImagePlugin)
{
    ASSERT_FALSE(imagePluginLoaded());
    const QIcon icon = ApplicationIcon::icon();
    ASSERT_FALSE(icon.isNull());
    for (const int side : ApplicationIcon::sizes())
        EXPECT_EQ(icon.pixmap(QSize(side, side)).size(), QSize(side, side));
    EXPECT_FALSE(imagePluginLoaded());
}

// A picture missing from the set, or of another size than it names, leaves
// the icon empty (and logged), not one with holes.
TEST(ApplicationIcon, MissingOrWrongPictureMakesNoIcon)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto& [name, side] : {std::pair{"16", 16}, {"24", 24}, {"32", 31}}) {
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(qRgba(200, 40, 40, 255));
        ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("%1.png").arg(name)), "PNG"));
    }
    struct Case {
        const char* what;
        QList<int> sizes;
        bool valid;
    };
    const Case cases[] = {
        {"every picture there", {16, 24}, true},
        {"one missing", {16, 23, 24}, false},
        {"one of another size", {16, 32}, false},
        {"no size", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The engine of the case before is gone: nothing read is shared.
        ApplicationIconEngine engine(folder.filePath(QStringLiteral("%1.png")), c.sizes);
        EXPECT_EQ(engine.valid(), c.valid);
        EXPECT_EQ(engine.isNull(), !c.valid);
    }
}

TEST(ApplicationIcon, TheLargeSizesAreOfferedOnceAWindowHasDrawn)
{
    const QIcon icon = ApplicationIcon::icon();
    ASSERT_FALSE(icon.isNull());
    QList<int> early = offeredSides(icon);
    QList<int> small;
    for (const int side : ApplicationIcon::sizes())
        if (side <= ApplicationIconEngine::largestEarlySize)
            small.append(side);
    EXPECT_EQ(early, small);

    QGuiApplication::setWindowIcon(icon);
    QRasterWindow window;
    window.resize(50, 40);
    window.show();
    const QDeadlineTimer deadline(30000);
    while (offeredSides(icon) != ApplicationIcon::sizes() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(offeredSides(icon), ApplicationIcon::sizes());
    // A copy made later, and the application's own, offer them all too.
    EXPECT_EQ(offeredSides(ApplicationIcon::icon()), ApplicationIcon::sizes());
    EXPECT_EQ(offeredSides(QGuiApplication::windowIcon()), ApplicationIcon::sizes());
    QGuiApplication::setWindowIcon(QIcon());
}

// Once the windows there are have every size, only the small pictures stay
// read; a large one asked for later is read again, the same picture.
TEST(ApplicationIcon, TheLargePicturesAreNotKeptOnceTheWindowsHaveThem)
{
    const QIcon icon = ApplicationIcon::icon();
    ASSERT_FALSE(icon.isNull());
    ApplicationIconEngine engine(QString::fromLatin1(ApplicationIcon::resourcePattern), ApplicationIcon::sizes());
    const QList<int> sides = ApplicationIcon::sizes();
    QList<int> small;
    for (const int side : sides)
        if (side <= ApplicationIconEngine::largestEarlySize)
            small.append(side);
    ASSERT_LT(small.size(), sides.size());
    const int largest = sides.back();
    const QImage before = icon.pixmap(QSize(largest, largest)).toImage();
    EXPECT_TRUE(engine.keptSizes().contains(largest)); // shared with the icon's engine

    QGuiApplication::setWindowIcon(icon);
    QRasterWindow window;
    window.resize(50, 40);
    window.show();
    const QDeadlineTimer deadline(30000);
    while (offeredSides(icon) != sides && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(offeredSides(icon), sides);
    for (const int side : small)
        icon.pixmap(QSize(side, side));
    EXPECT_EQ(engine.keptSizes(), small);
    EXPECT_EQ(icon.pixmap(QSize(largest, largest)).toImage(), before);
    EXPECT_EQ(engine.keptSizes(), small);
    QGuiApplication::setWindowIcon(QIcon());
}

} // namespace
} // namespace kavio
