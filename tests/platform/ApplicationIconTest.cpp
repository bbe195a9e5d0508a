// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon: every size drawn from the SVG, the small ones offered
// to the window manager at once and the large ones once a window has drawn.

#include "platform/ApplicationIcon.h"
#include "platform/ApplicationIconEngine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRasterWindow>

#include <algorithm>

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

} // namespace
} // namespace kavio
