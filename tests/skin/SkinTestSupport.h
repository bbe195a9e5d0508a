// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fixtures/skins/FixtureSkin.h"
#include "skin/SkinLoader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <filesystem>

namespace kavio::test {

// Each test gets an empty skin folder of its own; skin() loads what the
// test wrote into it so far.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override { skinDir = makeTempDir("skin"); }
    // The skin of skinDir as it is now (loaded anew on each call).
    const Skin& skin()
    {
        loaded_ = SkinLoader::load(skinDir);
        return *loaded_;
    }
    std::shared_ptr<const Skin> loadedSkin()
    {
        skin();
        return loaded_;
    }
    std::filesystem::path skinDir;

private:
    std::shared_ptr<const Skin> loaded_;
};

// The region of every paint event a widget gets (installed as its event
// filter), and how many there were.
class PaintRegions : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++events;
        }
        return false;
    }
    QRegion painted;
    int events = 0;
};

// The widget drawn alone on a transparent image (no window background), in
// device pixels.
inline QImage renderAlone(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Every device pixel of `dst` (skin pixels) shows pixel (src + offset) of
// coded sheet `sheet`, each source pixel a scale x scale block.
inline ::testing::AssertionResult showsSprite(const QImage& render, const QRect& dst, int sheet, const QPoint& src,
                                              int scale)
{
    for (int y = dst.y() * scale; y < (dst.y() + dst.height()) * scale; ++y) {
        for (int x = dst.x() * scale; x < (dst.x() + dst.width()) * scale; ++x) {
            const auto got = skins::decodeColor(render.pixel(x, y));
            const skins::CodedPixel want{sheet, src.x() + x / scale - dst.x(), src.y() + y / scale - dst.y()};
            if (!got || !(*got == want)) {
                return ::testing::AssertionFailure()
                       << "device pixel (" << x << ", " << y << ") shows "
                       << (got ? "sheet " + std::to_string(got->sheet) + " (" + std::to_string(got->x) + ", " +
                                     std::to_string(got->y) + ")"
                               : std::string("nothing"))
                       << ", want sheet " << want.sheet << " (" << want.x << ", " << want.y << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// No pixel of `dst` (skin pixels) was drawn.
inline ::testing::AssertionResult showsNothing(const QImage& render, const QRect& dst, int scale)
{
    for (int y = dst.y() * scale; y < (dst.y() + dst.height()) * scale; ++y)
        for (int x = dst.x() * scale; x < (dst.x() + dst.width()) * scale; ++x)
            if (qAlpha(render.pixel(x, y)) != 0)
                return ::testing::AssertionFailure() << "device pixel (" << x << ", " << y << ") was drawn";
    return ::testing::AssertionSuccess();
}

} // namespace kavio::test
