// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// One entry of the preferences' output choice, as the engine offers it.
struct AudioOutputChoice {
    QString id; // what the settings keep: "" automatic, "none", "pulse", "alsa:hw:0,0", ...
    QString title; // for people
    // A sound server: it mixes every stream, so DSD over PCM can't pass (for
    // the automatic entry: the output it plays through now is one).
    bool mixes = false;
    bool operator==(const AudioOutputChoice&) const = default;
};

} // namespace kavio
