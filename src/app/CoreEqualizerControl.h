// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/EqualizerControl.h"

#include <memory>

namespace kavio {

class Equalizer;
class EqualizerPresetsMenu;

// The host's view of the equalizer service: the current values go to and
// come from the service (setting them applies them to the engine at once),
// automatic presets are the service's, and the presets menu is a
// EqualizerPresetsMenu over the same service, built with the first request
// and kept for the life of this object.
//
// Threads as EqualizerControl says. The service must outlive the adapter.
class CoreEqualizerControl : public EqualizerControl {
public:
    explicit CoreEqualizerControl(Equalizer& equalizer);
    ~CoreEqualizerControl() override;
    CoreEqualizerControl(const CoreEqualizerControl&) = delete;
    CoreEqualizerControl& operator=(const CoreEqualizerControl&) = delete;

    std::vector<int> currentValues() const override;
    void setCurrentValues(const std::vector<int>& values) override;
    void applyAutoloadPreset(const QString& path) override;
    QMenu* presetsMenu() override;

    // The commands behind presetsMenu() (built on first use).
    EqualizerPresetsMenu& presetsCommands();

private:
    Equalizer& equalizer_;
    std::unique_ptr<EqualizerPresetsMenu> presetsMenu_;
};

} // namespace kavio
