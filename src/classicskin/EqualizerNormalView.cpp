// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/EqualizerNormalView.h"

#include "classicskin/ControlNames.h"
#include "skin/AniCursor.h"
#include "skin/EqualizerCell.h"
#include "skin/Skin.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace kavio {

// Shows and edits the eleven equalizer values. setupViews must run before reloadSkin and
// setValues, as it creates the sliders they work on. Values from the player enter through
// setValues and are flipped for the sliders; a drag goes through sliderChanged and a click beside
// the preamp through mouseReleaseEvent, and both redraw the graph and report the flipped-back
// values to equalizerChangedHandler.
EqualizerNormalView::EqualizerNormalView(QWidget* parent)
    : EqualizerBaseView(parent)
    , enableEqButton(new Button(this))
    , autoButton(new Button(this))
    , presetButton(new Button(this))
    , graphThingy(new EqGraphThingy(this))
{
    using C = ControlNames::Control;
    enableEqButton->checkable = true;
    autoButton->checkable = true;
    ControlNames::name(enableEqButton, C::equalizerOn);
    ControlNames::name(autoButton, C::equalizerAuto);
    ControlNames::name(presetButton, C::presets);
    ControlNames::name(graphThingy, C::equalizerCurve);
}

void EqualizerNormalView::setupViews()
{
    enableEqButton->setFrame(14, 18, 25, 12);
    addSubview(enableEqButton);
    autoButton->setFrame(39, 18, 33, 12);
    addSubview(autoButton);
    presetButton->setFrame(217, 18, 44, 12);
    addSubview(presetButton);
    graphThingy->setFrame(86, 17, 113, 19);
    addSubview(graphThingy);
    // createSliders appends to the list, so this may run only once per view. The base comes last,
    // which raises the shade and close buttons above the other controls.
    createSliders();
    EqualizerBaseView::setupViews();
}

void EqualizerNormalView::createSliders()
{
    QPointer<EqualizerNormalView> self(this);
    for (int i = 0; i <= 10; ++i) {
        auto* slider = new Slider(this);
        slider->setProperty("tag", i);
        slider->setAccessibleName(ControlNames::equalizerSlider(i));
        // The preamp stands apart at x 21; the bands follow 18 pixels apart, from 78 for i = 1 to
        // 240 for i = 10.
        slider->setFrame(i == 0 ? 21 : 60 + 18 * i, 38, 14, 63);
        slider->setVertical(true);
        slider->setCell(std::make_unique<EqualizerCell>());
        slider->setMinValue(0);
        slider->setMaxValue(maxValue);
        slider->action = [self](Slider* s) {
            if (self)
                self->sliderChanged(s);
        };
        sliders.push_back(slider);
        addSubview(slider);
    }
}

std::vector<int> EqualizerNormalView::sliderValues() const
{
    std::vector<int> values;
    values.reserve(sliders.size());
    // Flips the scale, as the slider has its maximum at the top and the player its minimum: slider
    // 63 gives 0, the centre 32 gives 31.
    for (const Slider* s : sliders)
        values.push_back(maxValue - s->integerValue());
    return values;
}

void EqualizerNormalView::setValues(const std::vector<int>& values)
{
    // Surplus values are ignored, and sliders without a value keep theirs. The clamp holds bad
    // input in range: 70 would give -7 and becomes 0.
    for (std::size_t i = 0; i < values.size() && i < sliders.size(); ++i)
        sliders[i]->setIntegerValue(std::clamp(maxValue - values[i], 0, maxValue));
    updateGraph();
}

void EqualizerNormalView::updateGraph()
{
    // Before createSliders has run there is nothing to draw, and the indexes below would be out of
    // range.
    if (sliders.size() < 11)
        return;
    // The graph takes slider values, not the player's flipped ones; the curve image must be
    // rebuilt before the repaint is asked for.
    graphThingy->preampValue = sliders[0]->integerValue();
    for (std::size_t i = 0; i < 10; ++i)
        graphThingy->eqValues[i] = sliders[i + 1]->integerValue();
    graphThingy->rebuildCurveImage();
    graphThingy->update();
}

