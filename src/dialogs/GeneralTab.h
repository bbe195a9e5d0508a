#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;

namespace Ui {
class GeneralTab;
}

namespace kavio {

// The preferences' General tab, from GeneralTab.ui: update check and
// channel, what opened files do, the close button, deleting files, song
// notifications, statistics and the DSD play mode. Only the controls; the
// preferences panel fills and wires them. Main thread.
class GeneralTab : public QWidget {
public:
    explicit GeneralTab(QWidget* parent = nullptr);
    ~GeneralTab() override;

    QCheckBox* checkUpdatesAutomaticallyCheckBox() const;
    QComboBox* updateChannelPopup() const;
    QCheckBox* enqueueFilesOnDoubleClickCheckBox() const;
    QCheckBox* closeWhenCloseButtonPressedCheckBox() const;
    QCheckBox* recycleDeletedFilesCheckBox() const;
    QCheckBox* notificationOnChangeSongCheckBox() const;
    QCheckBox* sendAnonymousStatisticsCheckBox() const;
    QComboBox* dsdPlayModePopUp() const;

private:
    std::unique_ptr<Ui::GeneralTab> ui_;
};

} // namespace kavio
