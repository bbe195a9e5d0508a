// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CorePlaylistApi.h"

#include "playback/AudioEngine.h"
#include "playback/Playlist.h"

namespace kavio {

// Hands playlist calls to the queue, with replace() stopping playback before it empties the queue.
CorePlaylistApi::CorePlaylistApi(Playlist& playlist, AudioEngine& audioEngine)
    : playlist_(playlist)
    , audioEngine_(audioEngine)
{
}

const std::vector<std::shared_ptr<const PlaylistFormat>>& CorePlaylistApi::playlistFormats() const
{
    return playlist_.playlistFormats();
}

void CorePlaylistApi::replace(const QStringList& paths)
{
    if (stopPlayback_)
        stopPlayback_();
    else if (audioEngine_.hasStream())
        audioEngine_.stop();
    // The order matters: the old entries must go before the new ones are added, and index 0 must
    // refer to a new entry when it becomes active.
    playlist_.clear();
    playlist_.add(paths);
    playlist_.setActiveIndex(0);
}

void CorePlaylistApi::add(const QStringList& paths) { playlist_.add(paths); }

} // namespace kavio