void EqualizerNormalView::sliderChanged(QWidget* sender)
{
    auto* slider = qobject_cast<Slider*>(sender);
    if (!slider)
        return;
    const int v = slider->integerValue();
    // Makes the centre easy to hit: 31 and 33 both become 32. This comes before the graph and the
    // handler, so they see the snapped value.
    if (v >= 31 && v <= 33)
        slider->setIntegerValue(32);
    updateGraph();
    if (equalizerChangedHandler)
        equalizerChangedHandler(slider, sliderValues());
}

std::optional<int> EqualizerNormalView::clickAreaValue(const QPointF& p)
{
    struct Area {
        double x, y;
        int value;
    };
    // The areas are 25 x 9, stacked bottom to top, with the far edges excluded: x 42 to below 67,
    // and y 15 to below 24 for the lowest, which sets 0.
    for (const Area& a : {Area{42, 15, 0}, Area{42, 42, 32}, Area{42, 74, 63}}) {
        if (p.x() >= a.x && p.x() < a.x + 25 && p.y() >= a.y && p.y() < a.y + 9)
            return a.value;
    }
    return std::nullopt;
}

void EqualizerNormalView::mouseReleaseEvent(QMouseEvent* event)
{
    // Window coordinates: y up from the window's bottom-left corner, in
    // window pixels (the areas don't follow double size). The view fills
    // its window.
    const QPointF location(event->position().x(), height() - event->position().y());
    // With a height of 116, a left release at y 70 from the top becomes 46, hits the middle area
    // and sets 32. Other buttons and misses go on to the base class.
    const std::optional<int> value = event->button() == Qt::LeftButton ? clickAreaValue(location) : std::nullopt;
    if (!value) {
        EqualizerBaseView::mouseReleaseEvent(event);
        return;
    }
    for (Slider* s : sliders)
        s->setIntegerValue(*value);
    updateGraph();
    // Null tells the handler that no single slider was moved.
    if (equalizerChangedHandler)
        equalizerChangedHandler(nullptr, sliderValues());
}

void EqualizerNormalView::reloadSkin()
{
    const SkinImage eqmain = skin().sheet(QStringLiteral("EQMAIN"));
    backgroundImage = Sprite::cut(eqmain, 0, 0, 275, 116);
    normalTitleBar = Sprite::cut(eqmain, 0, 134, 275, 14);
    normalDimmedTitleBar = Sprite::cut(eqmain, 0, 149, 275, 14);
    closeButton->normalImage = Sprite::cut(eqmain, 0, 116, 9, 9);
    closeButton->pressedImage = Sprite::cut(eqmain, 0, 125, 9, 9);
    // The four states lie side by side in one row of the sheet at y 119, so only the source x
    // differs: off, off pressed, on, on pressed.
    const auto fourWay = [&](Button* b, int w, int normal, int pressed, int on, int onPressed) {
        b->normalImage = Sprite::cut(eqmain, normal, 119, w, 12);
        b->pressedImage = Sprite::cut(eqmain, pressed, 119, w, 12);
        b->alternateNormalImage = Sprite::cut(eqmain, on, 119, w, 12);
        b->alternatePressedImage = Sprite::cut(eqmain, onPressed, 119, w, 12);
    };
    fourWay(enableEqButton, 25, 10, 128, 69, 187);
    fourWay(autoButton, 33, 35, 153, 94, 212);
    presetButton->normalImage = Sprite::cut(eqmain, 224, 164, 44, 12);
    presetButton->pressedImage = Sprite::cut(eqmain, 224, 176, 44, 12);
    shadeButton->pressedImage = Sprite::cut(skin().sheet(QStringLiteral("EQ_EX")), 1, 38, 9, 9);
    // The buttons take up the new sprites here, so this has to follow all the cuts above.
    for (Button* b : {closeButton, enableEqButton, autoButton, presetButton, shadeButton})
        b->updateImages();

    transparentPoints = skin().region(TransparentMapper::Region::equalizer);
    normalCursor = skin().cursor(QStringLiteral("EQNormal"));
    titleBarCursor = skin().cursor(QStringLiteral("EQTitle"));
    const auto sliderCursor = skin().cursor(QStringLiteral("EQSlid"));
    for (Slider* s : sliders)
        s->setAniCursor(sliderCursor);
    // Called after the title bars are cut, so the repaint it schedules shows the new skin.
    EqualizerBaseView::reloadSkin();
    updateMask();
}

void EqualizerNormalView::draw(QPainter& painter)
{
    backgroundImage.draw(painter, QPointF(0, 0));
    drawTitleBar(painter);
}

} // namespace kavio
