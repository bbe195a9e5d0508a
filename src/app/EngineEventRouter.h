// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/NoSoundNotice.h"
#include "playback/AudioEngineDelegate.h"
#include "playback/AudioEngineMeta.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavio {

class AudioEngine;
class CoreApi;
class CoreHostCommands;
class Logger;
class MprisService;
class NowPlaying;
class PlaylistManager;
class SkinPlugin;

// Turns the engine's events (state changes, ends, connections, stream
// metadata) and the queue's changes into queue titles, the Now Playing
// information and refreshes of the skin plug-in's windows.
//
// Threads: built, used and destroyed on the main thread. The engine calls
// the AudioEngineDelegate operations and the metadata handler from its own
// threads; they hand everything that touches the plug-in to the main queue.
class EngineEventRouter : public QObject, public AudioEngineDelegate {
public:
    struct Parts {
        CoreApi& coreApi;
        PlaylistManager& playlist;
        AudioEngine& audioEngine;
        NowPlaying& nowPlaying;
        MprisService& mpris;
        CoreHostCommands* hostCommands;
        // The active skin plug-in, or null.
        std::function<SkinPlugin*()> skinPlugin;
        // Shuffle or repeat was switched: the settings keep it.
        std::function<void()> storePlayMode;
        // The queue or its active entry changed (main thread): it is saved.
        std::function<void()> queueEdited;
        // Cleared when the owner starts going; blocks queued for the main
        // thread and the engine's callbacks check it.
        std::shared_ptr<std::atomic<bool>> alive;
    };

    explicit EngineEventRouter(Parts parts);
    ~EngineEventRouter() override;
    EngineEventRouter(const EngineEventRouter&) = delete;
    EngineEventRouter& operator=(const EngineEventRouter&) = delete;

    // The engine reports here (also the host's own stops) and its stream
    // metadata arrives here.
    void followEngine();
    // Shuffle or repeat switched later (the windows, the menu, the media
    // controls): the others follow and the settings keep them.
    void followPlayMode();
    // The queue's changes and its active entry reach the windows and Now
    // Playing.
    void followQueue();
    // Lets go of the engine and the queue.
    void stopFollowing();

    // ------------------------------------------------ engine events
    void playbackStateChanged() override;
    void trackEnded() override;
    void trackEnding() override;
    void showConnecting(const QString& url) override;
    void openFailed(int index, const QString& path, const QString& reason) override;
    // A stream whose server stopped sending says so like one that couldn't
    // be opened.
    void streamBrokeOff(const QString& reason) override;
    // The output went away while playing: told once per launch (the notice).
    void outputFailed() override;
    // The engine's stream metadata or buffering changed. Any thread.
    void metadataUpdated();
    // Rebuilds the Now Playing information from the active entry (on the
    // main queue). Any thread.
    void updateNowPlayingInfo();
    // Puts the address back as the title of the entry that shows why it
    // failed, when it still does.
    void clearFailureTitle();
    // Shown once per launch when playback starts without a sound device,
    // and once when the output goes away while playing.
    const NoSoundNotice& noSoundNotice() const { return noSoundNotice_; }

    // Runs `block` on the main queue while the owner lives.
    void onMain(std::function<void()> block);

    // The titles written into the active entry.
    static QString bufferingTitle(int64_t percent);
    static QString connectingTitle(const QString& url);
    // "[<reason>] <url>": a stream that could not be opened says why, for
    // failureShownMs, then its title is its address again.
    static QString failureTitle(const QString& reason, const QString& url);
    static constexpr int failureShownMs = 8000;
    // A stream's title from its metadata: "Title (Station)", the one of
    // them it sent, else its address `url`.
    static QString metadataTitle(const std::optional<AudioEngineMeta>& meta, const QString& url);

private:
    SkinPlugin* skinPlugin() const { return parts_.skinPlugin ? parts_.skinPlugin() : nullptr; }
    void stateUpdate();
    // Shuffle or repeat was switched: the settings, the plug-in's windows
    // and Now Playing follow the queue.
    void playModeChanged();
    // Tells the engine what plays now (a sound server shows it), from the
    // Now Playing information.
    void showWhatPlays();
    void writeActiveTitle(const QString& title);
    // Entry `index` (`path`) says why its stream failed, for failureShownMs.
    void showFailure(int index, const QString& path, const QString& reason);
    // Puts the address back as the active entry's title when it still says
    // it is connecting; whether it did.
    bool clearConnectingTitle();
    // After a change of the queue: Now Playing follows the count and the
    // active entry (its title often arrives with the tags, after playback
    // started), not the titles of the other entries.
    void queueChanged();
    // The queue's change callback delivered on the main thread, at most
    // once per queueChangeIntervalMs.
    void scheduleQueueChange();
    void deliverQueueChange();

    static const Logger log_;
    Parts parts_;
    NoSoundNotice noSoundNotice_;

    struct Shown {
        int count = -1;
        std::optional<int> active;
        std::optional<QString> title;
        std::optional<QString> artist;
        std::optional<QString> album;
        std::optional<int> trackNumber;
        std::optional<int64_t> duration;
        bool operator==(const Shown&) const = default;
    };
    Shown shown_;
    static constexpr qint64 queueChangeIntervalMs = 16;
    std::atomic<bool> queueChangePending_{false};
    QElapsedTimer lastQueueChange_;
    // The entry whose title says why its stream failed, while it does.
    struct FailureShown {
        int index;
        QString path;
        QString title;
    };
    std::optional<FailureShown> failureShown_;
};

} // namespace kavio
