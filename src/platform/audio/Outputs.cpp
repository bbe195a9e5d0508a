// SPDX-License-Identifier: GPL-3.0-or-later
// The table of built-in outputs. A new output is a file that defines its
// OutputDescriptor and one line here.

#include "platform/audio/Outputs.h"

namespace kavio::audio {

extern const OutputDescriptor noSoundOutput;
extern const OutputDescriptor alsaOutput;

namespace {

const OutputDescriptor* const table[] = {
    &noSoundOutput,
    &alsaOutput,
};

} // namespace

std::span<const OutputDescriptor* const> outputs() { return table; }

const OutputDescriptor* outputFor(int device)
{
    for (const OutputDescriptor* o : outputs())
        if (o->device == device)
            return o;
    return nullptr;
}

} // namespace kavio::audio
