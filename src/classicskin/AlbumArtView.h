// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace kavio {

// The album-art window's content: the active item's picture, scaled up or
// down to fit while keeping its proportions, centred; nothing without a
// picture. Main thread.
class AlbumArtView : public QWidget {
    Q_OBJECT
public:
    explicit AlbumArtView(QWidget* parent = nullptr);

    void setImage(std::optional<QImage> image);
    const std::optional<QImage>& image() const { return image_; }
    // Where the picture is drawn in a view of `size`.
    static QRectF fittedRect(const QSizeF& image, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> image_;
};

} // namespace kavio
