// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skinpreview/ErrorReporter.h"
#include "skinpreview/PreviewFailure.h"

#include <QImage>

#include <optional>
#include <string>

namespace kavio {

// Renders the preview of a skin archive: the main-window bitmap with the top
// of the equalizer bitmap directly below it, both unscaled, as one picture of
// 275 by 232 pixels. Everything happens on the calling thread; one
// controller serves one request at a time.
class PreviewViewController {
public:
    static constexpr int kPictureWidth = 275;
    static constexpr int kPictureHeight = 232;
    static constexpr int kStripHeight = 116;
    // The full preview view: the picture centred with a 20-pixel margin.
    static constexpr int kViewWidth = 315;
    static constexpr int kViewHeight = 272;

    // `reporter` must outlive the controller.
    explicit PreviewViewController(ErrorReporter& reporter);

    // Opens the skin archive at `path`, reads its "main" and "eqmain" pictures
    // into memory (found by findPictureEntry: BMP before PNG before any other
    // format Qt reads, the first entry in stored order whose last path
    // component matches, ignoring case), decodes and composes them. Returns
    // nothing on success, when picture() holds the new picture; otherwise the
    // failure, which has also been reported as "Can't read file: %@". A failed
    // request leaves the previous picture unchanged.
    std::optional<PreviewFailure> preparePreviewOfFile(const std::string& path);

    // The composed picture (275 by 232, transparent where no bitmap lies);
    // null until a request succeeds.
    const QImage& picture() const { return picture_; }

    // The picture fitted into `maxSize` by `maxSize`, scaled down smoothly and
    // proportionally, never up; 0 means the natural size.
    QImage thumbnail(int maxSize = 0) const;

    // The full preview view, 315 by 272 on opaque white with the picture
    // centred, fitted into `maxSize` the same way.
    QImage previewView(int maxSize = 0) const;

    // The picture made of two decoded bitmaps: `main` at the top left as it
    // is, then the top-left 275 by 116 pixels of `equalizer` starting at the
    // row where `main` ends; whatever falls outside 275 by 232 is cut off.
    static QImage composePicture(const QImage& main, const QImage& equalizer);

    // `image` fitted into `maxSize` by `maxSize`: scaled down smoothly keeping
    // its proportions when larger, unchanged otherwise (and for 0).
    static QImage scaledToFit(const QImage& image, int maxSize);

private:
    std::optional<PreviewFailure> fail(PreviewError error, std::string description);

    ErrorReporter& reporter_;
    QImage picture_;
};

} // namespace kavio
