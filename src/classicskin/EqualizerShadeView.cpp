// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/EqualizerShadeView.h"

#include "classicskin/ControlNames.h"
#include "skin/AniCursor.h"
#include "skin/BalanceShadedCell.h"
#include "skin/Skin.h"
#include "skin/VolumeShadedCell.h"

#include <QPointer>

namespace kavio {

// Builds the rolled-up strip on top of EqualizerBaseView, which draws it: the title bar sprite is
// the whole background, so there is no draw here. The base constructor has already named the shade
// button for shading, and the name is replaced because a press now unrolls the window. Sprites
// come from EQ_EX alone, and setupViews gives each slider its range and a forwarding action.
EqualizerShadeView::EqualizerShadeView(QWidget* parent)
    : EqualizerBaseView(parent)
    , volumeSlider(new Slider(this))
    , balanceSlider(new Slider(this))
{
    ControlNames::name(shadeButton, ControlNames::Control::unshade);
    ControlNames::name(volumeSlider, ControlNames::Control::volume);
    ControlNames::name(balanceSlider, ControlNames::Control::balance);
}

void EqualizerShadeView::setupViews()
{
    QPointer<EqualizerShadeView> self(this);
    volumeSlider->setFrame(61, 4, 97, 7);
    volumeSlider->setCell(std::make_unique<VolumeShadedCell>());
    volumeSlider->setMinValue(0);
    volumeSlider->setMaxValue(100);
    // Forwards to volumeChangedHandler if one is set. EqualizerController::wireView assigns its
    // own action to this slider and to the balance one, which replaces the forwarding.
    volumeSlider->action = [self](Slider* s) {
        if (self && self->volumeChangedHandler)
            self->volumeChangedHandler(s);
    };
    addSubview(volumeSlider);
    balanceSlider->setFrame(164, 4, 43, 7);
    balanceSlider->setCell(std::make_unique<BalanceShadedCell>());
    // Negative is left and positive right, with 0 as the centre.
    balanceSlider->setMinValue(-100);
    balanceSlider->setMaxValue(100);
    balanceSlider->action = [self](Slider* s) {
        if (self && self->balanceChangedHandler)
            self->balanceChangedHandler(s);
    };
    addSubview(balanceSlider);
    EqualizerBaseView::setupViews();
}

void EqualizerShadeView::reloadSkin()
{
    const SkinImage eqex = skin().sheet(QStringLiteral("EQ_EX"));
    normalTitleBar = Sprite::cut(eqex, 0, 0, 275, 14);
    normalDimmedTitleBar = Sprite::cut(eqex, 0, 15, 275, 14);
    closeButton->normalImage = Sprite::cut(eqex, 11, 38, 9, 9);
    closeButton->pressedImage = Sprite::cut(eqex, 11, 47, 9, 9);
    // The sprite differs from the normal view's, which takes y 38 in the same sheet.
    shadeButton->pressedImage = Sprite::cut(eqex, 1, 47, 9, 9);
    closeButton->updateImages();
    shadeButton->updateImages();
    transparentPoints = skin().region(TransparentMapper::Region::equalizerws);
    // The title bar cursor serves as the normal one, as the strip is all title bar.
    normalCursor = skin().cursor(QStringLiteral("EQTitle"));
    EqualizerBaseView::reloadSkin();
    updateMask();
}

} // namespace kavio
