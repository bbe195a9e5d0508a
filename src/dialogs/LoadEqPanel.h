// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/LoadEqPanelView.h"
#include "dialogs/ModalPanel.h"

#include <QStringList>

#include <functional>

namespace kavio {

// Lets the user pick one name of a list and reports its row. With
// acceptOnSelect (the start), every selected row is reported at once (a
// preview) and the confirm button only closes; without it only the confirm
// button (with the selected row) or a double click reports. A double click
// on a row always reports that row and closes. Cancel, Escape and the close
// button call cancelPressed and close. Main thread only.
class LoadEqPanel : public ModalPanel {
public:
    LoadEqPanel();

    LoadEqPanelView* view() const { return view_; }

    QStringList items;
    std::function<void(int)> confirmationButtonPressed;
    std::function<void()> cancelPressed;
    bool acceptOnSelect = true;

    // Disables the confirm button and shows `items`; call after assigning them.
    void reload();

protected:
    void cancelRequested() override;

private:
    void selectionChanged();
    void confirm();
    void doubleClicked(int row);
    void report(int row) const;

    LoadEqPanelView* view_;
};

} // namespace kavio
