// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QImage>

#include <functional>

class QMimeData;

namespace kavio {

// The artwork view of the tag editor: shows one picture and lets the user
// replace it by dropping an image or an image file, by pasting one, or
// remove it with Delete or Backspace. Every change of the picture, by the
// user or through setImage(), calls imageChangedHandler afterwards. Dropped
// and pasted pictures are decoded by LimitedImageDecoder; a refused picture
// leaves the view as it was. Main thread only.
class EditableImageView : public QFrame {
    Q_OBJECT
public:
    explicit EditableImageView(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    // Stores `image` (a null image clears the view), then calls the handler.
    void setImage(const QImage& image);

    std::function<void()> imageChangedHandler;

    // The user's paste: takes the clipboard's picture when it has one.
    // Returns whether the image changed.
    bool paste();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool takeFrom(const QMimeData* mime);

    QImage image_;
};

} // namespace kavio
