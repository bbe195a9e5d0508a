// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/GeneralTab.h"

#include "dialogs/PreferencesPanel.h"
#include "platform/AutomaticUpdateChecks.h"
#include "platform/StringTable.h"
#include "platform/UpdateChecker.h"
#include "settings/Config.h"
#include "settings/RawValueEnum.h"

#include "ui_GeneralTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>

namespace kavio {

namespace {

// Shows settings in the tab's controls and writes back only those that changed. load() fills the
// controls from the configuration and keeps a snapshot of what they then show. The controls'
// change signals all lead to store(), which takes a new snapshot, compares it with the kept one,
// stores the differences and keeps the new one. Filling the controls emits the same signals, so
// load() raises a flag that makes store() return at once. Changes to the sound output and to
// ReplayGain are also passed to the host's callbacks, where it has set them.
QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

// A pop-up of an enumeration's raw values, showing the field's.
template <typename E, std::size_t N, typename Field>
void showRawValues(QComboBox* popup, const std::array<E, N>& cases, const Field& field)
{
    // Emptied first so that a repeated load doesn't list the cases twice. This and the lines below
    // can emit currentIndexChanged, so they must run while loading_ is set.
    popup->clear();
    for (const E c : cases)
        popup->addItem(rawValue(c));
    // The cast lets `field` be a wrapper that converts to E. A value without an entry gives -1,
    // which leaves the pop-up with nothing selected.
    popup->setCurrentIndex(popup->findText(rawValue(static_cast<E>(field))));
    popup->setEnabled(true);
}

// The case a pop-up shows; a title that is none of them changes nothing.
template <typename E, std::size_t N, typename Field>
void storeRawValue(const QComboBox* popup, const std::array<E, N>& cases, Field& field)
{
    if (popup->currentIndex() < 0)
        return;
    if (const std::optional<E> value = caseWithRawValue(cases, popup->currentText()))
        field = *value;
}

} // namespace

// Creates the controls, sets their texts and connects their signals last. The values come only
// with load(), which must run before the user changes anything: until then stored_ holds defaults,
// not what the controls show.
GeneralTab::GeneralTab(Config& config, SoundOutputs outputs, QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::GeneralTab>())
    , config_(config)
    , outputs_(std::move(outputs))
{
    ui_->setupUi(this);
    ui_->checkUpdatesAutomaticallyCheckBox->setText(text("PrefPanel.General.checkUpdatesAutomatically"));
    ui_->updateChannelLabel->setText(text("PrefPanel.General.updateChannel"));
    ui_->enqueueFilesOnDoubleClickCheckBox->setText(text("PrefPanel.General.enqueueFilesOnDoubleClick"));
    ui_->closeWhenCloseButtonPressedCheckBox->setText(text("PrefPanel.General.closeWhenCloseButtonPressed"));
    ui_->recycleDeletedFilesCheckBox->setText(text("PrefPanel.General.recycleDeletedFiles"));
    ui_->notificationOnChangeSongCheckBox->setText(text("PrefPanel.General.notificationOnChangeSong"));
    ui_->sendAnonymousStatisticsCheckBox->setText(text("PrefPanel.General.sendAnonymousStatistics"));
    ui_->dsdPlayModeLabel->setText(text("PrefPanel.General.dsdPlayMode"));
    ui_->outputLabel->setText(text("PrefPanel.General.output"));
    ui_->noUpdateFeedNote->setText(text("PrefPanel.General.noUpdateFeed"));
    ui_->dsdOverServerNote->setText(text("PrefPanel.General.output.dsdOverServer"));
    ui_->replayGainModeLabel->setText(text("PrefPanel.General.replayGain"));
    ui_->replayGainPreampLabel->setText(text("PrefPanel.General.replayGain.preamp"));
    ui_->replayGainUntaggedPreampLabel->setText(text("PrefPanel.General.replayGain.untaggedPreamp"));
    ui_->replayGainPreventClippingCheckBox->setText(text("PrefPanel.General.replayGain.preventClipping"));
    for (QDoubleSpinBox* box : {ui_->replayGainPreampBox, ui_->replayGainUntaggedPreampBox}) {
        // The suffix is for display only; value() still gives the plain number.
        box->setSuffix(QStringLiteral(" dB"));
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { store(); });
    }

