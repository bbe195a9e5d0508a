// SPDX-License-Identifier: GPL-3.0-or-later
#include "tageditor/EditableImageView.h"

#include "dialogs/OpenPanel.h"
#include "dialogs/SavePanel.h"
#include "dialogs/SavePanelAccessoryView.h"
#include "foundation/AtomicFile.h"
#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "platform/log/Logger.h"
#include "tags/TagPictures.h"
#include "tageditor/LimitedImageDecoder.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace kavio {

namespace {
// A widget that shows one picture and lets the user replace it by click, paste, drop or menu, save
// it to a file or remove it. Incoming pictures go through LimitedImageDecoder, and when that
// yields no image the current one stays. Each change made here ends in setImage(), which stores
// the decoded image_ together with encoded_, the bytes it came from, then repaints and calls
// imageChangedHandler. Painting uses image_, while saving prefers encoded_, so that a picture kept
// in its own format isn't compressed again.
const Logger& log()
{
    static const Logger logger{"EditableImageView"};
    return logger;
}

QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

// The picture as a file of the type its name asks for: its own bytes when
// they are of that type, else encoded anew (PNG for ".png", JPEG otherwise).
QByteArray fileBytes(const QImage& image, const QByteArray& encoded, const QString& path)
{
    // Case doesn't matter, so "Cover.PNG" is a PNG. A name without a suffix counts as JPEG.
    const bool png = QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    const QString own = TagPictures::mimeTypeOf(encoded);
    // The picture's own bytes are used only when they match the type asked for; a BMP saved as
    // cover.jpg is encoded from the decoded pixels.
    if (own == QLatin1String(png ? "image/png" : "image/jpeg"))
        return encoded;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, png ? "PNG" : "JPEG"))
        return {};
    return bytes;
}
} // namespace

EditableImageView::EditableImageView(QWidget* parent)
    : QFrame(parent)
{
    // Drag events reach only widgets that accept drops, and key presses only those that can take
    // the focus. The drop and key handlers below depend on these two calls.
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setCursor(Qt::PointingHandCursor);
    setToolTip(text("MetadataCoverHintKey"));
}

const QStringList& EditableImageView::imageFileTypes()
{
    static const QStringList types{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("webp")};
    return types;
}

// Replaces the picture, or removes it when the image is null. The handler comes last, so it
// already finds the new picture in place. It is called on every use, even when an empty view is
// emptied again.
void EditableImageView::setImage(const QImage& image, const QByteArray& encoded)
{
    image_ = image;
    // A null image drops the bytes as well, or the old picture's bytes would outlive it.
    encoded_ = image.isNull() ? QByteArray() : encoded;
    update();
    if (imageChangedHandler) {
        imageChangedHandler();
    }
}

// Takes the picture from clipboard or drag data. False means that nothing changed, and dropEvent()
// uses it to refuse the drop. Null data is allowed.
bool EditableImageView::takeFrom(const QMimeData* mime)
{
    if (!mime) {
        return false;
    }
    QString error;
    QByteArray encoded;
    const QImage image = LimitedImageDecoder::fromMimeData(*mime, &error, &encoded);
    if (image.isNull()) {
        log().error("Can't take the picture: %@", {error.toStdString()});
        return false;
    }
    setImage(image, encoded);
    return true;
}

bool EditableImageView::paste() { return takeFrom(QGuiApplication::clipboard()->mimeData()); }

// Also serves the view's click and the menu's first entry. False means that the user chose nothing
// or that the file gave no image; in both cases the current picture stays.
bool EditableImageView::chooseImageFile()
{
    OpenPanel panel;
    panel.setObjectName(QStringLiteral("CoverChooser"));
    panel.setWindowTitle(text("MetadataCoverChooseTitleKey"));
    panel.setAllowsMultipleSelection(false);
    panel.setAllowedFileTypes(imageFileTypes());
    QString chosen;
    // chosen is a local captured by reference and read straight after run(), so the handler has to
    // be called before run() returns. value(0) gives an empty string for an empty list, where an
    // index would be out of range.
    panel.selectedHandler = [&](const QStringList& paths) { chosen = paths.value(0); };
    panel.run();
    if (chosen.isEmpty()) {
        return false;
    }
    QString error;
    QByteArray encoded;
    const QImage image = LimitedImageDecoder::decodeFile(chosen, &error, &encoded);
    if (image.isNull()) {
        log().error("Can't take the picture of %@: %@", {chosen, error});
        return false;
    }
    setImage(image, encoded);
    return true;
}

