// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace kavio {

class AudioEngine;
struct Config;
class ConfigManager;
class CoreApi;
class DeferredLibraryView;
class Equalizer;
class Logger;
class PlaylistManager;
class SaveFailureNotice;

// The player's state across runs: the queue, its active entry, the
// settings and the equalizer presets are written at quit and the queue is
// restored at launch. One notice tells the user when any of the saves
// failed. Between, the queue and the settings are also written once a burst
// of changes settles (settleMs after the last, at most maxPendingMs after
// the first), so a crash or a kill loses little: the writes run on the
// queue's thread, after every edit before them, never on the main thread.
//
// Threads: built, used and destroyed on the main thread. Nothing throws:
// failures are logged and told by the notice.
class SessionState {
public:
    // What the quit sequence does around the saves.
    struct Hooks {
        // First of all: titles and windows go back to what the user keeps
        // and the plug-in writes its settings.
        std::function<void()> prepare;
        // Before the process leaves without the play worker: the run's
        // private folders go.
        std::function<void()> leave;
    };

    struct Parts {
        ConfigManager& configManager;
        Config& config;
        PlaylistManager& playlist;
        CoreApi& coreApi;
        AudioEngine& audioEngine;
        Equalizer& equalizer;
        DeferredLibraryView& mediaLibrary;
    };

    SessionState(Parts parts, Hooks hooks);
    ~SessionState();
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    // Fills the queue from the old autosaved queue of an earlier version
    // (once: the file is deleted), else from the last run's "playlist.m3u",
    // and makes the saved entry active; does nothing when files were opened
    // at launch.
    void restorePlaylist(bool filesWereOpened);
    // The quit sequence: the plug-in's settings, stop, the queue and its
    // active entry, the equalizer switch, the settings file, then the
    // presets file (also when the settings file could not be written); when
    // any of the three saves failed, one notice tells the user. Runs once;
    // later calls do nothing. When a stream still being opened doesn't give
    // up within a moment, the process leaves from here (everything saved,
    // the run's private folders removed).
    void saveState();
    // Shuffle and repeat as the queue has them go into the settings.
    void storePlayMode();
    // The queue or its active entry changed: a write follows once the
    // changes settle. Changes of the settings are found by themselves
    // (every checkMs). Main thread; nothing after the quit's save.
    void noteChange();
    static constexpr int settleMs = 3000;
    static constexpr int maxPendingMs = 30000;
    static constexpr int checkMs = 2000;
    const SaveFailureNotice& saveFailureNotice() const { return *saveFailureNotice_; }

    // The file the queue is kept in between runs.
    static QString playlistFilePath();

private:
    static const Logger log_;
    Parts parts_;
    Hooks hooks_;
    // Told at the quit when the settings, the presets or the queue could
    // not be saved.
    std::unique_ptr<SaveFailureNotice> saveFailureNotice_;
    bool stateSaved_ = false;

    void checkSettings();
    void writeSettled();
    // The settings as last written or seen, to tell a change: as they
    // were, and as they are saved (what tells whether there is something
    // new to save).
    std::unique_ptr<Config> configSeen_;
    std::string settingsSeen_;
    std::unique_ptr<QTimer> settle_;
    std::unique_ptr<QTimer> check_;
    QElapsedTimer pendingSince_;
};

} // namespace kavio