    // One handler without arguments serves the check boxes and the pop-ups, since store() finds
    // out by itself which control changed.
    const auto stores = [this] { store(); };
    // toggled is also emitted when code calls setChecked, not just on a click, so load() would
    // store values without its flag.
    for (QCheckBox* box : {ui_->checkUpdatesAutomaticallyCheckBox, ui_->enqueueFilesOnDoubleClickCheckBox,
                           ui_->closeWhenCloseButtonPressedCheckBox, ui_->recycleDeletedFilesCheckBox,
                           ui_->notificationOnChangeSongCheckBox, ui_->sendAnonymousStatisticsCheckBox,
                           ui_->replayGainPreventClippingCheckBox})
        connect(box, &QCheckBox::toggled, this, stores);
    for (QComboBox* popup :
         {ui_->updateChannelPopup, ui_->dsdPlayModePopUp, ui_->outputPopUp, ui_->replayGainModePopUp})
        connect(popup, &QComboBox::currentIndexChanged, this, stores);
}

// Defined here because the unique_ptr needs the complete Ui::GeneralTab, which the header only
// declares.
GeneralTab::~GeneralTab() = default;

QString GeneralTab::title() const { return text("PrefPanel.Header.General"); }
QString GeneralTab::toolBarIdentifier() const { return PreferencesPanel::generalIdentifier; }

// Pop-ups are recorded by row, with -1 for no selection. Rows are comparable only until a pop-up
// is filled again, so load() takes a new snapshot after filling them.
GeneralTab::Shown GeneralTab::shown() const
{
    Shown s;
    s.automaticChecks = ui_->checkUpdatesAutomaticallyCheckBox->isChecked();
    s.updateChannel = ui_->updateChannelPopup->currentIndex();
    s.enqueueOnDoubleClick = ui_->enqueueFilesOnDoubleClickCheckBox->isChecked();
    s.recycleDeletedFiles = ui_->recycleDeletedFilesCheckBox->isChecked();
    s.closeOnCloseButton = ui_->closeWhenCloseButtonPressedCheckBox->isChecked();
    s.notifyOnChangeSong = ui_->notificationOnChangeSongCheckBox->isChecked();
    s.sendStatistics = ui_->sendAnonymousStatisticsCheckBox->isChecked();
    s.dsdPlayMode = ui_->dsdPlayModePopUp->currentIndex();
    s.output = ui_->outputPopUp->currentIndex();
    s.replayGainMode = ui_->replayGainModePopUp->currentIndex();
    s.replayGainPreamp = ui_->replayGainPreampBox->value();
    s.replayGainUntaggedPreamp = ui_->replayGainUntaggedPreampBox->value();
    s.replayGainPreventClipping = ui_->replayGainPreventClippingCheckBox->isChecked();
    return s;
}

void GeneralTab::load()
{
    // Must be set before the first control changes; otherwise store() would run on a half-filled
    // tab and write old control values into the configuration.
    loading_ = true;
    const CommonConfig& common = config_.common;
    // This setting is read through AutomaticUpdateChecks rather than from `common`, and store()
    // writes it back the same way.
    ui_->checkUpdatesAutomaticallyCheckBox->setChecked(AutomaticUpdateChecks::enabled());
    showRawValues(ui_->updateChannelPopup, allUpdateChannelConfigs, common.updateChannel);
    // Has to follow showRawValues, which enables the channel pop-up; the other way round it would
    // stay enabled without a feed.
    showUpdateFeed();
    ui_->enqueueFilesOnDoubleClickCheckBox->setChecked(common.enqueueFilesOnDoubleClick);
    ui_->recycleDeletedFilesCheckBox->setChecked(common.recycleDeletedFiles);
    ui_->closeWhenCloseButtonPressedCheckBox->setChecked(common.closeOnCloseButtonPressed);
    ui_->notificationOnChangeSongCheckBox->setChecked(common.notificationOnChangeSong);
    ui_->sendAnonymousStatisticsCheckBox->setChecked(common.sendAnonymousStatistics);
    showRawValues(ui_->dsdPlayModePopUp, allDsdPlayModeConfigs, config_.sound.dsdPlayMode);
    showOutputs();
    showDsdNote();
    showReplayGain();
    // Taken from the controls, not from the configuration, once all are filled. A preamp of 1.234
    // in a box with two decimals is recorded as 1.23, so the rounding doesn't count as a change
    // and the configured value stays.
    stored_ = shown();
    loading_ = false;
}

