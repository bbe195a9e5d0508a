// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/OutputSink.h"

#include <memory>
#include <span>
#include <string>

namespace kavio::audio {

// What the output thread asks of a device it opens.
struct SinkRequest {
    std::string device; // the device's own name ("default", "hw:0,0"); unused by devices without names
    uint32_t rate = 44100;
    bool words = false; // exclusive DSD-over-PCM words instead of shared float frames
    int channels = 2; // for words; shared output is stereo
    uint32_t bufferMs = 0;
};

// One kind of output device the library can play to.
struct OutputDescriptor {
    const char* name; // the driver name KA_GetDeviceInfo reports
    const char* description;
    int device; // the KA_DEVICE_* number it answers to
    // Null with a message in `why` when the device can't be opened.
    std::unique_ptr<OutputSink> (*open)(const SinkRequest& request, std::string& why);
};

// Every built-in output, in device-number order.
std::span<const OutputDescriptor* const> outputs();
// The output answering to KA_DEVICE_* `device`; null for none.
const OutputDescriptor* outputFor(int device);

} // namespace kavio::audio
