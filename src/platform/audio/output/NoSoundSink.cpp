// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/output/NoSoundSink.h"

#include "platform/audio/output/Outputs.h"

namespace kavio::audio {

// Discards frames but passes their count to the clock, which sets the pace, so write() can't fail;
// the descriptor below offers this as the output "none".
bool NoSoundSink::write(const void*, int64_t count)
{
    clock_.take(count);
    return true;
}

// Pausing and resuming both restart the clock, as idle() does.
bool NoSoundSink::pause(bool)
{
    clock_.restart();
    return true;
}

namespace {

std::unique_ptr<OutputSink> openNoSound(const OutputRequest& r, std::string&)
{
    // Takes the first sample format of the request, so the list must not be empty.
    return std::make_unique<NoSoundSink>(OutputFormat{r.rate, r.channels, r.samples.front()});
}

std::vector<OutputDevice> noSoundDevices() { return {{"", "No sound"}}; }

// Whatever device was asked for, the answer is the same.
std::string noSoundExactDevice(const std::string&) { return "none"; }

bool noSoundFacts(const std::string&, KA_OUTPUTDEVICE& out, std::string&)
{
    out.id = 0;
    std::snprintf(out.name, sizeof out.name, "%s", "No sound");
    out.transport = KA_TRANSPORT_VIRTUAL;
    out.maxRate = 768000;
    return true;
}

} // namespace

extern const OutputDescriptor noSoundOutput = {
    "none",        "No sound", 0, nullptr, &openNoSound, &noSoundDevices, &noSoundExactDevice,
    nullptr, // no hardware to ask
    &noSoundFacts, nullptr,
};

} // namespace kavio::audio