// Runs on each change signal and writes only fields that differ from stored_, so a setting changed
// elsewhere since load() isn't overwritten by an untouched control.
void GeneralTab::store()
{
    if (loading_)
        return;
    const Shown now = shown();
    CommonConfig& common = config_.common;
    if (now.automaticChecks != stored_.automaticChecks)
        AutomaticUpdateChecks::setEnabled(now.automaticChecks);
    if (now.updateChannel != stored_.updateChannel)
        storeRawValue(ui_->updateChannelPopup, allUpdateChannelConfigs, common.updateChannel);
    if (now.enqueueOnDoubleClick != stored_.enqueueOnDoubleClick)
        common.enqueueFilesOnDoubleClick = now.enqueueOnDoubleClick;
    if (now.recycleDeletedFiles != stored_.recycleDeletedFiles)
        common.recycleDeletedFiles = now.recycleDeletedFiles;
    if (now.closeOnCloseButton != stored_.closeOnCloseButton)
        common.closeOnCloseButtonPressed = now.closeOnCloseButton;
    if (now.notifyOnChangeSong != stored_.notifyOnChangeSong)
        common.notificationOnChangeSong = now.notifyOnChangeSong;
    if (now.sendStatistics != stored_.sendStatistics)
        common.sendAnonymousStatistics = now.sendStatistics;
    if (now.dsdPlayMode != stored_.dsdPlayMode)
        storeRawValue(ui_->dsdPlayModePopUp, allDsdPlayModeConfigs, config_.sound.dsdPlayMode);
    // A row of -1 means nothing is selected and has no device id to store.
    if (now.output != stored_.output && now.output >= 0) {
        // The id comes from the item's data because the visible title may be a translated text.
        config_.sound.outputDevice = ui_->outputPopUp->currentData().toString();
        // The id is stored before the host is told, and it stays stored whatever choose returns.
        if (outputs_.choose)
            outputs_.choose(config_.sound.outputDevice);
        // Comes after choose because the note depends on the output in use, which that call may
        // have changed.
        showDsdNote();
    }
    // storeReplayGain must stand on the left of &&: it does the storing, and with the operands
    // swapped nothing would be stored when no levelsChanged callback is set.
    if (storeReplayGain(now) && outputs_.levelsChanged)
        outputs_.levelsChanged();
    // Replaced last, since the comparisons above, including those in storeReplayGain, need the
    // previous state.
    stored_ = now;
}

// Changes only what is enabled and visible; the check box and the pop-up go on showing their
// stored values.
void GeneralTab::showUpdateFeed()
{
    // Without a feed nothing looks for updates: the two controls would
    // change nothing.
    const bool feed = !UpdateChecker::configuredFeedUrl().isEmpty();
    ui_->checkUpdatesAutomaticallyCheckBox->setEnabled(feed);
    ui_->updateChannelPopup->setEnabled(feed);
    ui_->updateChannelLabel->setEnabled(feed);
    ui_->noUpdateFeedNote->setVisible(!feed);
}

void GeneralTab::showOutputs()
{
    QComboBox* popup = ui_->outputPopUp;
    popup->clear();
    const QString stored = config_.sound.outputDevice;
    // Records whether the stored id is among the host's choices, which decides if an extra entry
    // is needed after the loop.
    bool listed = false;
    for (const AudioOutputChoice& choice : outputs_.choices) {
        // The empty id and "none" get translated titles; other entries show the title that came
        // with the choice.
        const QString title = choice.id.isEmpty()                  ? text("PrefPanel.General.output.automatic")
                              : choice.id == QLatin1String("none") ? text("PrefPanel.General.output.none")
                                                                   : choice.title;
        popup->addItem(title, choice.id);
        listed = listed || choice.id == stored;
    }
    // A stored device the system doesn't list now (unplugged) stays chosen.
    if (!listed)
        popup->addItem(stored.isEmpty() ? text("PrefPanel.General.output.automatic") : stored, stored);
    // Finds a row in every case, because a stored id missing from the choices was just added.
    popup->setCurrentIndex(popup->findData(stored));
    // A single entry leaves nothing to choose. With no choices from the host and an empty stored
    // id, the list is just Automatic and the pop-up is disabled.
    popup->setEnabled(popup->count() > 1);
}

