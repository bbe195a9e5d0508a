// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CoreEqualizerControl.h"

#include "dialogs/EqualizerPresetsMenu.h"
#include "playback/Equalizer.h"

namespace kavio {

// Passes equalizer calls on to the service and keeps no copy of the values; the one thing owned
// here is the presets menu.
CoreEqualizerControl::CoreEqualizerControl(Equalizer& equalizer)
    : equalizer_(equalizer)
{
}

// Defined here because destroying the unique_ptr needs the complete EqualizerPresetsMenu type,
// which the header only declares.
CoreEqualizerControl::~CoreEqualizerControl() = default;

std::vector<int> CoreEqualizerControl::currentValues() const { return equalizer_.current(); }

void CoreEqualizerControl::setCurrentValues(const std::vector<int>& values)
{
    // Stored first: applyCurrent() takes no values and works from what the service holds.
    equalizer_.setCurrent(values);
    equalizer_.applyCurrent();
}

void CoreEqualizerControl::applyAutoloadPreset(const QString& path) { equalizer_.applyAutoloadPreset(path); }

EqualizerPresetsMenu& CoreEqualizerControl::presetsCommands()
{
    if (!presetsMenu_)
        presetsMenu_ = std::make_unique<EqualizerPresetsMenu>(equalizer_);
    return *presetsMenu_;
}

QMenu* CoreEqualizerControl::presetsMenu() { return presetsCommands().equalizerPresetsMenu(); }

} // namespace kavio
