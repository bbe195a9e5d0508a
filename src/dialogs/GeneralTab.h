// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/api/PreferencesTab.h"

#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;

namespace Ui {
class GeneralTab;
}

namespace kavio {

struct Config;

// The preferences' General tab, from GeneralTab.ui: update check and
// channel, what opened files do, the close button, deleting files, song
// notifications, statistics and the DSD play mode. It shows and writes
// the settings tree's common and sound values; the automatic update check
// is the user default PreferencesPanel::automaticChecksKey. Main thread.
class GeneralTab : public QWidget, public PreferencesTab {
public:
    explicit GeneralTab(Config& config, QWidget* parent = nullptr);
    ~GeneralTab() override;

    QString title() const override;
    QString imageName() const override { return QStringLiteral("settings"); }
    QString toolBarIdentifier() const override;
    QWidget* widget() override { return this; }
    void load() override;
    void store() override;

    QCheckBox* checkUpdatesAutomaticallyCheckBox() const;
    QComboBox* updateChannelPopup() const;
    QCheckBox* enqueueFilesOnDoubleClickCheckBox() const;
    QCheckBox* closeWhenCloseButtonPressedCheckBox() const;
    QCheckBox* recycleDeletedFilesCheckBox() const;
    QCheckBox* notificationOnChangeSongCheckBox() const;
    QCheckBox* sendAnonymousStatisticsCheckBox() const;
    QComboBox* dsdPlayModePopUp() const;

private:
    // What the controls show, to tell which one the user changed.
    struct Shown {
        bool automaticChecks = false;
        int updateChannel = -1;
        bool enqueueOnDoubleClick = false;
        bool recycleDeletedFiles = false;
        bool closeOnCloseButton = false;
        bool notifyOnChangeSong = false;
        bool sendStatistics = false;
        int dsdPlayMode = -1;
    };
    Shown shown() const;

    std::unique_ptr<Ui::GeneralTab> ui_;
    Config& config_;
    Shown stored_;
    bool loading_ = false;
};

} // namespace kavio
