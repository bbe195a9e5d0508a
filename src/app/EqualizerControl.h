// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

class QMenu;

namespace kavio {

// What the host needs of the equalizer service: the current values, the
// automatic preset of a file and the presets menu. The application gives
// the host an adapter over its Equalizer.
//
// Threads: main thread, except applyAutoloadPreset, which the play worker
// calls before it starts a stream (the values must reach the engine before
// the stream plays). Nothing fails.
class EqualizerControl {
public:
    virtual ~EqualizerControl() = default;

    // The current values [preamp, 10 bands].
    virtual std::vector<int> currentValues() const = 0;
    // Makes `values` current and applies them to the engine.
    virtual void setCurrentValues(const std::vector<int>& values) = 0;
    // Applies the automatic preset stored for the file name of `path`, when
    // there is one; otherwise leaves the values as they are.
    virtual void applyAutoloadPreset(const QString& path) = 0;
    // The presets menu, built on first use and kept by the service.
    virtual QMenu* presetsMenu() = 0;
};

} // namespace kavio
