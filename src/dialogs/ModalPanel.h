// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace kavio {

// The base of every application-modal panel. The owner builds a panel anew
// for each showing, installs its callbacks and runs it with runModal();
// results travel through the panels' callbacks, never through the return
// code. Escape and the window's close button mean the panel's Cancel
// (cancelRequested()). Main thread only.
class ModalPanel : public QDialog {
    Q_OBJECT

public:
    ModalPanel();

    // Shows the panel application-modally and returns once it is closed.
    int runModal();
    // Ends the modal run with `code` (0 cancel, 1 confirm) and hides the panel.
    void closePanel(int code = 0);

    // Makes `view` the panel's whole content, sized as the view is.
    void setContentView(QWidget* view);

protected:
    // Escape or the window's close button; by default closes the panel.
    virtual void cancelRequested();

private:
    void reject() final;
};

} // namespace kavio
