// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MprisArtwork.h"
#include "playback/State.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavio {

class CoreApiService;
class MprisService;
class Playlist;
struct PlaylistItem;
enum class MprisPlaybackStatus;

// Keeps the desktop's Now Playing (MPRIS) in step with the player and
// maps its remote commands (media keys, panels, other programs) to the
// host.
//
// What it shows: the active queue entry as the track (a track id that
// changes with the entry; the entry's title, artist, album and track number
// as the queue knows them: a file's tags once read, a CUE track's performer
// and title, a stream's live title; a file without a title by its name
// without the extension; the file or stream as xesam:url; the
// length when known, the cover picture of the active file as a PNG file
// URL), shuffle and repeat (LoopStatus "Playlist"), the playback status
// (a stalled stream is "Playing": its title carries "Buffering N%"), the
// volume, and which commands make sense (play, pause and stepping with a
// non-empty queue, seeking when the stream is seekable).
//
// Commands: Play starts or resumes (nothing while playing); Pause pauses a
// playing stream (nothing when paused or stopped); PlayPause toggles, and
// starts a stopped player; Stop stops; Next and Previous step the queue
// the way the host's next()/previous() do (playing the new entry when
// something played); Seek moves relative to the position (past the end it
// acts as Next); SetPosition jumps; Shuffle and LoopStatus writes switch
// the queue's shuffle and repeat; OpenUri hands the file path or the
// http(s) URL to `Handlers::open` (a folder is walked first on a worker
// thread, at most maxFolderFiles playable files and maxFolderDepth levels
// deep, and only the files found are handed on); Raise and Quit go to
// their handlers.
//
// How the application uses it (main thread only):
//   MprisService mpris;                  // on the session bus
//   mpris.start();                       // false without a bus: it still works
//   NowPlaying nowPlaying(coreApi, playlist, mpris, {open, raise, quit});
// then, where the controller handles its events,
//   - the state update on the main queue (after each playbackStateChanged
//     of the engine): nowPlaying.playbackStateChanged();
//   - every rebuild of the Now Playing information (after writing a
//     buffering, connecting or stream title into the active entry, and when
//     the queue or its active entry changed): nowPlaying.update().
// `open` is the controller's openFiles (skins are installed, everything
// else queued or played as the settings say); `raise` shows the skin's
// windows as a reopen does; `quit` runs the same quit path as the menu.
// Every service handed in must outlive this object.
class NowPlaying {
public:
    struct Handlers {
        std::function<void(const QStringList& paths)> open;
        std::function<void()> raise;
        std::function<void()> quit;
        // Where the cover picture comes from; unset: CoreApiService::albumArt()
        // (read from the file's tags on every rebuild). The controller hands
        // in the picture it already read for its own Now Playing state.
        std::function<std::optional<QImage>()> artwork;
    };

    NowPlaying(CoreApiService& coreApi, Playlist& playlist, MprisService& mpris, Handlers handlers);
    // The same with the cover pictures written into `artwork` (tests).
    NowPlaying(CoreApiService& coreApi, Playlist& playlist, MprisService& mpris, Handlers handlers,
               MprisArtwork* artwork);
    ~NowPlaying();
    NowPlaying(const NowPlaying&) = delete;
    NowPlaying& operator=(const NowPlaying&) = delete;

    // Rebuilds the track, the volume and the capabilities from the host.
    void update();
    // Reads the host's state and shows it (and the track with it).
    void playbackStateChanged();
    // The player's volume changed (from a window, a menu or the desktop):
    // the desktop's media controls get the new value.
    void volumeChanged();

    static MprisPlaybackStatus statusOf(const State& state);

    // The bounds of a folder walk asked for from outside.
    static constexpr int maxFolderFiles = 10000;
    static constexpr int maxFolderDepth = 16;
    static constexpr int maxFolderEntries = 200000;
    // The playable files below `folder` (extensions without dots, compared
    // ignoring case), within the bounds above, in the walk's order. Any
    // thread.
    static QStringList playableFilesIn(const QString& folder, const QStringList& extensions);
    // The id under which the current entry is shown; empty without one.
    const QString& trackId() const { return trackId_; }

private:
    void installCommands();
    void openFromOutside(const QUrl& uri);
    void seekBy(int64_t offsetMicroseconds);
    void jumpTo(int64_t positionMicroseconds);
    bool isPlaying() const;

    CoreApiService& coreApi_;
    Playlist& playlist_;
    MprisService& mpris_;
    Handlers handlers_;
    MprisArtwork ownArtwork_;
    MprisArtwork& artwork_;
    // The entry the track id was made for.
    std::optional<int> shownIndex_;
    QString shownPath_;
    QString trackId_;
    uint64_t trackNumber_ = 0;
    // False once this object is gone: a folder walk's result is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kavio