bool EditableImageView::saveImageToFile()
{
    if (image_.isNull()) {
        return false;
    }
    // Decided by the bytes, not by the decoded image. Whatever isn't PNG, a GIF for instance, is
    // offered as JPEG first.
    const bool png = TagPictures::mimeTypeOf(encoded_) == QLatin1String("image/png");
    SavePanel panel;
    panel.savePanel()->setObjectName(QStringLiteral("CoverSaver"));
    panel.savePanel()->setWindowTitle(text("MetadataCoverSaveTitleKey"));
    panel.accessoryView()->checkBox()->hide();
    const SavePanel::Format jpeg{QStringLiteral("jpg"), QStringLiteral("JPEG")};
    const SavePanel::Format pngFormat{QStringLiteral("png"), QStringLiteral("PNG")};
    // The picture's own type leads and the suggested name below agrees with it, so accepting the
    // defaults writes a PNG or JPEG with its bytes unchanged.
    panel.setFormats(png ? std::vector<SavePanel::Format>{pngFormat, jpeg}
                         : std::vector<SavePanel::Format>{jpeg, pngFormat});
    panel.savePanel()->selectFile(png ? QStringLiteral("cover.png") : QStringLiteral("cover.jpg"));
    QString path;
    panel.completionHandler = [&](const QString& chosen) { path = chosen; };
    panel.run();
    if (path.isEmpty()) {
        return false;
    }
    // The suffix of the final path decides the type, not the format that was suggested.
    const QByteArray bytes = fileBytes(image_, encoded_, path);
    // A failed encoding fills error in advance, which keeps the write below from running and leads
    // to the same log line and alert as a failed write.
    QString error = bytes.isEmpty() ? QStringLiteral("the picture can't be encoded") : QString();
    if (error.isEmpty() && AtomicFile::write(path, bytes, error)) {
        return true;
    }
    log().error("Can't save the cover to %@: %@", {path, error});
    QMessageBox alert(QMessageBox::Warning, QString(),
                      StringTable::format(StringTable::main, QStringLiteral("MetadataCoverSaveFailedKey"), path, error),
                      QMessageBox::Ok, this);
    alert.setObjectName(QStringLiteral("CoverSaveFailedAlert"));
    alert.exec();
    return false;
}

// The menu is created on first use and belongs to the view. Labels and enabled states are set anew
// on each call, because they depend on whether there is a picture now.
QMenu* EditableImageView::contextMenu()
{
    if (!menu_) {
        menu_ = new QMenu(this);
        menu_->setObjectName(QStringLiteral("CoverMenu"));
        // Entries start without a label; the loop below finds them by object name and fills it in.
        // A new entry therefore needs a branch there too, or it shows up blank.
        auto entry = [this](const char* name, auto action) {
            QAction* item = menu_->addAction(QString());
            item->setObjectName(QString::fromLatin1(name));
            connect(item, &QAction::triggered, this, action);
        };
        entry("AddCover", [this] { chooseImageFile(); });
        entry("SaveCoverToFile", [this] { saveImageToFile(); });
        menu_->addSeparator();
        entry("RemoveCover", [this] { setImage(QImage()); });
    }
    const bool has = !image_.isNull();
    // The separator is among the actions as well; its name matches no branch, so it is left alone.
    for (QAction* item : menu_->actions()) {
        if (item->objectName() == QLatin1String("AddCover")) {
            item->setText(text(has ? "MetadataCoverReplaceKey" : "MetadataCoverAddKey"));
        } else if (item->objectName() == QLatin1String("SaveCoverToFile")) {
            item->setText(text("MetadataCoverSaveKey"));
            item->setEnabled(has);
        } else if (item->objectName() == QLatin1String("RemoveCover")) {
            item->setText(text("MetadataCoverRemoveKey"));
            item->setEnabled(has);
        }
    }
    return menu_;
}

void EditableImageView::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Keeps two pixels clear inside the frame, so the picture doesn't touch the border.
    const QRect area = contentsRect().adjusted(2, 2, -2, -2);
    if (image_.isNull()) {
        // Says what the empty view takes.
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(area.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, text("MetadataCoverHintKey"));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QSize size = image_.size();
    // Scales up as well as down: in an area of 200 by 200, a 400 by 300 picture becomes 200 by 150
    // with 25 free pixels above and below, and a 40 by 30 one ends up just as large.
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
        // The key counts as handled even when the clipboard held no picture.
        event->accept();
        return;
    }
    // The base class ignores keys it has no use for, which passes them on to the parent widget.
    QFrame::keyPressEvent(event);
}

// The widget under the press also receives the release when the pointer has left it. Testing the
// position lets the user cancel a click by dragging away before letting go.
void EditableImageView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click (a double click's first one included) opens the chooser.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        chooseImageFile();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void EditableImageView::contextMenuEvent(QContextMenuEvent* event)
{
    // popup() returns at once while the menu stays open, which works because the menu is a member
    // and not a local.
    contextMenu()->popup(event->globalPos());
    event->accept();
}

void EditableImageView::dragEnterEvent(QDragEnterEvent* event)
{
    // This test only says that the data may hold a picture; decoding waits for the drop, which can
    // still fail.
    if (event->mimeData() && LimitedImageDecoder::mayHoldImage(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void EditableImageView::dragMoveEvent(QDragMoveEvent* event)
{
    // The same test as on entry, so the answer doesn't change while the pointer moves over the
    // view.
    if (event->mimeData() && LimitedImageDecoder::mayHoldImage(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void EditableImageView::dropEvent(QDropEvent* event)
{
    // Accepted only once the picture has been taken, so the source of the drag isn't told of a
    // success when decoding failed.
    if (takeFrom(event->mimeData())) {
        event->acceptProposedAction();
    }
}

} // namespace kavio
