// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MprisArtwork.h"

#include "foundation/AtomicFile.h"
#include "platform/PrivateFolder.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace kavio {

namespace {
// Turns a cover image into a PNG file and hands out its file URL. show() scales and encodes the
// image, derives the file name from the PNG bytes, and asks prepareFolder() for the folder just
// before writing. current_ and currentImage_ remember the last file and its source image, so a
// repeated picture costs little. clear() drops the file, and discard(), which the destructor also
// runs, drops the folder too.
const Logger& log()
{
    static const Logger logger{"MprisArtwork"};
    return logger;
}
const QString filePrefix = QStringLiteral("art-");
} // namespace

MprisArtwork::MprisArtwork()
    : MprisArtwork(PrivateFolder::path(QStringLiteral("Kavio-art")))
{
}

MprisArtwork::MprisArtwork(QString folder)
    : folder_(std::move(folder))
{
}

MprisArtwork::~MprisArtwork() { discard(); }

void MprisArtwork::discard()
{
    clear();
    // The folder goes with the last picture, when this object made it.
    if (prepared_) {
        // Reset first, so the destructor after an explicit discard() doesn't remove the folder
        // again, and a later show() sweeps it anew.
        prepared_ = false;
        QString error;
        if (!PrivateFolder::remove(folder_, &error))
            log().error("Can't remove the cover picture folder: %@", {error});
    }
}

// Ensures the folder before each write, but sweeps it only on the first; no current file can exist
// then, so the sweep can't take it.
bool MprisArtwork::prepareFolder()
{
    QString error;
    if (!PrivateFolder::ensure(folder_, &error)) {
        log().error("Can't write the cover picture: %@", {error});
        return false;
    }
    if (!prepared_) {
        const QDir dir(folder_);
        for (const QString& name : dir.entryList({filePrefix + QStringLiteral("*.png")}, QDir::Files | QDir::System))
            QFile::remove(dir.filePath(name));
        prepared_ = true;
    }
    return true;
}

std::optional<QUrl> MprisArtwork::show(const QImage& image)
{
    if (image.isNull()) {
        clear();
        return std::nullopt;
    }
    // Copies of a QImage share its cache key until one is changed. The file check makes a picture
    // deleted from outside get written again.
    if (!current_.isEmpty() && image.cacheKey() == currentImage_ && QFile::exists(current_))
        return QUrl::fromLocalFile(current_);
    // Keeps the proportions: 3000 x 1500 becomes 1024 x 512. Smaller pictures are not enlarged.
    const QImage picture = (image.width() > maximumSide || image.height() > maximumSide)
                               ? image.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : image;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        log().error("Can't write the cover picture: %@", {QStringLiteral("the picture can't be encoded")});
        clear();
        return std::nullopt;
    }
    const QString name = filePrefix +
                         QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha1).toHex().left(20)) +
                         QStringLiteral(".png");
    const QString path = QDir(folder_).filePath(name);
    // Another QImage with the same pixels can encode to the same bytes and so the same name;
    // remembering its key spares the next call the encoding.
    if (path == current_ && QFile::exists(path)) {
        currentImage_ = image.cacheKey();
        return QUrl::fromLocalFile(path);
    }
    if (!prepareFolder()) {
        clear();
        return std::nullopt;
    }

    // Written under a temporary name and renamed, so a client never reads
    // half a picture.
    QString error;
    if (!AtomicFile::write(path, png, error)) {
        log().error("Can't write the cover picture: %@", {error});
        clear();
        return std::nullopt;
    }
    // The paths are equal when the current file had vanished and was just rewritten; removing it
    // then would delete the new picture.
    if (!current_.isEmpty() && current_ != path)
        QFile::remove(current_);
    current_ = path;
    currentImage_ = image.cacheKey();
    return QUrl::fromLocalFile(path);
}

void MprisArtwork::clear()
{
    if (!current_.isEmpty())
        QFile::remove(current_);
    // currentImage_ may keep its old key, since show() looks at it only when current_ is set.
    current_.clear();
}

} // namespace kavio
