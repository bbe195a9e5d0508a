// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tags/DsdLayout.h"

#include <taglib/audioproperties.h>

namespace kavio {

// Audio properties of a DSF or DSDIFF file, from its chunk headers.
class DsdAudioProperties : public TagLib::AudioProperties {
public:
    DsdAudioProperties(const DsdLayout& layout, ReadStyle style);

    int length() const override; // whole seconds
    int lengthInMilliseconds() const;
    int bitrate() const override; // kb/s of the raw DSD stream
    int sampleRate() const override;
    int channels() const override;

private:
    DsdLayout layout_;
};

} // namespace kavio