void GeneralTab::showReplayGain()
{
    const ReplayGainConfig& replayGain = config_.sound.replayGain;
    QComboBox* popup = ui_->replayGainModePopUp;
    popup->clear();
    // The raw value completes the text key, and the enum value goes into the item's data as an
    // int. The titles are translated, so they can't be mapped back to a mode the way storeRawValue
    // does it.
    for (const ReplayGainModeConfig mode : allReplayGainModeConfigs)
        popup->addItem(text(("PrefPanel.General.replayGain." + rawValue(mode)).toLatin1().constData()),
                       static_cast<int>(mode));
    popup->setCurrentIndex(popup->findData(static_cast<int>(replayGain.mode.load())));
    // setValue limits the number to the box's range and decimals. The configuration keeps its own
    // value, as loading_ is set during this call.
    ui_->replayGainPreampBox->setValue(replayGain.preamp);
    ui_->replayGainUntaggedPreampBox->setValue(replayGain.untaggedPreamp);
    ui_->replayGainPreventClippingCheckBox->setChecked(replayGain.preventClipping);
}

// Writes the fields that differ from stored_ and returns one result for all of them, so the caller
// notifies the host once even if several changed.
bool GeneralTab::storeReplayGain(const Shown& now)
{
    ReplayGainConfig& replayGain = config_.sound.replayGain;
    bool changed = false;
    if (now.replayGainMode != stored_.replayGainMode && now.replayGainMode >= 0) {
        const int mode = ui_->replayGainModePopUp->currentData().toInt();
        // Assigns only a listed mode whose number matches, so an int that fits none leaves the
        // setting alone.
        for (const ReplayGainModeConfig c : allReplayGainModeConfigs)
            if (static_cast<int>(c) == mode)
                replayGain.mode = c;
        changed = true;
    }
    // Exact comparison of doubles works here: both numbers were read from the same box, so an
    // untouched one gives the same value again.
    if (now.replayGainPreamp != stored_.replayGainPreamp) {
        replayGain.preamp = now.replayGainPreamp;
        changed = true;
    }
    if (now.replayGainUntaggedPreamp != stored_.replayGainUntaggedPreamp) {
        replayGain.untaggedPreamp = now.replayGainUntaggedPreamp;
        changed = true;
    }
    if (now.replayGainPreventClipping != stored_.replayGainPreventClipping) {
        replayGain.preventClipping = now.replayGainPreventClipping;
        changed = true;
    }
    return changed;
}

// Asks the host anew on each call. The first operand guards the second, since calling an empty
// std::function throws; without a callback the note is hidden.
void GeneralTab::showDsdNote() { ui_->dsdOverServerNote->setVisible(outputs_.mixes && outputs_.mixes()); }

// The accessors from here on return the live controls, which belong to this widget. Changing a
// check box, pop-up or spin box through them emits its signal and so stores the value, just as
// user input does.
QCheckBox* GeneralTab::checkUpdatesAutomaticallyCheckBox() const { return ui_->checkUpdatesAutomaticallyCheckBox; }
QComboBox* GeneralTab::updateChannelPopup() const { return ui_->updateChannelPopup; }
QCheckBox* GeneralTab::enqueueFilesOnDoubleClickCheckBox() const { return ui_->enqueueFilesOnDoubleClickCheckBox; }
QCheckBox* GeneralTab::closeWhenCloseButtonPressedCheckBox() const { return ui_->closeWhenCloseButtonPressedCheckBox; }
QCheckBox* GeneralTab::recycleDeletedFilesCheckBox() const { return ui_->recycleDeletedFilesCheckBox; }
QCheckBox* GeneralTab::notificationOnChangeSongCheckBox() const { return ui_->notificationOnChangeSongCheckBox; }
QCheckBox* GeneralTab::sendAnonymousStatisticsCheckBox() const { return ui_->sendAnonymousStatisticsCheckBox; }
QComboBox* GeneralTab::dsdPlayModePopUp() const { return ui_->dsdPlayModePopUp; }
QComboBox* GeneralTab::outputPopUp() const { return ui_->outputPopUp; }
QLabel* GeneralTab::noUpdateFeedNote() const { return ui_->noUpdateFeedNote; }
QLabel* GeneralTab::dsdOverServerNote() const { return ui_->dsdOverServerNote; }
QComboBox* GeneralTab::replayGainModePopUp() const { return ui_->replayGainModePopUp; }
QDoubleSpinBox* GeneralTab::replayGainPreampBox() const { return ui_->replayGainPreampBox; }
QDoubleSpinBox* GeneralTab::replayGainUntaggedPreampBox() const { return ui_->replayGainUntaggedPreampBox; }
QCheckBox* GeneralTab::replayGainPreventClippingCheckBox() const { return ui_->replayGainPreventClippingCheckBox; }

} // namespace kavio
