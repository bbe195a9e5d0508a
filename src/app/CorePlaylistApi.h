// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/CoreApiPlaylistServices.h"

#include <functional>

namespace kavio {

class AudioEngine;
class Playlist;

// The playlist services over the play queue and the engine. Both must
// outlive it.
class CorePlaylistApi : public CoreApiPlaylistServices {
public:
    CorePlaylistApi(Playlist& playlist, AudioEngine& audioEngine);

    const std::vector<std::shared_ptr<const PlaylistFormat>>& playlistFormats() const override;
    void replace(const QStringList& paths) override;
    void add(const QStringList& paths) override;

    // How replace() stops playback. The host installs its own stop, which
    // also keeps a play request still queued from starting afterwards;
    // without one the engine's stream is stopped directly. Main thread.
    void setStopPlayback(std::function<void()> stop) { stopPlayback_ = std::move(stop); }

private:
    Playlist& playlist_;
    AudioEngine& audioEngine_;
    std::function<void()> stopPlayback_;
};

} // namespace kavio
