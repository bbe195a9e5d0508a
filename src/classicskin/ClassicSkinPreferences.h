// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/SkinPluginPreferences.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QSlider;

namespace Ui {
class ClassicSkinPreferences;
}

namespace kavio {

// The classic skin's own preferences pane (ClassicSkinPreferences.ui), a
// preferences tab: eight switches for the window options and the
// visualizer's type, styles, band width, peaks and two fall-off speeds. It
// shows the module-wide ClassicSkinConfig when it is made (and on load())
// and writes every change into it at once (store() runs the action of each
// control that changed), then posts "pluginPreferencesUpdated", which the
// plug-in follows; it keeps no copy and saves nothing. A pop-up with no
// valid selection changes nothing. Main thread; nothing fails.
class ClassicSkinPreferences : public QWidget, public SkinPluginPreferences {
    Q_OBJECT
public:
    explicit ClassicSkinPreferences(QWidget* parent = nullptr);
    ~ClassicSkinPreferences() override;

    QString title() const override { return title_; }
    QString imageName() const override { return QStringLiteral("classicSkinPreferencesIcon"); }
    QString toolBarIdentifier() const override { return QStringLiteral("ClassicSkinPreferencesIdentifier"); }
    void load() override;
    void store() override;

    const QStringList analyzerTypes;
    const QStringList spectrumAnalyzerTypes;
    const QStringList oscilliscopeTypes;
    const QStringList bandWidth;

    // The controls of the .ui file.
    QCheckBox* enableSmoothWindowResizing() const;
    QCheckBox* dimWindowTitleBars() const;
    QCheckBox* useSkinnedMouseCursors() const;
    QCheckBox* enableFontAntialiasing() const;
    QCheckBox* displayPlaylistPosition() const;
    QCheckBox* alwaysShowClutterbar() const;
    QCheckBox* useSkinneFontForMainWindow() const;
    QCheckBox* oldSchoolPlaylistButtonBehavior() const;
    QCheckBox* showPeaks() const;
    QComboBox* visualizationStyle() const;
    QComboBox* spectrumAnalyzerStyle() const;
    QComboBox* oscilliscopeStyle() const;
    QComboBox* analyzerBandWidth() const;
    QSlider* falloffSpeed() const;
    QSlider* peaksFalloffSpeed() const;

    // The actions, each with the control that sent it.
    void enableSmoothWindowResizingPressed(QAbstractButton* sender);
    void dimWindowTitleBarsPressed(QAbstractButton* sender);
    void useSkinnedMouseCursorsPressed(QAbstractButton* sender);
    void enableFontAntialiasingPressed(QAbstractButton* sender);
    void displayPlaylistPositionPressed(QAbstractButton* sender);
    void alwaysShowClutterBarPressed(QAbstractButton* sender);
    void useSkinnedFontInMainWindowPressed(QAbstractButton* sender);
    void oldSchoolPlaylistButtonBehaviorPressed(QAbstractButton* sender);
    void showPeaksPressed(QAbstractButton* sender);
    void visualizationStylePressed(QComboBox* sender);
    void spectrumAnalyzerStylePressed(QComboBox* sender);
    void oscilliscopeStylePressed(QComboBox* sender);
    void analyzerBandWidthPressed(QComboBox* sender);
    void falloffSpeedChanged(QSlider* sender);
    void peaksFalloffChanged(QSlider* sender);

private:
    // What the controls show, to tell which one the user changed.
    struct Shown {
        std::vector<int> switches; // check states, in switchActions() order
        std::vector<int> popups; // indexes, in popupActions() order
        std::vector<int> sliders; // values, in sliderActions() order
    };
    Shown shown() const;
    std::vector<std::pair<QCheckBox*, void (ClassicSkinPreferences::*)(QAbstractButton*)>> switchActions() const;
    std::vector<std::pair<QComboBox*, void (ClassicSkinPreferences::*)(QComboBox*)>> popupActions() const;
    std::vector<std::pair<QSlider*, void (ClassicSkinPreferences::*)(QSlider*)>> sliderActions() const;
    void connectControls();
    static void posted();
    // A switch action: the setting is on exactly when the switch is ticked.
    static void switched(bool& setting, const QAbstractButton* sender);

    std::unique_ptr<Ui::ClassicSkinPreferences> ui_;
    const QString title_;
    Shown stored_;
    bool loading_ = false;
};

} // namespace kavio
