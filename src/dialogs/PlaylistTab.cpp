#include "dialogs/PlaylistTab.h"

#include "platform/StringTable.h"

#include "ui_PlaylistTab.h"

#include <QFontDatabase>

namespace kavio {

namespace {

QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

} // namespace

PlaylistTab::PlaylistTab(QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::PlaylistTab>())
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
    ui_->fontPopupButton->addItems(QFontDatabase::families());
    const auto showSize = [this](int size) { ui_->fontSizeValueLabel->setNum(size); };
    connect(ui_->fontSizeSlider, &QSlider::valueChanged, this, showSize);
    showSize(ui_->fontSizeSlider->value());
}

PlaylistTab::~PlaylistTab() = default;

QCheckBox* PlaylistTab::showPlaylistNumbersCheckBox() const { return ui_->showPlaylistNumbersCheckBox; }
QCheckBox* PlaylistTab::showZeroPadNumbersCheckBox() const { return ui_->showZeroPadNumbersCheckBox; }
QCheckBox* PlaylistTab::useSkinFontCheckBox() const { return ui_->useSkinFontCheckBox; }
QCheckBox* PlaylistTab::manualPlaylistAdvanceCheckBox() const { return ui_->manualPlaylistAdvanceCheckBox; }
QSlider* PlaylistTab::fontSizeSlider() const { return ui_->fontSizeSlider; }
QComboBox* PlaylistTab::fontPopupButton() const { return ui_->fontPopupButton; }

} // namespace kavio
