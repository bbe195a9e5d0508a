// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/AboutView.h"
#include "dialogs/ModalPanel.h"

namespace kavio {

// The About window: an 800 by 600 panel with the animated title and the
// credits; the window's close button (or Escape) ends the modal run with
// 0. It reads no files or settings. Main thread only.
class AboutPanel : public ModalPanel {
public:
    explicit AboutPanel(QStringList credits = AboutView::defaultCredits(), AboutView::Timing timing = {});
    ~AboutPanel() override;

    AboutView* aboutView() const { return aboutView_; }

private:
    AboutView* aboutView_;
};

} // namespace kavio
