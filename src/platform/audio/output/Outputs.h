// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/output/OutputSink.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavio::audio {

// What the output thread asks of an output it opens.
struct OutputRequest {
    std::string device; // the output's own name of the device; empty: its default device
    uint32_t rate = 44100;
    int channels = 2;
    // Sample formats in the order they are wanted; never empty.
    std::vector<SampleFormat> samples{SampleFormat::f32};
    // Bit-exact: the rate, the channels and one of `samples` exactly, or
    // fail (DSD over PCM). Otherwise the device may take the nearest rate
    // and channels it has and any sample format (and says which).
    bool exact = false;
    uint32_t bufferMs = 0;
    std::string mediaName; // what plays, for outputs that show it
};

// One device of an output, as its output lists it.
struct OutputDevice {
    std::string name; // what the output opens ("hw:0,0"); the choice "output:name" names it
    std::string description; // for people
};

// One kind of output the library can play to: its descriptor. Everything
// the library knows of a kind of device is here; nothing outside the
// output's own file names its system. Each function may be called from any
// thread; null members mean "not offered".
struct OutputDescriptor {
    const char* name; // the driver name KA_GetDeviceInfo reports and the choice's prefix ("alsa")
    const char* description; // for people ("ALSA")
    uint32_t flags; // OutputDescriptor::*
    // Whether the output answers now with its default device, so that it
    // can be the automatic choice; `why` says why not. Null: never chosen
    // automatically.
    bool (*probe)(std::string& why);
    // Opens a device at a format; null with a message in `why` when it
    // can't be opened or can't take the format.
    std::unique_ptr<OutputSink> (*open)(const OutputRequest& request, std::string& why);
    // The devices it offers, in its own order.
    std::vector<OutputDevice> (*devices)();
    // Where bit-exact output (DSD over PCM) to `device` goes; empty when the
    // output can't play anything unchanged.
    std::string (*exactDevice)(const std::string& device);
    // The formats the device (as exactDevice names it) takes unchanged, with
    // the standard rates; false with `why` when it can't be asked.
    bool (*formats)(const std::string& device, std::vector<KA_OUTPUTFORMAT>& out, std::string& why);
    // What the device is (name, transport, highest rate); parts that can't
    // be told stay empty. False with `why` when the device can't be asked at all.
    bool (*facts)(const std::string& device, KA_OUTPUTDEVICE& out, std::string& why);
    // Forgets what the output read of the system's configuration, so that a
    // change counts from the next open. Called by KA_Init, and when a sound
    // server went away, while no sink is open.
    void (*refresh)();

    // flags
    static constexpr uint32_t server = 1; // a sound server: it mixes and resamples every stream
    static constexpr uint32_t bareNames = 2; // takes a choice without its prefix (any other name is its device)
};

// An output and one of its devices: what a choice names.
struct OutputChoice {
    const OutputDescriptor* output = nullptr;
    std::string device; // empty: the output's default device
    bool operator==(const OutputChoice&) const = default;
    // "alsa:hw:0,0", "pulse", "none".
    std::string text() const;
};

// The table of outputs: the built-in ones (Outputs.cpp) and any added at
// run time. A device number is a position in it; 0 is the no-sound device.
// Any thread.
class Outputs {
public:
    // Every output, in device-number order.
    static std::vector<const OutputDescriptor*> all();
    // The output of device number `device`; null for none.
    static const OutputDescriptor* at(int device);
    // The device number of an output; -1 when it is not in the table.
    static int numberOf(const OutputDescriptor* output);
    static const OutputDescriptor* named(const std::string& name);
    // Adds an output at the end of the table; its device number. An output
    // already there keeps its number.
    static int add(const OutputDescriptor* output);
    // Takes an output added with add() out again (the table closes the gap).
    static void remove(const OutputDescriptor* output);
    // A choice's text: "none", "NAME" or "NAME:DEVICE" for the output NAME,
    // and any other text for the device of that name of the output that
    // takes bare names. None for an empty text (the automatic choice).
    static std::optional<OutputChoice> parse(const std::string& text);
    static const OutputDescriptor& noSound();
};

} // namespace kavio::audio
