#include "dialogs/GeneralTab.h"

#include "platform/StringTable.h"

#include "ui_GeneralTab.h"

namespace kavio {

namespace {

QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

} // namespace

GeneralTab::GeneralTab(QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::GeneralTab>())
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
}

GeneralTab::~GeneralTab() = default;

QCheckBox* GeneralTab::checkUpdatesAutomaticallyCheckBox() const { return ui_->checkUpdatesAutomaticallyCheckBox; }
QComboBox* GeneralTab::updateChannelPopup() const { return ui_->updateChannelPopup; }
QCheckBox* GeneralTab::enqueueFilesOnDoubleClickCheckBox() const { return ui_->enqueueFilesOnDoubleClickCheckBox; }
QCheckBox* GeneralTab::closeWhenCloseButtonPressedCheckBox() const { return ui_->closeWhenCloseButtonPressedCheckBox; }
QCheckBox* GeneralTab::recycleDeletedFilesCheckBox() const { return ui_->recycleDeletedFilesCheckBox; }
QCheckBox* GeneralTab::notificationOnChangeSongCheckBox() const { return ui_->notificationOnChangeSongCheckBox; }
QCheckBox* GeneralTab::sendAnonymousStatisticsCheckBox() const { return ui_->sendAnonymousStatisticsCheckBox; }
QComboBox* GeneralTab::dsdPlayModePopUp() const { return ui_->dsdPlayModePopUp; }

} // namespace kavio
