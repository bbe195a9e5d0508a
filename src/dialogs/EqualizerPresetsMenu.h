// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/Equalizer.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QMenu;

namespace kavio {

// The equalizer window's presets menu: Load, Save and Delete submenus for
// named presets, automatic (per file name) presets, the default values and
// .eqf files. The menus are built on first use and never change; every
// command reads the presets when it runs. Values that a command loads go
// through the equalizer's updated handler; none of the commands writes the
// presets file (the service is saved at quit).
//
// Main thread only. The commands run a modal panel and return once it has
// closed. The equalizer is held weakly: once it is gone the commands do
// nothing.
class EqualizerPresetsMenu : public QObject {
public:
    explicit EqualizerPresetsMenu(Equalizer& equalizer);
    ~EqualizerPresetsMenu() override;

    QMenu* equalizerPresetsMenu();
    QMenu* loadMenu();
    QMenu* saveMenu();
    QMenu* deleteMenu();

    void loadPreset();
    void loadAutoloadPreset();
    void loadDefault();
    void loadFromEqf();
    void savePreset();
    void saveAutoloadPreset();
    void saveDefault();
    void saveToEqf();
    void deletePreset();
    void deleteAutoloadPreset();

    // The values in use when the last load panel opened; Cancel restores them.
    const std::vector<int>& initialPreset() const { return initialPreset_; }

private:
    void build();
    void runLoadPanel(Equalizer::PresetList which, const char* titleKey);
    void runSavePanel(Equalizer::PresetList which, const char* titleKey, const QString& proposedName);
    void runDeletePanel(Equalizer::PresetList which, const char* titleKey);

    QPointer<Equalizer> equalizer_;
    std::vector<int> initialPreset_;
    std::unique_ptr<QMenu> menu_;
    QMenu* loadMenu_ = nullptr;
    QMenu* saveMenu_ = nullptr;
    QMenu* deleteMenu_ = nullptr;
};

} // namespace kavio
