// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/PlayerBaseView.h"
#include "skin/SmallTimerDisplay.h"

namespace kavio {

// The main window rolled up into its 275 x 14 shade strip: the shade title
// bar, invisible click areas for the transport, the small time digits, a
// short position slider and the 38 x 5 visualizer. Main thread.
class PlayerShadeView : public PlayerBaseView {
    Q_OBJECT
public:
    explicit PlayerShadeView(QWidget* parent = nullptr);

    SmallTimerDisplay* const timerDisplay;

    void setupViews() override;
    void reloadSkin() override;
    void updateState() override;
};

} // namespace kavio
