// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/PlaylistTab.h"

#include "dialogs/PreferencesPanel.h"
#include "platform/StringTable.h"
#include "settings/Config.h"

#include "ui_PlaylistTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSlider>

#include <algorithm>
#include <limits>

namespace kavio {

namespace {

// Connects the playlist preferences' controls to the common settings, saving each change as it is
// made. load() copies the settings into the controls and takes a snapshot of them in stored_. Any
// later change runs store(), which compares a new snapshot with stored_, writes just the values
// that differ and refreshes the skin if the change is a visible one. loading_ keeps load()'s own
// changes from being stored.
QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

} // namespace

PlaylistTab::PlaylistTab(Config& config, std::function<void()> refreshSkin, QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::PlaylistTab>())
    , config_(config)
    , refreshSkin_(std::move(refreshSkin))
{
    ui_->setupUi(this);
    ui_->showPlaylistNumbersCheckBox->setText(text("PrefPanel.Playlist.showPlaylistNumbers"));
    ui_->showZeroPadNumbersCheckBox->setText(text("PrefPanel.Playlist.showZeroPadNumbers"));
    ui_->useSkinFontCheckBox->setText(text("PrefPanel.Playlist.useSkinFont"));
    ui_->manualPlaylistAdvanceCheckBox->setText(text("PrefPanel.Playlist.manualPlaylistAdvance"));
    ui_->fontLabel->setText(text("PrefPanel.Playlist.font"));
    ui_->fontSizeLabel->setText(text("PrefPanel.Playlist.fontSize"));
    // The list is the system's, whatever the interface file held.
    ui_->fontPopupButton->clear();
    // Filled before the connections below are made, so the index changes this causes don't reach
    // store().
    ui_->fontPopupButton->addItems(QFontDatabase::families());
    const auto showSize = [this](int size) { ui_->fontSizeValueLabel->setNum(size); };
    connect(ui_->fontSizeSlider, &QSlider::valueChanged, this, showSize);
    // valueChanged comes only when the value changes, so the label's first text is set by hand.
    showSize(ui_->fontSizeSlider->value());

    // One slot serves all the controls, as store() finds out by itself which of them changed. Call
    // load() before the user can reach the tab: until then stored_ holds its defaults, not the
    // controls' state.
    const auto stores = [this] { store(); };
    for (QCheckBox* box : {ui_->showPlaylistNumbersCheckBox, ui_->showZeroPadNumbersCheckBox, ui_->useSkinFontCheckBox,
                           ui_->manualPlaylistAdvanceCheckBox})
        connect(box, &QCheckBox::toggled, this, stores);
    connect(ui_->fontPopupButton, &QComboBox::currentIndexChanged, this, stores);
    connect(ui_->fontSizeSlider, &QSlider::valueChanged, this, stores);
}

PlaylistTab::~PlaylistTab() = default;

QString PlaylistTab::title() const { return text("PrefPanel.Header.Playlist"); }
QString PlaylistTab::toolBarIdentifier() const { return PreferencesPanel::playlistIdentifier; }

PlaylistTab::Shown PlaylistTab::shown() const
{
    Shown s;
    s.numbers = ui_->showPlaylistNumbersCheckBox->isChecked();
    s.zeroPad = ui_->showZeroPadNumbersCheckBox->isChecked();
    s.skinFont = ui_->useSkinFontCheckBox->isChecked();
    s.manualAdvance = ui_->manualPlaylistAdvanceCheckBox->isChecked();
    s.font = ui_->fontPopupButton->currentIndex();
    s.fontName = ui_->fontPopupButton->currentText();
    s.textSize = ui_->fontSizeSlider->value();
    return s;
}

void PlaylistTab::load()
{
    // The setters below emit the same signals as a user's change. Without this flag store() would
    // run on half-filled controls and write old values over settings not yet shown.
    loading_ = true;
    const CommonConfig& common = config_.common;
    ui_->showPlaylistNumbersCheckBox->setChecked(common.showPlaylistNumbers);
    ui_->showZeroPadNumbersCheckBox->setChecked(common.showZeroPadNumbers);
    ui_->manualPlaylistAdvanceCheckBox->setChecked(static_cast<bool>(common.playlistManuallyAdvanced));
    ui_->useSkinFontCheckBox->setChecked(common.useSkinFont);
    ui_->fontPopupButton->setEnabled(!common.useSkinFont);
    // The font the playlist draws with: the named one when it is
    // installed, else the one the system gives for "Arial", as the playlist
    // falls back. Showing it stores nothing; the setting stays until the
    // user picks a font.
    QString used = common.fontName;
    // Example: if the stored font isn't installed and the system resolves "Arial" to "Liberation
    // Sans", the list shows "Liberation Sans" while fontName keeps the stored name.
    if (!QFontDatabase::hasFamily(used))
        used = QFontInfo(QFont(QStringLiteral("Arial"))).family();
    // MatchFixedString compares whole names ignoring case, so a name stored as "arial" finds
    // "Arial".
    int index = ui_->fontPopupButton->findText(used, Qt::MatchFixedString);
    // A family that the list lacks is put in at row 0, which moves the other rows down by one.
    // That is harmless to the comparison in store(), because the snapshot is taken afterwards.
    if (index < 0 && !used.isEmpty()) {
        ui_->fontPopupButton->insertItem(0, used);
        index = 0;
    }
    ui_->fontPopupButton->setCurrentIndex(index);
    // The setting is 64 bits wide, so it is clamped before the cast: 5000000000 becomes
    // 2147483647, where a bare cast would typically wrap to 705032704. The slider then limits the
    // value to its own range.
    ui_->fontSizeSlider->setValue(static_cast<int>(std::clamp<std::int64_t>(
        common.playlistTextSize, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    // Taken from the controls, not from the settings, because the two may differ: a substituted
    // font, or a size the slider cut down, must not look like a user's change when another control
    // is toggled later.
    stored_ = shown();
    loading_ = false;
}

void PlaylistTab::store()
{
    if (loading_)
        return;
    const Shown now = shown();
    CommonConfig& common = config_.common;
    bool shownChanged = false;
    if (now.numbers != stored_.numbers) {
        common.showPlaylistNumbers = now.numbers;
        shownChanged = true;
    }
    if (now.zeroPad != stored_.zeroPad) {
        common.showZeroPadNumbers = now.zeroPad;
        shownChanged = true;
    }
    if (now.skinFont != stored_.skinFont) {
        common.useSkinFont = now.skinFont;
        // The font list has no effect while the skin's font is used; load() sets the same state,
        // since store() returns early during loading.
        ui_->fontPopupButton->setEnabled(!now.skinFont);
        shownChanged = true;
    }
    // Doesn't ask for a refresh, as this setting changes how playback advances, not how the
    // playlist looks.
    if (now.manualAdvance != stored_.manualAdvance)
        common.playlistManuallyAdvanced = now.manualAdvance;
    // Compares rows, not names; the name is written only when the user picks another row, and row
    // -1 means no selection.
    if (now.font != stored_.font) {
        common.fontName = now.font < 0 ? QStringLiteral("Arial") : now.fontName;
        shownChanged = true;
    }
    if (now.textSize != stored_.textSize) {
        common.playlistTextSize = now.textSize;
        shownChanged = true;
    }
    // Updated before the callback, so that a store() reached from within it finds no difference
    // and doesn't refresh again. Several changes found in one pass cause a single refresh.
    stored_ = now;
    if (shownChanged && refreshSkin_)
        refreshSkin_();
}

// Changing a control through these pointers emits its signals and so stores the setting, just as a
// user's click does.
QCheckBox* PlaylistTab::showPlaylistNumbersCheckBox() const { return ui_->showPlaylistNumbersCheckBox; }
QCheckBox* PlaylistTab::showZeroPadNumbersCheckBox() const { return ui_->showZeroPadNumbersCheckBox; }
QCheckBox* PlaylistTab::useSkinFontCheckBox() const { return ui_->useSkinFontCheckBox; }
QCheckBox* PlaylistTab::manualPlaylistAdvanceCheckBox() const { return ui_->manualPlaylistAdvanceCheckBox; }
QSlider* PlaylistTab::fontSizeSlider() const { return ui_->fontSizeSlider; }
QComboBox* PlaylistTab::fontPopupButton() const { return ui_->fontPopupButton; }

} // namespace kavio
