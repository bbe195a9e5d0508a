// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/editor/EditableImageView.h"

#include "platform/log/Logger.h"
#include "tags/editor/LimitedImageDecoder.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

namespace kavio {

namespace {
// Shows one picture in a frame and lets the user replace it by paste or drop, or clear it with
// Delete or Backspace. Paste and drop meet in takeFrom(), which decodes the data and logs a
// failure without touching the shown picture. Successful changes and clearing end in setImage(),
// which asks for a repaint and then calls imageChangedHandler if one is set.
const Logger& log()
{
    static const Logger logger{"EditableImageView"};
    return logger;
}
} // namespace

EditableImageView::EditableImageView(QWidget* parent)
    : QFrame(parent)
{
    setAcceptDrops(true);
    // Key presses arrive only with focus, so paste and delete depend on this.
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
}

void EditableImageView::setImage(const QImage& image)
{
    image_ = image;
    update();
    // Runs after image_ is set, so the handler already finds the new picture in place; a null
    // image counts as a change too.
    if (imageChangedHandler) {
        imageChangedHandler();
    }
}

bool EditableImageView::takeFrom(const QMimeData* mime)
{
    if (!mime) {
        return false;
    }
    QString error;
    const QImage image = LimitedImageDecoder::fromMimeData(*mime, &error);
    if (image.isNull()) {
        log().error("Can't take the picture: %@", {error.toStdString()});
        return false;
    }
    setImage(image);
    return true;
}

bool EditableImageView::paste() { return takeFrom(QGuiApplication::clipboard()->mimeData()); }

void EditableImageView::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRect area = contentsRect().adjusted(2, 2, -2, -2);
    QSize size = image_.size();
    // A 400x200 image in a 100x100 area is drawn 100x50 and centred; smaller images are enlarged.
    size.scale(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(area.center());
    painter.drawImage(target, image_);
}

void EditableImageView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        setImage(QImage());
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void EditableImageView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && LimitedImageDecoder::mayHoldImage(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void EditableImageView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && LimitedImageDecoder::mayHoldImage(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void EditableImageView::dropEvent(QDropEvent* event)
{
    // When decoding fails the proposed action is not accepted, although the drag over the view
    // was.
    if (takeFrom(event->mimeData())) {
        event->acceptProposedAction();
    }
}

} // namespace kavio
