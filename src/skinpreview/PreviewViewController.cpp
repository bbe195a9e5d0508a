// SPDX-License-Identifier: GPL-3.0-or-later
#include "skinpreview/PreviewViewController.h"

#include "skinpreview/BitmapDecoder.h"
#include "skinpreview/SkinArchiveReader.h"
#include "skinpreview/SkinEntryMatch.h"

#include <QPainter>

#include <filesystem>
#include <system_error>

namespace kavio {

namespace {

// Turns a skin archive into one composed picture and hands it out at the size asked for. A request
// checks the path, finds both bitmaps, reads both, decodes them and composes them; each failure it
// returns has gone through fail(), which reports it first. picture_ carries the result from a
// request to the later calls and is replaced only at the very end, so thumbnail() and
// previewView() work on the last success. Before one, thumbnail() gives a null image and
// previewView() a plain white one.
constexpr const char* kFailedToLoadImage = "Failed to load image";

} // namespace

PreviewViewController::PreviewViewController(ErrorReporter& reporter)
    : reporter_(reporter)
{
}

std::optional<PreviewFailure> PreviewViewController::fail(PreviewError error, std::string description)
{
    // The report only views the description's characters, so it has to come before the move on the
    // next line.
    reporter_.error("Can't read file: %@", {description});
    return PreviewFailure{error, std::move(description)};
}

std::optional<PreviewFailure> PreviewViewController::preparePreviewOfFile(const std::string& path)
{
    std::error_code ec;
    // With an error code passed, a path that can't be examined gives false instead of an exception
    // and is handled like a missing file.
    if (!std::filesystem::exists(std::filesystem::path(path), ec))
        return fail(PreviewError::fileNotFound, "No such file: " + path);

    // Declared ahead of the try block because the archive and the byte buffers end with it, while
    // composing still needs both images.
    QImage main;
    QImage equalizer;
    try {
        const SkinArchiveReader archive = SkinArchiveReader::open(path);
        const auto mainIndex = findPictureEntry(archive.entries(), "main");
        if (!mainIndex)
            return fail(PreviewError::bitmapsMissing, "The archive has no main.bmp (nor main.png)");
        const auto equalizerIndex = findPictureEntry(archive.entries(), "eqmain");
        if (!equalizerIndex)
            return fail(PreviewError::bitmapsMissing, "The archive has no eqmain.bmp (nor eqmain.png)");

        // Both entries are read before either is decoded, so a damaged
        // equalizer entry is reported as such even when the main picture is no image.
        const QByteArray mainBytes = archive.read(*mainIndex);
        const QByteArray equalizerBytes = archive.read(*equalizerIndex);
        main = BitmapDecoder::decode(mainBytes);
        if (main.isNull())
            return fail(PreviewError::failedToLoadImage, kFailedToLoadImage);
        equalizer = BitmapDecoder::decode(equalizerBytes);
        if (equalizer.isNull())
            return fail(PreviewError::failedToLoadImage, kFailedToLoadImage);
    } catch (const SkinArchiveReadError& e) {
        return fail(PreviewError::archiveUnreadable, e.what());
    }

    picture_ = composePicture(main, equalizer);
    return std::nullopt;
}

// With a main bitmap 116 pixels high, the strip fills rows 116 to 231 and the picture is full. One
// 100 high leaves rows 216 to 231 transparent, and one of 232 or more pushes the strip out
// entirely.
QImage PreviewViewController::composePicture(const QImage& main, const QImage& equalizer)
{
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialized pixels, so the parts no bitmap covers must be cleared
    // first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Pixel for pixel: no scaling anywhere, so nothing is interpolated.
    painter.drawImage(QPoint(0, 0), main);
    painter.drawImage(QPoint(0, main.height()), equalizer, QRect(0, 0, kPictureWidth, kStripHeight));
    painter.end();
    return picture;
}

QImage PreviewViewController::scaledToFit(const QImage& image, int maxSize)
{
    // Both sides have to fit. For a maxSize of 128, a 275 by 232 picture becomes 128 wide and
    // about 108 high.
    if (maxSize <= 0 || image.isNull() || (image.width() <= maxSize && image.height() <= maxSize))
        return image;
    return image.scaled(maxSize, maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage PreviewViewController::thumbnail(int maxSize) const { return scaledToFit(picture_, maxSize); }

QImage PreviewViewController::previewView(int maxSize) const
{
    QImage view(kViewWidth, kViewHeight, QImage::Format_RGB32);
    view.fill(Qt::white);
    if (!picture_.isNull()) {
        QPainter painter(&view);
        painter.drawImage(QPoint((kViewWidth - kPictureWidth) / 2, (kViewHeight - kPictureHeight) / 2), picture_);
    }
    return scaledToFit(view, maxSize);
}

} // namespace kavio
