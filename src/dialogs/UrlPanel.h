// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalPanel.h"
#include <QStringList>

#include <functional>

namespace kavio {

struct Config;
class UrlPanelView;

// The dialog in which the user types or picks the address of an internet
// stream. It plays and stores nothing itself: the finished address and the
// history list leave through the two callbacks, which run before the panel
// closes. Open ends the modal run with 1, Cancel (also Escape) with 0;
// the window has no close box; each callback runs at most once. Reset
// clears the history after a confirmation and leaves the panel open. An address that isn't http(s)
// keeps the panel open with a note. Main thread only.
class UrlPanel : public ModalPanel {
public:
    using FinishedCallback = std::function<void(const QStringList& history, const QString& address)>;
    using CancelledCallback = std::function<void(const QStringList& history)>;

    UrlPanel();
    ~UrlPanel() override;

    UrlPanelView* view() const { return view_; }

    // Called at most once, from Open, with the history (holding the text
    // just entered) and the encoded address.
    void setPanelFinished(FinishedCallback callback) { panelFinished_ = std::move(callback); }
    // Called at most once, from Cancel, with the history (a Reset made in
    // this dialog included).
    void setPanelCancelled(CancelledCallback callback) { panelCancelled_ = std::move(callback); }

    // True: the address replaces the queue ("openUrlTitleKey" title);
    // false: it is added to it ("addUrlTitleKey"). Sets the title.
    bool clearPlaylistWhenAddItems() const { return clearPlaylistWhenAddItems_; }
    void setClearPlaylistWhenAddItems(bool clear);

    // Appends entries to the history list, skipping empty and repeated ones.
    void addHistoryItems(const QStringList& items);
    QStringList historyItems() const;

    // The usual owner's set-up: the history comes from and goes back to
    // `config.urlRecentItems` through both callbacks, and a finished
    // address is handed to `openAddress` after the history is stored.
    // Entries read from the settings lose any user-info they carry.
    void useHistoryOf(Config& config, std::function<void(const QString&)> openAddress);

    // The reset confirmation; answers whether the user confirmed. Replaced
    // by tests; by default a warning message box.
    void setConfirmReset(std::function<bool(QWidget* parent)> confirm) { confirmReset_ = std::move(confirm); }

private:
    void openAction();
    void cancelAction();
    void resetAction();
    void cancelRequested() override;

    UrlPanelView* view_;
    FinishedCallback panelFinished_;
    CancelledCallback panelCancelled_;
    bool clearPlaylistWhenAddItems_ = false;
    // Open or Cancel has ended the panel: later presses do nothing.
    bool ended_ = false;
    std::function<bool(QWidget*)> confirmReset_;
};

} // namespace kavio
