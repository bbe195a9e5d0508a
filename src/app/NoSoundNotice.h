// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>

#include <optional>

class QMessageBox;

namespace kavio {

// Tells the user, once per launch, that playback runs without sound and
// why (no usable sound device: none found, or the named one is missing).
// The notice is a non-modal message box: the player, its windows and the
// desktop's media controls keep working while it shows.
class NoSoundNotice {
public:
    NoSoundNotice() = default;
    ~NoSoundNotice();
    NoSoundNotice(const NoSoundNotice&) = delete;
    NoSoundNotice& operator=(const NoSoundNotice&) = delete;

    // Shows the notice when `reason` is set and none was shown this launch.
    // Returns whether it showed one now.
    bool showIfSilent(const std::optional<QString>& reason);
    // The notice on screen (null before, and after the user closed it).
    QMessageBox* box() const;
    bool shown() const { return shown_; }

    // The notice's text for a reason.
    static QString text(const QString& reason);

private:
    bool shown_ = false;
    QPointer<QMessageBox> box_;
};

} // namespace kavio
