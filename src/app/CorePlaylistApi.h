#pragma once

#include "app/api/CoreApiPlaylistServices.h"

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

private:
    Playlist& playlist_;
    AudioEngine& audioEngine_;
};

} // namespace kavio
