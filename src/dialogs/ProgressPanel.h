// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalPanel.h"

#include <QSize>

#include <functional>

class QProgressBar;
class QPushButton;

namespace kavio {

// A fixed-size modal panel with an indeterminate progress bar and a Cancel
// button, shown and closed by worker code. It is one state machine on the
// main thread: created, shown, closed. performShowModal() and
// performCloseModal() may be called from any thread; they return at once
// and take effect on the main thread in the order they were made, so a
// close that arrives before its show turns that show into nothing.
class ProgressPanel : public ModalPanel {
public:
    enum class State { created, shown, closed };

    static constexpr QSize size{350, 120};

    ProgressPanel();

    QProgressBar* indicator() const { return indicator_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // Run on the main thread when the user presses Cancel (or Escape),
    // before the panel closes.
    std::function<void()> cancelButtonAction;

    // Any thread: show the panel modally (the main thread stays in its
    // modal run until it closes) / close it.
    void performShowModal();
    void performCloseModal();

    // Main thread.
    State state() const { return state_; }

protected:
    void cancelRequested() override;

private:
    void showModalNow();
    void closeModalNow();

    QProgressBar* indicator_;
    QPushButton* cancelButton_;
    State state_ = State::created;
};

} // namespace kavio
