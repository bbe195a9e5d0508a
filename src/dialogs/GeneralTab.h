// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/PreferencesTab.h"
#include "playback/AudioOutputChoice.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace Ui {
class GeneralTab;
}

namespace kavio {

struct Config;

// The preferences' General tab, from GeneralTab.ui: update check and
// channel, what opened files do, the close button, deleting files, song
// notifications, statistics, the sound output, the DSD play mode and
// ReplayGain (mode, the two preamps, clipping prevention). It
// shows and writes the settings tree's common and sound values; the
// automatic update check is AutomaticUpdateChecks. Where no update feed is
// configured the update controls are disabled, with a note saying why.
// A chosen output is stored and
// handed to the host at once (playback moves there); while the output in
// use is a sound server a note says why DSD is converted to PCM. Main
// thread.
class GeneralTab : public QWidget, public PreferencesTab {
public:
    // The outputs the host offers and what it does with a choice.
    struct SoundOutputs {
        // In the order shown: Automatic (id ""), the devices, No sound ("none").
        std::vector<AudioOutputChoice> choices;
        // Plays through the chosen output now; false when it can't.
        std::function<bool(const QString& id)> choose;
        // Whether the output in use is a sound server.
        std::function<bool()> mixes;
        // Told when a ReplayGain setting was stored.
        std::function<void()> levelsChanged;
    };

    explicit GeneralTab(Config& config, SoundOutputs outputs = {}, QWidget* parent = nullptr);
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
    QComboBox* outputPopUp() const;
    QLabel* noUpdateFeedNote() const;
    QLabel* dsdOverServerNote() const;
    QComboBox* replayGainModePopUp() const;
    QDoubleSpinBox* replayGainPreampBox() const;
    QDoubleSpinBox* replayGainUntaggedPreampBox() const;
    QCheckBox* replayGainPreventClippingCheckBox() const;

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
        int output = -1;
        int replayGainMode = -1;
        double replayGainPreamp = 0;
        double replayGainUntaggedPreamp = 0;
        bool replayGainPreventClipping = false;
    };
    Shown shown() const;
    void showUpdateFeed();
    void showOutputs();
    void showDsdNote();
    void showReplayGain();
    // Stores the ReplayGain controls that changed; whether one did.
    bool storeReplayGain(const Shown& now);

    std::unique_ptr<Ui::GeneralTab> ui_;
    Config& config_;
    SoundOutputs outputs_;
    Shown stored_;
    bool loading_ = false;
};

} // namespace kavio
