// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/AlbumArtView.h"

#include "classicskin/ControlNames.h"

#include <QPainter>

namespace kavio {

AlbumArtView::AlbumArtView(QWidget* parent)
    : QWidget(parent)
{
    ControlNames::name(this, ControlNames::Control::albumArt);
}

void AlbumArtView::setImage(std::optional<QImage> image)
{
    // A null image is stored as no image, so paintEvent() has only the optional to test.
    if (image && image->isNull())
        image.reset();
    image_ = std::move(image);
    update();
}

// The spare space is split evenly on both sides. A 200x100 picture in a 100x100 view is scaled to
// 100x50 and drawn at (0, 25).
QRectF AlbumArtView::fittedRect(const QSizeF& image, const QSizeF& size)
{
    // With a zero width or height there is no proportion to keep; the result is an empty
    // rectangle.
    if (image.isEmpty() || size.isEmpty())
        return {};
    const QSizeF fitted = image.scaled(size, Qt::KeepAspectRatio);
    return {(size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted.width(),
            fitted.height()};
}

void AlbumArtView::paintEvent(QPaintEvent*)
{
    if (!image_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedRect(image_->size(), size()), *image_);
}

} // namespace kavio
