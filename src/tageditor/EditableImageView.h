// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFrame>
#include <QImage>

#include <functional>

class QMenu;
class QMimeData;

namespace kavio {

// The artwork view of the tag editor: shows one picture and lets the user
// choose one from an image file (a click on the view, or Add/Replace in its
// context menu), drop an image or an image file, paste one, save it to a
// file (Save to File), or remove it (Remove, Delete or Backspace). Every
// change of the picture, by the user or through setImage(), calls
// imageChangedHandler afterwards. Dropped, pasted and chosen pictures are
// decoded by LimitedImageDecoder; a refused picture leaves the view as it
// was. The bytes a picture came from are kept beside it, so a file's cover
// is written and saved as it was, not encoded again. Main thread only.
class EditableImageView : public QFrame {
    Q_OBJECT
public:
    explicit EditableImageView(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    // The encoded bytes the picture was taken from; empty when it came as
    // pixels (an image in memory) or there is none.
    const QByteArray& encodedBytes() const { return encoded_; }
    // Stores `image` (a null image clears the view) and the bytes it was
    // decoded from, if known, then calls the handler.
    void setImage(const QImage& image, const QByteArray& encoded = {});

    std::function<void()> imageChangedHandler;

    // The user's paste: takes the clipboard's picture when it has one.
    // Returns whether the image changed.
    bool paste();
    // Asks for an image file (modal) and takes its picture; false when
    // none was chosen or it can't be read (logged, the view unchanged).
    bool chooseImageFile();
    // Asks where to save the picture (modal) and writes it there: its own
    // bytes, else encoded by the chosen name's extension (PNG or JPEG).
    // False when there is no picture, nothing was chosen or the write
    // failed (the user is told).
    bool saveImageToFile();
    // The context menu (entries "AddCover", "SaveCoverToFile",
    // "RemoveCover"), set up for the present picture; kept by the view.
    QMenu* contextMenu();

    // The file types the chooser offers.
    static const QStringList& imageFileTypes();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool takeFrom(const QMimeData* mime);

    QImage image_;
    QByteArray encoded_;
    QMenu* menu_ = nullptr;
};

} // namespace kavio
