// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/DsdAudioProperties.h"

namespace kavio {

// Answers TagLib's queries from its own copy of the parsed layout, without going back to the file.
DsdAudioProperties::DsdAudioProperties(const DsdLayout& layout, ReadStyle style)
    : TagLib::AudioProperties(style)
    , layout_(layout)
{
}

int DsdAudioProperties::length() const { return static_cast<int>(layout_.lengthMs / 1000); }

int DsdAudioProperties::lengthInMilliseconds() const { return static_cast<int>(layout_.lengthMs); }

int DsdAudioProperties::bitrate() const
{
    // DSD has one bit per sample and channel: 2822400 Hz in stereo gives 5644 kb/s, rounded down.
    // The product is taken in 64 bits.
    return static_cast<int>(static_cast<std::int64_t>(layout_.sampleRate) * layout_.channels / 1000);
}

int DsdAudioProperties::sampleRate() const { return layout_.sampleRate; }

int DsdAudioProperties::channels() const { return layout_.channels; }

} // namespace kavio
