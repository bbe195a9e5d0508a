// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/EqualizerController.h"

#include "hostapi/CoreApiService.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "classicskin/EqualizerNormalView.h"
#include "classicskin/EqualizerShadeView.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/FeedbackTexts.h"
#include "classicskin/PlayerController.h"

#include <QMenu>

#include <algorithm>

namespace kavio {

// Keeps the equalizer window and the host in step in both directions. setUpView wires the handlers
// into the view the window currently holds and fills it from the host; presses and slider moves go
// back to the host. Since shading swaps the view, no view pointer is stored: viewOf looks it up on
// each call, and the code for the other form is skipped.
EqualizerController::EqualizerController(ClassicSkinPlugin& plugin, CoreApiService& host, Playlist& queue,
                                         EqualizerWindow& window)
    : WindowController(plugin, host, queue)
    , window_(&window)
{
}

void EqualizerController::setUpView()
{
    plugin_.updateVolumeAndBalance();
    wireView();
    updateEqualizerWindow();
}

void EqualizerController::installShadeHandler()
{
    // Shading swaps in a fresh content view: it is set up as at start.
    window_->shadeHandler = bind(this, [](EqualizerController* self, SkinWidget*) { self->setUpView(); });
}

void EqualizerController::wireView()
{
    // The strip's sliders go straight to the player controller's handlers, so volume and balance
    // take the same path as in the main window.
    if (auto* shade = viewOf<EqualizerShadeView>(window_)) {
        PlayerController* player = &plugin_.playerController();
        shade->volumeSlider->action = bind(player, &PlayerController::volumeChanged);
        shade->balanceSlider->action = bind(player, &PlayerController::balanceChanged);
    }
    if (auto* normal = viewOf<EqualizerNormalView>(window_)) {
        normal->presetButton->action = bind(this, &EqualizerController::equalizerPresetPressed);
        normal->equalizerChangedHandler = bind(this, &EqualizerController::equalizerChanged);
        normal->enableEqButton->action = bind(
            this, [](EqualizerController* self, Button*) { self->equalizerOnOffPressed(); });
        normal->autoButton->action = bind(this,
                                          [](EqualizerController* self, Button*) { self->equalizerAutoPressed(); });
    }
}

void EqualizerController::updateEqualizerWindow()
{
    // While the window is shaded there is no normal view to fill; the values are read from the
    // host again when setUpView runs for the next view.
    auto* normal = viewOf<EqualizerNormalView>(window_);
    if (!normal)
        return;
    normal->enableEqButton->setState(host_.equalizerEnabled() ? 1 : 0);
    normal->enableEqButton->updateImages();
    normal->autoButton->setState(host_.equalizerAutoEnable() ? 1 : 0);
    normal->autoButton->updateImages();
    normal->setValues(host_.equalizerValues());
}

void EqualizerController::updateVolumeAndBalance()
{
    if (auto* shade = viewOf<EqualizerShadeView>(window_)) {
        shade->volumeSlider->setIntegerValue(host_.volume());
        shade->balanceSlider->setIntegerValue(host_.balance());
    }
}

void EqualizerController::equalizerOnOffPressed()
{
    // The new state is the host's inverted, not the button's, and the button is then set from the
    // host, so the two agree even if the press had already changed the button.
    host_.setEqualizerEnabled(!host_.equalizerEnabled());
    updateEqualizerWindow();
}

void EqualizerController::equalizerAutoPressed()
{
    host_.setEqualizerAutoEnable(!host_.equalizerAutoEnable());
    updateEqualizerWindow();
}

void EqualizerController::equalizerPresetPressed(Button* sender)
{
    // The menu opens with its top-left corner at the button's top-left corner; without a menu the
    // press does nothing.
    if (QMenu* presets = host_.equalizerPresetsMenu())
        presets->popup(sender->mapToGlobal(QPoint(0, 0)));
}

void EqualizerController::equalizerChanged(QWidget* sender, const std::vector<int>& values)
{
    // Sent before the checks below, because a click area changes all sliders and passes a null
    // sender: the host must still get the values, though no single band can be named in a feedback
    // text.
    host_.setEqualizerValues(values);
    auto* slider = qobject_cast<Slider*>(sender);
    auto* normal = viewOf<EqualizerNormalView>(window_);
    if (!slider || !normal)
        return;
    // The slider's position in the list is its band tag, 0 for the preamp; sliders[3] gives tag 3
    // and the text for values[3].
    const auto found = std::find(normal->sliders.begin(), normal->sliders.end(), slider);
    const int tag = static_cast<int>(found - normal->sliders.begin());
    if (found == normal->sliders.end() || tag >= static_cast<int>(values.size()))
        return;
    if (const auto text = FeedbackTexts::equalizerBandText(tag, values[static_cast<std::size_t>(tag)]))
        plugin_.playerController().showFeedback(*text);
    // The feedback text stays up during the drag; the title is refreshed once the slider reports
    // its final action.
    if (slider->isFinalAction())
        plugin_.updateTitle();
}

} // namespace kavio
