// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalPanel.h"
#include "dialogs/SaveEqPanelView.h"

#include <QStringList>

#include <functional>

namespace kavio {

// Shows the existing names and a name field and reports the chosen name.
// Choosing a row copies its name into the field; the confirm button is
// enabled exactly while the field holds text (a blank counts). Return, or
// focus leaving the field for another control of the panel, confirms with
// the field's text; a double click on a row confirms with that row's name.
// Cancel, Escape and the close button report nothing: the buttons take no
// focus on click, so pressing Cancel while typing never confirms. Main
// thread only.
class SaveEqPanel : public ModalPanel {
public:
    SaveEqPanel();
    ~SaveEqPanel() override;

    SaveEqPanelView* view() const { return view_; }

    QStringList items;
    std::function<void(const QString&)> confirmationButtonPressed;

    // Shows `items`; call after assigning them.
    void reloadTable();

protected:
    void cancelRequested() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();
    void editingEnded();
    void confirm();
    void doubleClicked(int row);
    void finish(int code);

    SaveEqPanelView* view_;
    bool closing_ = false;
    bool windowLeft_ = false; // the field lost focus to another window, not to this panel
};

} // namespace kavio
