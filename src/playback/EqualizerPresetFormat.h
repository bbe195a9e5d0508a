// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

namespace kavio {

// A file format for exchanging one equalizer setting with other players.
// Implementations hold no mutable state: every member may be called from
// any thread. Nothing throws: failures are logged and give an empty list or
// leave the destination as it was.
class EqualizerPresetFormat {
public:
    virtual ~EqualizerPresetFormat() = default;

    // The file extension, lowercase, without the dot.
    virtual QString fileExtension() const = 0;
    // The format's display name.
    virtual QString description() const = 0;
    // The 11 values (preamp first) stored in the local file at `path`, or
    // an empty list when the file can't be read or isn't of the format.
    virtual std::vector<int> read(const QString& path) const = 0;
    // Replaces the local file at `path` with a preset file holding
    // `values` (preamp first); writes nothing unless there are 11.
    virtual void write(const std::vector<int>& values, const QString& path) const = 0;
};

} // namespace kavio
