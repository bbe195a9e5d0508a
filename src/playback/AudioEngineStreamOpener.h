// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/AudioEngineDeviceInfo.h"
#include "playback/AudioEngineDsdHelper.h"
#include "playback/AudioEngineSegment.h"
#include "platform/audio/KavioAudio.h"
#include "settings/DsdPlayModeConfig.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kavio {

class Logger;

// Makes the audio library's streams for the engine, not yet playing and
// without syncs or effects: a local file (a DSD file as DSD over PCM when
// the mode asks for it and the device can take it), an internet stream,
// and the segment of a file a stream plays. Each stream asks the output
// for its own format, unless the device must keep its own (Bluetooth).
// Failures are logged to the engine's log and thrown as AudioEngineError.
// Any thread; the device queries go through the parts handed in, which must
// outlive it.
class AudioEngineStreamOpener {
public:
    AudioEngineStreamOpener(const AudioEngineDsdHelper& dsd, const AudioEngineDeviceInfo& device, const Logger& log);

    KA_HSTREAM openFile(const QString& path, DsdPlayModeConfig mode) const;
    KA_HSTREAM openUrl(const QString& url) const;
    // Has `stream` play `length` seconds (at least 1) from `start` seconds
    // into its file (to the file's end when that comes first), or from a
    // `start` above 0 without a length to the end (the whole file when its
    // length is unknown). None when it plays the whole file.
    std::optional<AudioEngineSegment> cut(KA_HSTREAM stream, std::optional<int64_t> start,
                                          std::optional<int64_t> length) const;
    // KA_STREAM_OWN_FORMAT, or 0 where the device keeps its format.
    uint32_t ownFormatFlag() const;

private:
    const AudioEngineDsdHelper& dsd_;
    const AudioEngineDeviceInfo& device_;
    const Logger& log_;
};

} // namespace kavio
