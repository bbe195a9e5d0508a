// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

namespace kavio {

// The cover picture of the current track as the desktop's media controls
// fetch it: a PNG file in its own private folder `<runtime dir>/Kavio-art`
// (mode 0700), apart from the temporary folder so a skin change, which
// empties that one, never takes the picture away. Each picture gets a name
// of its own (clients cache by URL); the file of the previous picture is
// removed once the new one is in place, pictures left by an earlier run are
// removed on the first write, and the folder goes with the object that
// wrote into it.
//
// Main thread (or any one thread). Failures are logged and give no URL.
class MprisArtwork {
public:
    // Pictures larger than this on a side are scaled down to fit.
    static constexpr int maximumSide = 1024;

    MprisArtwork();
    explicit MprisArtwork(QString folder);
    ~MprisArtwork();
    MprisArtwork(const MprisArtwork&) = delete;
    MprisArtwork& operator=(const MprisArtwork&) = delete;

    // Writes `image` (unless it is the one shown already) and returns the
    // file URL to publish; a null image clears and returns none.
    std::optional<QUrl> show(const QImage& image);
    // Removes the current file.
    void clear();
    // Removes the current file and, when this object made it, the folder:
    // the end of a run (also done when the object goes).
    void discard();

    const QString& folder() const { return folder_; }
    // The file of the current picture; empty when none.
    const QString& currentFile() const { return current_; }

private:
    bool prepareFolder();

    QString folder_;
    QString current_;
    // The image the current file was made from: the same image again
    // (a copy of it) is not encoded again.
    qint64 currentImage_ = 0;
    bool prepared_ = false;
};

} // namespace kavio
