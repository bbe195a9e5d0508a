// SPDX-License-Identifier: GPL-3.0-or-later
// The table of built-in outputs. A new output is a file that defines its
// OutputDescriptor and one line here; the table order is the device
// numbers' order and the order in which the automatic choice tries them.

#include "platform/audio/output/Outputs.h"

#include <algorithm>
#include <mutex>

namespace kavio::audio {

extern const OutputDescriptor noSoundOutput;
extern const OutputDescriptor pulseOutput;
extern const OutputDescriptor alsaOutput;
extern const OutputDescriptor captureOutput;

namespace {

struct Table {
    std::mutex mutex;
    std::vector<const OutputDescriptor*> outputs = {
        &noSoundOutput, // device 0, and the last resort
        &pulseOutput, // the desktop's sound server, when one answers
        &alsaOutput, // ALSA's default device or a named one
        &captureOutput, // a WAV file of exactly what was played, when named
    };
};

Table& table()
{
    static auto* t = new Table();
    return *t;
}

} // namespace

std::string OutputChoice::text() const
{
    if (!output)
        return {};
    return device.empty() ? std::string(output->name) : std::string(output->name) + ":" + device;
}

std::vector<const OutputDescriptor*> Outputs::all()
{
    std::lock_guard lock(table().mutex);
    return table().outputs;
}

const OutputDescriptor* Outputs::at(int device)
{
    std::lock_guard lock(table().mutex);
    const auto& outputs = table().outputs;
    return device >= 0 && device < static_cast<int>(outputs.size()) ? outputs[static_cast<size_t>(device)] : nullptr;
}

int Outputs::numberOf(const OutputDescriptor* output)
{
    std::lock_guard lock(table().mutex);
    const auto& outputs = table().outputs;
    const auto it = std::find(outputs.begin(), outputs.end(), output);
    return it == outputs.end() ? -1 : static_cast<int>(it - outputs.begin());
}

const OutputDescriptor* Outputs::named(const std::string& name)
{
    for (const OutputDescriptor* o : all())
        if (name == o->name)
            return o;
    return nullptr;
}

int Outputs::add(const OutputDescriptor* output)
{
    std::lock_guard lock(table().mutex);
    auto& outputs = table().outputs;
    const auto it = std::find(outputs.begin(), outputs.end(), output);
    if (it != outputs.end())
        return static_cast<int>(it - outputs.begin());
    outputs.push_back(output);
    return static_cast<int>(outputs.size()) - 1;
}

void Outputs::remove(const OutputDescriptor* output)
{
    if (output == &noSoundOutput)
        return;
    std::lock_guard lock(table().mutex);
    auto& outputs = table().outputs;
    outputs.erase(std::remove(outputs.begin(), outputs.end(), output), outputs.end());
}

const OutputDescriptor& Outputs::noSound() { return noSoundOutput; }

std::optional<OutputChoice> Outputs::parse(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const size_t colon = text.find(':');
    const std::string prefix = text.substr(0, colon);
    if (const OutputDescriptor* o = named(prefix))
        return OutputChoice{o, colon == std::string::npos ? std::string() : text.substr(colon + 1)};
    for (const OutputDescriptor* o : all())
        if (o->flags & OutputDescriptor::bareNames)
            return OutputChoice{o, text};
    return std::nullopt;
}

} // namespace kavio::audio
