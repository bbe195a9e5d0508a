// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/ClassicSkinPreferences.h"

#include "platform/NotificationHub.h"
#include "platform/StringTable.h"
#include "skin/ClassicSkinConfig.h"

#include "ui_ClassicSkinPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

namespace kavio {

namespace {

// Fills a settings pane from the shared ClassicSkinConfig and carries each change of a control
// back into it. The controls' change signals all lead to store(), which takes a snapshot with
// shown(), compares it with stored_ and calls the action paired with each control that differs;
// the action writes one setting and announces it through posted(). Three action tables tie
// controls, snapshot positions and actions together, so shown(), store() and connectControls() all
// walk them. The constructor fills the pop-ups, then loads, then connects, and later load() calls
// rely on loading_ to keep store() quiet.
QString text(const char* key) { return StringTable::text(StringTable::classicSkin, QString::fromLatin1(key)); }

// The result keeps the order of `keys`, which matters because an item's position in a pop-up is
// later taken as its setting.
QStringList texts(std::initializer_list<const char*> keys)
{
    QStringList list;
    for (const char* key : keys)
        list << text(key);
    return list;
}

// Only a ticked switch counts as on (a partly ticked one is off).
bool isOn(const QAbstractButton* sender)
{
    // isChecked() is also true for a partly ticked QCheckBox, so a check box is asked for its
    // check state instead. A button of another class fails the cast and falls back to isChecked().
    const auto* box = qobject_cast<const QCheckBox*>(sender);
    return box ? box->checkState() == Qt::Checked : sender->isChecked();
}

// The style pop-ups list the cases of their enumeration in order.
template <typename Enum>
bool setFromIndex(Enum& setting, int index)
{
    // QComboBox gives -1 when nothing is selected, and the style lists have items 0 to 2. The
    // check comes before the cast, so an index outside that range leaves the setting as it was; a
    // fourth item would be refused until this limit is raised.
    if (index < 0 || index > 2)
        return false;
    setting = static_cast<Enum>(index);
    return true;
}

// Returns a reference into the shared configuration, so an action that assigns through it changes
// the live settings and not a copy.
ClassicSkinCommonConfig& common() { return ClassicSkinConfig::shared().common; }
ClassicSkinVisConfig& visualizer() { return ClassicSkinConfig::shared().visualizer; }

} // namespace

// The lists are built before the body runs because the pop-ups are filled from them. Their order
// is tied to the settings: the first three follow the enumerations, and bandWidth has thick at 0
// and thin at 1, as load() and analyzerBandWidthPressed() expect. Reordering a list would make its
// pop-up show and store the wrong case.
ClassicSkinPreferences::ClassicSkinPreferences(QWidget* parent)
    : QWidget(parent)
    , analyzerTypes(texts({"Analyzer.Type.Spectrum", "Analyzer.Type.Oscilliscope", "Analyzer.Type.None"}))
    , spectrumAnalyzerTypes(
          texts({"Analyzer.Spectrum.Type.Normal", "Analyzer.Spectrum.Type.Fire", "Analyzer.Spectrum.Type.Line"}))
    , oscilliscopeTypes(texts(
          {"Analyzer.Oscilliscope.Type.Dots", "Analyzer.Oscilliscope.Type.Lines", "Analyzer.Oscilliscope.Type.Solid"}))
    , bandWidth(texts({"Analyzer.Spectrum.Band.Width.Thick", "Analyzer.Spectrum.Band.Width.Thin"}))
    , ui_(std::make_unique<Ui::ClassicSkinPreferences>())
    , title_(text("CS.Title"))
{
    ui_->setupUi(this);
    ui_->windowsGroup->setTitle(text("CS.Pref.WindowsGroup"));
    ui_->visualizerGroup->setTitle(text("CS.Pref.VisualizerGroup"));
    ui_->enableSmoothWindowResizing->setText(text("CS.Pref.SmoothResizing"));
    ui_->dimWindowTitleBars->setText(text("CS.Pref.DimTitleBars"));
    ui_->useSkinnedMouseCursors->setText(text("CS.Pref.SkinnedCursors"));
    ui_->enableFontAntialiasing->setText(text("CS.Pref.FontAntialiasing"));
    ui_->displayPlaylistPosition->setText(text("CS.Pref.PlaylistPosition"));
    ui_->alwaysShowClutterbar->setText(text("CS.Pref.AlwaysShowClutterBar"));
    ui_->useSkinneFontForMainWindow->setText(text("CS.Pref.SkinFontInMainWindow"));
    ui_->oldSchoolPlaylistButtonBehavior->setText(text("CS.Pref.OldSchoolPlaylistButtons"));
    ui_->showPeaks->setText(text("CS.Pref.ShowPeaks"));
    ui_->visualizationStyleLabel->setText(text("CS.Pref.Visualization"));
    ui_->spectrumAnalyzerStyleLabel->setText(text("CS.Pref.SpectrumStyle"));
    ui_->oscilliscopeStyleLabel->setText(text("CS.Pref.OscilloscopeStyle"));
    ui_->analyzerBandWidthLabel->setText(text("CS.Pref.BandWidth"));
    ui_->falloffSpeedLabel->setText(text("CS.Pref.FalloffSpeed"));
    ui_->peaksFalloffSpeedLabel->setText(text("CS.Pref.PeaksFalloffSpeed"));
    // The items must be in place before load(), since a QComboBox cannot select an index it has no
    // item for.
    ui_->visualizationStyle->addItems(analyzerTypes);
    ui_->spectrumAnalyzerStyle->addItems(spectrumAnalyzerTypes);
    ui_->analyzerBandWidth->addItems(bandWidth);
    ui_->oscilliscopeStyle->addItems(oscilliscopeTypes);
    load();
    connectControls();
}

// Defined here, where the Ui class is complete; the header only declares it, and std::unique_ptr
// needs the full type to delete it.
ClassicSkinPreferences::~ClassicSkinPreferences() = default;

QCheckBox* ClassicSkinPreferences::enableSmoothWindowResizing() const { return ui_->enableSmoothWindowResizing; }
QCheckBox* ClassicSkinPreferences::dimWindowTitleBars() const { return ui_->dimWindowTitleBars; }
QCheckBox* ClassicSkinPreferences::useSkinnedMouseCursors() const { return ui_->useSkinnedMouseCursors; }
QCheckBox* ClassicSkinPreferences::enableFontAntialiasing() const { return ui_->enableFontAntialiasing; }
QCheckBox* ClassicSkinPreferences::displayPlaylistPosition() const { return ui_->displayPlaylistPosition; }
QCheckBox* ClassicSkinPreferences::alwaysShowClutterbar() const { return ui_->alwaysShowClutterbar; }
QCheckBox* ClassicSkinPreferences::useSkinneFontForMainWindow() const { return ui_->useSkinneFontForMainWindow; }
QCheckBox* ClassicSkinPreferences::oldSchoolPlaylistButtonBehavior() const
{
    return ui_->oldSchoolPlaylistButtonBehavior;
}
QCheckBox* ClassicSkinPreferences::showPeaks() const { return ui_->showPeaks; }
QComboBox* ClassicSkinPreferences::visualizationStyle() const { return ui_->visualizationStyle; }
QComboBox* ClassicSkinPreferences::spectrumAnalyzerStyle() const { return ui_->spectrumAnalyzerStyle; }
QComboBox* ClassicSkinPreferences::oscilliscopeStyle() const { return ui_->oscilliscopeStyle; }
QComboBox* ClassicSkinPreferences::analyzerBandWidth() const { return ui_->analyzerBandWidth; }
QSlider* ClassicSkinPreferences::falloffSpeed() const { return ui_->falloffSpeed; }
QSlider* ClassicSkinPreferences::peaksFalloffSpeed() const { return ui_->peaksFalloffSpeed; }

void ClassicSkinPreferences::load()
{
    // When load() is called after construction the controls are already connected, and each setter
    // below that changes a value emits its signal at once. The flag makes those store() calls
    // return, so a half-filled pane is neither compared nor written back.
    loading_ = true;
    const ClassicSkinConfig& config = ClassicSkinConfig::shared();
    ui_->visualizationStyle->setCurrentIndex(static_cast<int>(config.visualizer.type));
    ui_->spectrumAnalyzerStyle->setCurrentIndex(static_cast<int>(config.visualizer.spectrumStyle));
    ui_->oscilliscopeStyle->setCurrentIndex(static_cast<int>(config.visualizer.oscilloscopeStyle));
    // The band width is a bool in the configuration but a two-item pop-up here: true shows item 0,
    // false item 1.
    ui_->analyzerBandWidth->setCurrentIndex(config.visualizer.isThick ? 0 : 1);

    const ClassicSkinCommonConfig& c = config.common;
    ui_->enableSmoothWindowResizing->setChecked(c.enableSmoothWindowResizing);
    ui_->dimWindowTitleBars->setChecked(c.dimWindowTitleBars);
    ui_->useSkinnedMouseCursors->setChecked(c.useSkinnedMouseCursors);
    ui_->enableFontAntialiasing->setChecked(c.enableFontAntialiasing);
    ui_->displayPlaylistPosition->setChecked(c.displayPlaylistPosition);
    ui_->alwaysShowClutterbar->setChecked(c.alwaysShowClutterbar);
    ui_->useSkinneFontForMainWindow->setChecked(c.useSkinneFontForMainWindow);
    ui_->oldSchoolPlaylistButtonBehavior->setChecked(c.oldSchoolPlaylistButtonBehavior);
    ui_->showPeaks->setChecked(config.visualizer.showPeaksBars);

    ui_->falloffSpeed->setValue(config.visualizer.barsFalloff);
    ui_->peaksFalloffSpeed->setValue(config.visualizer.peaksFalloff);
    // The baseline is read back from the controls and not from the configuration, because a
    // QSlider limits a value to its own range. A configured fall-off outside that range is then
    // not taken for a change by the user.
    stored_ = shown();
    loading_ = false;
}

// Pairs each check box with the member function that stores it. shown() and store() match entries
// by position, so the order must be the same on every call, which the fixed list guarantees. A
// check box left out here would be neither connected nor compared, and its changes would be lost.
std::vector<std::pair<QCheckBox*, void (ClassicSkinPreferences::*)(QAbstractButton*)>>
ClassicSkinPreferences::switchActions() const
{
    return {
        {ui_->enableSmoothWindowResizing, &ClassicSkinPreferences::enableSmoothWindowResizingPressed},
        {ui_->dimWindowTitleBars, &ClassicSkinPreferences::dimWindowTitleBarsPressed},
        {ui_->useSkinnedMouseCursors, &ClassicSkinPreferences::useSkinnedMouseCursorsPressed},
        {ui_->enableFontAntialiasing, &ClassicSkinPreferences::enableFontAntialiasingPressed},
        {ui_->displayPlaylistPosition, &ClassicSkinPreferences::displayPlaylistPositionPressed},
        {ui_->alwaysShowClutterbar, &ClassicSkinPreferences::alwaysShowClutterBarPressed},
        {ui_->useSkinneFontForMainWindow, &ClassicSkinPreferences::useSkinnedFontInMainWindowPressed},
        {ui_->oldSchoolPlaylistButtonBehavior, &ClassicSkinPreferences::oldSchoolPlaylistButtonBehaviorPressed},
        {ui_->showPeaks, &ClassicSkinPreferences::showPeaksPressed},
    };
}

// Follows the same rules as switchActions(); the pop-ups have their own table because their
// actions take another argument type.
std::vector<std::pair<QComboBox*, void (ClassicSkinPreferences::*)(QComboBox*)>>
ClassicSkinPreferences::popupActions() const
{
    return {
        {ui_->visualizationStyle, &ClassicSkinPreferences::visualizationStylePressed},
        {ui_->spectrumAnalyzerStyle, &ClassicSkinPreferences::spectrumAnalyzerStylePressed},
        {ui_->oscilliscopeStyle, &ClassicSkinPreferences::oscilliscopeStylePressed},
        {ui_->analyzerBandWidth, &ClassicSkinPreferences::analyzerBandWidthPressed},
    };
}

std::vector<std::pair<QSlider*, void (ClassicSkinPreferences::*)(QSlider*)>>
ClassicSkinPreferences::sliderActions() const
{
    return {
        {ui_->falloffSpeed, &ClassicSkinPreferences::falloffSpeedChanged},
        {ui_->peaksFalloffSpeed, &ClassicSkinPreferences::peaksFalloffChanged},
    };
}

// Check states are kept as numbers and not as bools, so a move from partly ticked to ticked is
// seen as a change too.
ClassicSkinPreferences::Shown ClassicSkinPreferences::shown() const
{
    Shown s;
    for (const auto& [box, action] : switchActions())
        s.switches.push_back(box->checkState());
    for (const auto& [popup, action] : popupActions())
        s.popups.push_back(popup->currentIndex());
    for (const auto& [slider, action] : sliderActions())
        s.sliders.push_back(slider->value());
    return s;
}

void ClassicSkinPreferences::store()
{
    if (loading_)
        return;
    const Shown now = shown();
    // stored_ is replaced before any action runs, because the actions post a notification. If a
    // receiver calls store() again, that call finds no difference and does not run the same action
    // twice.
    const Shown before = std::exchange(stored_, now);
    const auto switches = switchActions();
    // Example: ticking dimWindowTitleBars turns switches[1] from 0 to 2 (Qt::Checked), so
    // dimWindowTitleBarsPressed() runs while the equal entries are skipped.
    for (std::size_t i = 0; i < switches.size(); ++i)
        if (now.switches[i] != before.switches[i])
            (this->*switches[i].second)(switches[i].first);
    const auto popups = popupActions();
    for (std::size_t i = 0; i < popups.size(); ++i)
        if (now.popups[i] != before.popups[i])
            (this->*popups[i].second)(popups[i].first);
    const auto sliders = sliderActions();
    for (std::size_t i = 0; i < sliders.size(); ++i)
        if (now.sliders[i] != before.sliders[i])
            (this->*sliders[i].second)(sliders[i].first);
}

// One slot without arguments serves all controls, since store() finds out by comparison which one
// changed. Passing `this` as the context object lets Qt drop the connections with the pane, so no
// lambda is called with a dangling pointer.
void ClassicSkinPreferences::connectControls()
{
    // Connected after loading, so showing the settings changes nothing.
    for (const auto& [box, action] : switchActions())
        connect(box, &QCheckBox::stateChanged, this, [this] { store(); });
    for (const auto& [popup, action] : popupActions())
        connect(popup, &QComboBox::currentIndexChanged, this, [this] { store(); });
    for (const auto& [slider, action] : sliderActions())
        connect(slider, &QSlider::valueChanged, this, [this] { store(); });
}

// Called after the setting is written, so a receiver that reads the configuration sees the new
// value.
void ClassicSkinPreferences::posted() { NotificationHub::instance().postPluginPreferencesUpdated(); }

void ClassicSkinPreferences::switched(bool& setting, const QAbstractButton* sender)
{
    // Going from unticked to partly ticked counts as a change in store(), so false is then written
    // again and the notification still goes out.
    setting = isOn(sender);
    posted();
}

// Like the other switch actions, this reads the state from `sender` and not from ui_, and it
// leaves stored_ alone.
void ClassicSkinPreferences::enableSmoothWindowResizingPressed(QAbstractButton* sender)
{
    switched(common().enableSmoothWindowResizing, sender);
}

void ClassicSkinPreferences::dimWindowTitleBarsPressed(QAbstractButton* sender)
{
    switched(common().dimWindowTitleBars, sender);
}

void ClassicSkinPreferences::useSkinnedMouseCursorsPressed(QAbstractButton* sender)
{
    switched(common().useSkinnedMouseCursors, sender);
}

void ClassicSkinPreferences::enableFontAntialiasingPressed(QAbstractButton* sender)
{
    switched(common().enableFontAntialiasing, sender);
}

void ClassicSkinPreferences::displayPlaylistPositionPressed(QAbstractButton* sender)
{
    switched(common().displayPlaylistPosition, sender);
}

void ClassicSkinPreferences::alwaysShowClutterBarPressed(QAbstractButton* sender)
{
    switched(common().alwaysShowClutterbar, sender);
}

void ClassicSkinPreferences::useSkinnedFontInMainWindowPressed(QAbstractButton* sender)
{
    switched(common().useSkinneFontForMainWindow, sender);
}

void ClassicSkinPreferences::oldSchoolPlaylistButtonBehaviorPressed(QAbstractButton* sender)
{
    switched(common().oldSchoolPlaylistButtonBehavior, sender);
}

// The one switch whose setting lies in the visualizer part of the configuration instead of the
// common part.
void ClassicSkinPreferences::showPeaksPressed(QAbstractButton* sender) { switched(visualizer().showPeaksBars, sender); }

// The notification depends on setFromIndex() accepting the index: item 2 stores the enumeration
// value 2 and posts, while -1 does neither.
void ClassicSkinPreferences::visualizationStylePressed(QComboBox* sender)
{
    if (setFromIndex(visualizer().type, sender->currentIndex()))
        posted();
}

void ClassicSkinPreferences::spectrumAnalyzerStylePressed(QComboBox* sender)
{
    if (setFromIndex(visualizer().spectrumStyle, sender->currentIndex()))
        posted();
}

void ClassicSkinPreferences::oscilliscopeStylePressed(QComboBox* sender)
{
    if (setFromIndex(visualizer().oscilloscopeStyle, sender->currentIndex()))
        posted();
}

void ClassicSkinPreferences::analyzerBandWidthPressed(QComboBox* sender)
{
    // Mirrors the mapping in load(), where thick is item 0 and thin is item 1; the two must change
    // together.
    visualizer().isThick = sender->currentIndex() == 0;
    posted();
}

// The value is stored unscaled and without a range check, so the slider's own limits are what
// bounds the setting. With tracking on, the QSlider default, a drag writes and posts repeatedly
// while it moves.
void ClassicSkinPreferences::falloffSpeedChanged(QSlider* sender)
{
    visualizer().barsFalloff = sender->value();
    posted();
}

void ClassicSkinPreferences::peaksFalloffChanged(QSlider* sender)
{
    visualizer().peaksFalloff = sender->value();
    posted();
}

} // namespace kavio
