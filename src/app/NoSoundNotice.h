// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>

#include <optional>

class QMessageBox;

namespace kavio {

// Tells the user, once per launch, that playback runs without sound and
// why (no usable sound device: none found, or the named one is missing),
// and, once per launch too, that the output went away while playing (a
// sound server that stopped) and where playback went on. Each notice is a
// non-modal message box: the player, its windows and the desktop's media
// controls keep working while it shows.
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

    // Shows the lost-output notice when `failure` is set and none was
    // shown this launch. Returns whether it showed one now.
    bool showIfLost(const std::optional<QString>& failure);
    QMessageBox* lostBox() const;
    bool lostShown() const { return lostShown_; }

    // The notices' texts for a reason.
    static QString text(const QString& reason);
    static QString lostText(const QString& failure);

private:
    static QMessageBox* show(const QString& title, const QString& text);

    bool shown_ = false;
    QPointer<QMessageBox> box_;
    bool lostShown_ = false;
    QPointer<QMessageBox> lostBox_;
};

} // namespace kavio
