// SPDX-License-Identifier: GPL-3.0-or-later
// A rectangle of a window's backing store put straight onto its X window:
// the server's window shows the new pixels at once and keeps them when Qt
// shows that part again from its own copy (after the window was covered),
// and what can't go that way is refused with nothing sent. Runs under Xvfb
// on the xcb platform (no window manager).
#include "classicskin/X11ImagePut.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace kavio::test {
namespace {

// A window whose paint shows `picture`, as the analyser's paint shows its own.
class PictureWindow : public QWidget {
public:
    PictureWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint)
        , picture(80, 40, QImage::Format_RGB32)
    {
        picture.fill(QColor(10, 20, 30));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(picture.size());
    }
    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, picture);
    }
};

xcb_connection_t* connection() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

// The screen's pixel at (x, y) of the window, as 0xRRGGBB (what shows
// there, the window or what lies over it); none when it can't be read.
std::optional<unsigned> serverPixel(QWidget& window, int x, int y)
{
    xcb_connection_t* c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QPoint at = window.geometry().topLeft() + QPoint(x, y);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u), nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<unsigned> pixel;
    if (xcb_get_image_data_length(reply) >= 4) {
        uint32_t word = 0;
        std::memcpy(&word, xcb_get_image_data(reply), 4);
        pixel = word & 0xffffffu;
    }
    std::free(reply);
    return pixel;
}

// Paints `rect` of the window's backing store in `color`, as the analyser
// does, and of its picture too; then puts it on screen.
bool paintAndPut(PictureWindow& window, const QRect& rect, QColor color)
{
    QPainter(&window.picture).fillRect(rect, color);
    QBackingStore* store = window.backingStore();
    store->beginPaint(QRegion(rect));
    auto* image = static_cast<QImage*>(store->paintDevice());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            reinterpret_cast<QRgb*>(image->scanLine(y))[x] = color.rgb();
    store->endPaint();
    return X11ImagePut::instance().put(*window.windowHandle(), *image, rect);
}

TEST(X11ImagePutTest, ThePutRectangleShowsAtOnceAndStaysWhenTheWindowShowsAgain)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X server";
    PictureWindow window;
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverPixel(window, 5, 5) == 0x0a141eu; }, 10000))
        << "the window's first paint never reached the server";
    ASSERT_EQ(window.backingStore()->paintDevice()->devType(), QInternal::Image);

    const QRect rect(20, 10, 30, 12);
    ASSERT_TRUE(paintAndPut(window, rect, QColor(200, 100, 50)));
    // The put goes out with no event loop pass: the server has it by the next reply.
    EXPECT_EQ(serverPixel(window, 20, 10), 0xc86432u);
    EXPECT_EQ(serverPixel(window, 49, 21), 0xc86432u);
    EXPECT_EQ(serverPixel(window, 19, 10), 0x0a141eu) << "outside the rectangle";
    EXPECT_EQ(serverPixel(window, 50, 22), 0x0a141eu) << "outside the rectangle";

    // Covered and uncovered: Qt shows the window again from what it holds,
    // which must be the put pixels, not those of before.
    QWidget cover(nullptr, Qt::FramelessWindowHint);
    cover.setGeometry(window.geometry().adjusted(-5, -5, 5, 5));
    QPalette green;
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    cover.setPalette(green);
    cover.setAutoFillBackground(true);
    cover.show();
    cover.raise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverPixel(window, 25, 15) == 0x00ff00u; }, 10000))
        << "the cover never lay over the window";
    cover.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverPixel(window, 5, 5) == 0x0a141eu; }, 10000))
        << "the window never showed again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return serverPixel(window, 25, 15) == 0xc86432u; }, 10000))
        << "the window shows the pixels from before the put";
    EXPECT_EQ(serverPixel(window, 49, 21), 0xc86432u);
}

TEST(X11ImagePutTest, WhatCantGoStraightIsRefusedWithNothingSent)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X server";
    PictureWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverPixel(window, 1, 1) == 0x0a141eu; }, 10000));
    QImage other(80, 40, QImage::Format_RGB888);
    other.fill(Qt::white);
    QImage words(80, 40, QImage::Format_RGB32);
    words.fill(Qt::white);
    const struct {
        const char* what;
        const QImage& image;
        QRect rect;
        QPoint probe; // a pixel of the window the put would have changed
    } cases[] = {
        {"pixels of three bytes", other, QRect(0, 0, 10, 10), QPoint(1, 1)},
        {"a rectangle past the image", words, QRect(75, 35, 10, 10), QPoint(77, 37)},
        {"an empty rectangle", words, QRect(0, 0, 0, 10), QPoint(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(X11ImagePut::instance().put(*window.windowHandle(), c.image, c.rect));
        EXPECT_EQ(serverPixel(window, c.probe.x(), c.probe.y()), 0x0a141eu);
    }
}

} // namespace
} // namespace kavio::test
