// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/BaseView.h"
#include "skin/Button.h"
#include "skin/Sprite.h"
#include "skin/TransparentMapper.h"

namespace kavio {

// The common base of the equalizer window's normal view and shade strip:
// the shade and close buttons with their actions and the active and dimmed
// title bars, which each form cuts from its own sheet (EQMAIN or EQ_EX).
// The buttons' inactive flag follows the window's activation. Main thread.
class EqualizerBaseView : public BaseView {
    Q_OBJECT
public:
    explicit EqualizerBaseView(QWidget* parent = nullptr);

    Button* const closeButton;
    Button* const shadeButton;
    Sprite normalTitleBar;
    Sprite normalDimmedTitleBar;

    void setupViews() override;
    void reloadSkin() override;
    void updateTitleBarButtons();
    const Sprite& currentTitleBar() const;

protected:
    bool event(QEvent* event) override;
    void draw(QPainter& painter) override;
    void drawTitleBar(QPainter& painter);
    void addSubview(QWidget* view);
};

} // namespace kavio
