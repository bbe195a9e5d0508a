// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlayerController.h"

#include "hostapi/CoreApiService.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/FeedbackTexts.h"
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerShadeView.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/PlaylistWindow.h"
#include "playback/Playlist.h"
#include "skin/ClassicSkinConfig.h"
#include "skin/SmallTimerDisplay.h"

#include <QMenu>

#include <algorithm>

namespace kavio {

PlayerController::PlayerController(ClassicSkinPlugin& plugin, CoreApiService& host, Playlist& queue,
                                   PlayerWindow& window)
    : WindowController(plugin, host, queue)
    , window_(&window)
{
    window_->wheelHandler = bind(this, &PlayerController::volumeWheeled);
    // The wheel has no release that could end its feedback, so a timer does. It is single shot and
    // started again by each wheel step, so the title returns kWheelFeedbackMs after the last step,
    // not the first.
    wheelFeedbackEnd_.setSingleShot(true);
    wheelFeedbackEnd_.setInterval(kWheelFeedbackMs);
    connect(&wheelFeedbackEnd_, &QTimer::timeout, this, [this] { plugin_.updateTitle(); });
}

void PlayerController::setUpView()
{
    // A fresh view is filled before its controls are wired, so the values set here can't run this
    // controller's handlers through it.
    updateMainWindow();
    plugin_.updatePlaybackState();
    plugin_.updateVolumeAndBalance();
    plugin_.applyWindowOptions();
    updateStreamInfo();
    wireView();
    plugin_.setupTimers();
    plugin_.updateTitle();
}

void PlayerController::installShadeHandler()
{
    // Shading swaps in a fresh content view: it is set up as at start.
    window_->shadeHandler = bind(this, [](PlayerController* self, SkinWidget*) {
        self->setUpView();
        self->plugin_.updateAll();
    });
}

void PlayerController::wireView()
{
    // Button actions pass the sender, which these handlers don't take, so the call is wrapped.
    // Slider handlers need their sender and are bound directly. Each action is a single slot that
    // is assigned: wiring the same view twice leaves one handler, not two.
    const auto button = [this](Button* b, void (PlayerController::*method)()) {
        b->action = bind(this, [method](PlayerController* self, Button*) { (self->*method)(); });
    };
    const auto slider = [this](Slider* s, void (PlayerController::*method)(Slider*)) {
        s->action = bind(this, method);
    };
    if (auto* normal = viewOf<PlayerNormalView>(window_)) {
        slider(normal->volumeSlider, &PlayerController::volumeChanged);
        slider(normal->balanceSlider, &PlayerController::balanceChanged);
    }
    // PlayerBaseView is the base of both forms, so what is wired through it works shaded and
    // unshaded, while the PlayerNormalView blocks are skipped in shade form. The shade button is
    // missing here because the view gives it its action itself.
    if (auto* base = viewOf<PlayerBaseView>(window_))
        slider(base->positionSlider, &PlayerController::positionChanged);
    if (auto* normal = viewOf<PlayerNormalView>(window_)) {
        normal->overItemHandler = bind(this, &PlayerController::clutterBarOverItem);
        normal->selectItemHandler = bind(this, &PlayerController::clutterBarSelectedItem);
    }
    if (auto* base = viewOf<PlayerBaseView>(window_)) {
        button(base->minimizeButton, &PlayerController::minimizePressed);
        button(base->closeButton, &PlayerController::closePressed);
    }
    if (auto* normal = viewOf<PlayerNormalView>(window_)) {
        button(normal->repeatButton, &PlayerController::repeatButtonPressed);
        button(normal->shuffleButton, &PlayerController::shuffleButtonPressed);
        button(normal->playlistButton, &PlayerController::playlistButtonPressed);
        button(normal->equalizerButton, &PlayerController::equalizerButtonPressed);
        normal->filesDragged = bind(this, &PlayerController::filesDragged);
    }
    if (auto* base = viewOf<PlayerBaseView>(window_)) {
        base->menuButton->action = bind(this, &PlayerController::menuButtonPressed);
        button(base->previousButton, &PlayerController::previousPressed);
        button(base->playButton, &PlayerController::playPressed);
        button(base->pauseButton, &PlayerController::pausePressed);
        button(base->stopButton, &PlayerController::stopPressed);
        button(base->nextButton, &PlayerController::nextPressed);
        button(base->ejectButton, &PlayerController::ejectPressed);
        base->visualizer->styleChangedHandler = bind(this, &PlayerController::visualizerStyleChanged);
    }
}

// ---------------------------------------------------------------- refreshes

void PlayerController::applyVisualizerSettings()
{
    if (auto* main = viewOf<PlayerBaseView>(window_)) {
        // Settings flow from the shared config to the view here; visualizerStyleChanged carries
        // the type the other way.
        main->visualizer->config = ClassicSkinConfig::shared().visualizer;
        main->visualizer->applyFalloff();
    }
}

void PlayerController::updateMainWindow()
{
    applyVisualizerSettings();
    auto* normal = viewOf<PlayerNormalView>(window_);
    auto* shade = viewOf<PlayerShadeView>(window_);
    const std::optional<double> duration = host_.duration();
    const std::optional<long long> position = wholeSeconds(host_.position());
    const bool hidden = plugin_.displayFlashIsHidden();
    // Brings one form's timer and slider up to date. An unknown duration gives the slider a
    // maximum of 0 while the timer keeps the empty value; an unknown position leaves the shown
    // time as it was. The slider's own value is not set here but by showPosition. Visibility
    // follows the plug-in's flash state, so a refresh doesn't bring back a time that is hidden
    // just now.
    auto timer = [&](BaseTimerDisplay* display, Slider* slider) {
        display->coreApi = plugin_.timerMode();
        display->setVisible(!hidden);
        display->totalDuration = duration;
        slider->setMaxValue(duration.value_or(0));
        if (position) {
            display->duration = *position;
            display->updateTime();
        }
    };
    if (normal)
        timer(normal->timerDisplay, normal->positionSlider);
    if (shade)
        timer(shade->timerDisplay, shade->positionSlider);
    if (auto* main = viewOf<PlayerBaseView>(window_))
        main->eggMode = host_.eggMode();
}

void PlayerController::showPlayState(const PlayState& state)
{
    if (auto* main = viewOf<PlayerBaseView>(window_)) {
        main->positionSlider->setVisible(host_.isSeekable());
        // updateState takes no argument and works from the view's own state, so the assignment has
        // to come first.
        main->state = state;
        main->updateState();
    }
}

void PlayerController::updateStreamInfo()
{
    if (auto* normal = viewOf<PlayerNormalView>(window_))
        normal->setStreamInfo(host_.bitrate(), host_.sampleRate(), host_.channels());
}

void PlayerController::updateVolumeAndBalance()
{
    // The sliders take the values the host holds, not the ones a handler sent, so after a change
    // they show what the host made of it.
    if (auto* normal = viewOf<PlayerNormalView>(window_)) {
        normal->volumeSlider->setIntegerValue(host_.volume());
        normal->balanceSlider->setIntegerValue(host_.balance());
    }
}

void PlayerController::updateToggleButtons()
{
    auto* normal = viewOf<PlayerNormalView>(window_);
    if (!normal)
        return;
    const auto set = [](Button* button, bool on) {
        button->setState(on ? 1 : 0);
        button->updateImages();
    };
    // A null playlist window counts as not shown. The equalizer window is used without a check, so
    // it has to exist before this runs.
    const PlaylistWindow* list = plugin_.playlistWindow();
    set(normal->repeatButton, queue_.repeating());
    set(normal->shuffleButton, queue_.shuffle());
    set(normal->playlistButton, list && list->isShownOnScreen());
    set(normal->equalizerButton, plugin_.equalizerWindow()->isShownOnScreen());
}

void PlayerController::updateClutterBar()
{
    auto* normal = viewOf<PlayerNormalView>(window_);
    if (!normal)
        return;
    normal->setClutterBarShown(ClassicSkinConfig::shared().common.alwaysShowClutterbar);
    normal->clutterBar->setModes(host_.alwaysOnTop(), host_.doubleSized());
}

void PlayerController::updateTitleDisplaySettings()
{
    auto* normal = viewOf<PlayerNormalView>(window_);
    if (!normal)
        return;
    // The font name and skin font choice come from the playlist's row options, the other two
    // settings from the skin's config. updateFont follows the font fields it depends on, and
    // rebuildText comes last so that the text is made with all the new settings.
    TitleDisplay* title = normal->titleDisplay;
    const ClassicSkinCommonConfig& common = ClassicSkinConfig::shared().common;
    const PlaylistRowOptions rows = host_.playlistRowOptions();
    title->fontName = rows.fontName;
    title->useSkinFont = rows.skinFont;
    title->updateFont();
    title->antialiasText = common.enableFontAntialiasing;
    title->bitmapStyle = common.useSkinneFontForMainWindow;
    title->rebuildText();
}

void PlayerController::showTitle(const QString& text)
{
    if (auto* normal = viewOf<PlayerNormalView>(window_)) {
        // Feedback is ended before the title is set, which is why asking the plug-in for the title
        // is also the way to remove feedback.
        normal->showFeedback(std::nullopt);
        normal->titleDisplay->text = text;
        normal->titleDisplay->rebuildText();
    }
}

void PlayerController::showFeedback(const QString& text)
{
    // In shade form there is no normal view and the text is dropped; positionChanged shows the
    // seek target in the shade timer instead.
    if (auto* normal = viewOf<PlayerNormalView>(window_))
        normal->showFeedback(text);
}

void PlayerController::setDuration(std::optional<double> duration)
{
    // Changes the length only: the shown time and the knob's value stay as they are.
    if (auto* normal = viewOf<PlayerNormalView>(window_)) {
        normal->timerDisplay->totalDuration = duration;
        normal->positionSlider->setMaxValue(duration.value_or(0));
    }
    if (auto* shade = viewOf<PlayerShadeView>(window_)) {
        shade->timerDisplay->totalDuration = duration;
        shade->positionSlider->setMaxValue(duration.value_or(0));
    }
}

void PlayerController::showPosition(long long seconds)
{
    // A hidden, minimised or covered window shows nothing: it catches up at
    // the first tick after it comes back.
    if (!window_->isDrawnOnScreen())
        return;
    const long long p = seconds;
    if (auto* normal = viewOf<PlayerNormalView>(window_)) {
        normal->timerDisplay->duration = p;
        normal->timerDisplay->updateTime();
        // While the knob is dragged, ticks must not pull it back to the playing position. The
        // normal view's timer runs on meanwhile. The shade timer below stands still too, because
        // positionChanged writes the drag target into it.
        if (!normal->positionSliderLocked && normal->positionSlider->integerValue() != p)
            normal->positionSlider->setIntegerValue(static_cast<int>(p));
    }
    if (auto* shade = viewOf<PlayerShadeView>(window_); shade && !shade->positionSliderLocked) {
        shade->timerDisplay->duration = p;
        shade->timerDisplay->updateTime();
        if (shade->positionSlider->integerValue() != p)
            shade->positionSlider->setIntegerValue(static_cast<int>(p));
    }
}

void PlayerController::updateVisualizer()
{
    auto* main = viewOf<PlayerBaseView>(window_);
    if (!main || !window_->isDrawnOnScreen())
        return;
    Visualizer* visualizer = main->visualizer;
    // An empty picture drawn again changes nothing on screen: it is not
    // redrawn, and the samples of a type that shows none are not read.
    // The host writes into the controller's own buffer: a tick allocates
    // nothing for its samples.
    const auto show = [this, visualizer](std::size_t count) {
        // With a count of 0 the update still runs as long as a picture is left, so switching the
        // type to off reaches the visualizer too.
        if (count != 0 || visualizer->hasPicture())
            visualizer->update(samples_.data(), count);
    };
    // The type is read from the shared config on each call, so a change takes effect at the next
    // tick without further notice.
    switch (ClassicSkinConfig::shared().visualizer.type) {
    case ClassicSkinVisStyle::spectrum:
        show(host_.fftData(samples_));
        break;
    case ClassicSkinVisStyle::oscilloscope:
        show(host_.waveData(samples_));
        break;
    case ClassicSkinVisStyle::off:
        show(0);
        break;
    }
}

void PlayerController::setTitleFollowsTick(bool follow)
{
    // Kept here as well as handed on, because the view may be replaced; advanceTitle passes the
    // kept value to whichever view is there.
    titleFollowsTick_ = follow;
    if (auto* normal = viewOf<PlayerNormalView>(window_))
        normal->titleDisplay->followClock(follow);
}

void PlayerController::advanceTitle(int elapsedMs)
{
    auto* normal = viewOf<PlayerNormalView>(window_);
    if (!normal)
        return;
    // A view made since the tick began (a skin reload, unshading) follows too.
    normal->titleDisplay->followClock(titleFollowsTick_);
    // Hidden or covered, the text needn't move: nobody sees where it is.
    if (window_->isDrawnOnScreen())
        normal->titleDisplay->clockTick(elapsedMs);
}

void PlayerController::setTimeShown(bool shown)
{
    // Only the visibility changes. showPosition goes on writing the time into a hidden display, so
    // it is current when it shows again.
    if (auto* normal = viewOf<PlayerNormalView>(window_))
        normal->timerDisplay->setVisible(shown);
    if (auto* shade = viewOf<PlayerShadeView>(window_))
        shade->timerDisplay->setVisible(shown);
}

// ---------------------------------------------------------------- handlers

void PlayerController::previousPressed() { host_.previous(); }

void PlayerController::playPressed()
{
    // Play on an empty queue asks for something to play.
    if (queue_.summary().count != 0)
        host_.play(std::nullopt);
    else
        host_.hostCommands().openFiles(true);
}

void PlayerController::pausePressed() { host_.pause(); }
void PlayerController::stopPressed() { host_.stop(); }
void PlayerController::nextPressed() { host_.next(); }
void PlayerController::ejectPressed() { host_.hostCommands().openFiles(true); }

void PlayerController::volumeChanged(Slider* sender)
{
    // Runs for the steps of a drag as well as its end: the volume follows the knob at once, while
    // the feedback stays until the final action restores the title.
    const int n = sender->integerValue();
    showFeedback(FeedbackTexts::volumeText(n));
    host_.setVolume(n);
    plugin_.updateVolumeAndBalance();
    if (sender->isFinalAction())
        plugin_.updateTitle();
}

void PlayerController::volumeWheeled(int notches)
{
    // The sum is clamped to 0 to 100 before it reaches the host, and the text reads the volume
    // back afterwards. A step that would pass 100 leaves it at 100 but still shows the text and
    // restarts the timer.
    host_.setVolume(std::clamp(host_.volume() + kWheelVolumeStep * notches, 0, 100));
    showFeedback(FeedbackTexts::volumeText(host_.volume()));
    plugin_.updateVolumeAndBalance();
    wheelFeedbackEnd_.start();
}

void PlayerController::balanceChanged(Slider* sender)
{
    // The detent is applied to the knob itself, not just to the value sent on. A slider at 20 is
    // moved to 0, the centre text shows and the host gets 0; a slider at 24 keeps its value.
    const int v = FeedbackTexts::balanceDetent(sender->integerValue());
    if (v != sender->integerValue())
        sender->setIntegerValue(v);
    showFeedback(FeedbackTexts::balanceText(v));
    host_.setBalance(v);
    plugin_.updateVolumeAndBalance();
    if (sender->isFinalAction())
        plugin_.updateTitle();
}

void PlayerController::positionChanged(Slider* sender)
{
    const int v = sender->integerValue();
    // The lock goes on before anything else and comes off only after the seek, so showPosition
    // leaves the knob alone in between.
    if (auto* base = viewOf<PlayerBaseView>(window_))
        base->positionSliderLocked = true;
    auto* normal = viewOf<PlayerNormalView>(window_);
    // The maximum is the track's length, cut to whole seconds. A knob at 83 with a maximum of
    // 296.7 gives "01:23/04:56 (28%)", as 83 of 296 is just over 28%.
    if (normal)
        showFeedback(FeedbackTexts::seekText(v, static_cast<int>(sender->maxValue())));
    if (auto* shade = viewOf<PlayerShadeView>(window_)) {
        shade->timerDisplay->duration = v;
        shade->timerDisplay->updateTime();
    }
    if (!sender->isFinalAction())
        return;
    // Only the release seeks; dragging never does.
    host_.setPosition(sender->doubleValue());
    // During the drag the normal view's timer kept the playing time; it now jumps to the target
    // without waiting for the next tick.
    if (normal) {
        normal->timerDisplay->duration = v;
        normal->timerDisplay->updateTime();
    }
    plugin_.updateTitle();
    if (auto* base = viewOf<PlayerBaseView>(window_))
        base->positionSliderLocked = false;
}

void PlayerController::minimizePressed()
{
    // The windows are told apart by pointer: this one is minimised, the others are hidden.
    for (Window* window : plugin_.appWindows()) {
        if (window == window_)
            window->showMinimized();
        else
            window->setIsVisibleSilently(false);
    }
}

void PlayerController::closePressed()
{
    // When the host wants the program closed, the windows are not hidden here, even if no
    // terminate handler is set. Otherwise every window the plug-in lists is hidden and nothing
    // here ends the program.
    if (host_.closeOnCloseButtonPressed()) {
        if (plugin_.terminateHandler)
            plugin_.terminateHandler();
        return;
    }
    for (Window* window : plugin_.appWindows())
        window->setIsVisibleSilently(false);
}

void PlayerController::menuButtonPressed(Button* sender)
{
    // The point just below the button's left edge, in screen coordinates, so the menu opens under
    // the button.
    plugin_.popUpMainMenu(sender->mapToGlobal(QPoint(0, sender->height())));
}

void PlayerController::playlistButtonPressed()
{
    // Whether to show or hide is decided by the window's real visibility, not by the button. The
    // refresh afterwards also runs without a playlist window and then sets the button to off.
    if (PlaylistWindow* list = plugin_.playlistWindow())
        list->setIsVisible(!list->isShownOnScreen());
    updateToggleButtons();
}

void PlayerController::equalizerButtonPressed()
{
    EqualizerWindow* eq = plugin_.equalizerWindow();
    eq->setIsVisible(!eq->isShownOnScreen());
    updateToggleButtons();
}

void PlayerController::repeatButtonPressed()
{
    // The new mode is the opposite of what the queue reports, so the queue stays the one place
    // that holds it; the same goes for shuffle.
    queue_.setRepeating(!queue_.repeating());
    plugin_.updateAll();
}

void PlayerController::shuffleButtonPressed()
{
    queue_.setShuffle(!queue_.shuffle());
    plugin_.updateAll();
}

void PlayerController::clutterBarOverItem(int item)
{
    // An item without a text leaves the display as it is; clutterBarSelectedItem brings the title
    // back.
    if (const auto text = FeedbackTexts::clutterBarText(item, host_.alwaysOnTop(), host_.doubleSized()))
        showFeedback(*text);
}

void PlayerController::clutterBarSelectedItem(std::optional<int> item)
{
    // The options and file-info panels are modal: asked for before they
    // open, the title comes back while they are shown, not when they close.
    plugin_.updateTitle();
    // No item becomes -1 and takes the default branch, as does any number outside 0 to 3: no
    // command runs, but the refreshes after the switch still do.
    switch (item.value_or(-1)) {
    case 0:
        host_.hostCommands().showPreferences();
        break;
    case 1:
        host_.setAlwaysOnTop(!host_.alwaysOnTop());
        break;
    case 2:
        host_.hostCommands().showInfo();
        break;
    case 3:
        host_.setDoubleSized(!host_.doubleSized());
        break;
    default:
        break;
    }
    // updateClutterBar reads both modes back from the host, so it has to come after the switch
    // that may have changed them.
    plugin_.applyWindowOptions();
    updateClutterBar();
    plugin_.updateTitle();
}

void PlayerController::visualizerStyleChanged()
{
    // Without this store, the next applyVisualizerSettings would put the old type back into the
    // view, and updateVisualizer would go on fetching samples for it.
    if (auto* main = viewOf<PlayerBaseView>(window_))
        ClassicSkinConfig::shared().visualizer.type = main->visualizer->config.type;
}

void PlayerController::filesDragged(const QStringList& paths)
{
    // The host's handler is asked for at each drop and may be empty; the paths are then ignored.
    if (const auto process = host_.processDraggedFiles())
        process(paths);
}

} // namespace kavio
