// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/GaplessAdvance.h"
#include "hostapi/CoreApiService.h"
#include "platform/DispatchQueue.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavio {

class Logger;

class AudioEngine;
class AudioEngineDelegate;
class EqualizerControl;
class HostCommands;
class Playlist;
class Plugins;
struct Config;

// The host interface: readings go straight to the engine, the settings
// tree, the play queue and the equalizer; play requests run on one serial
// play worker (on the utility pool), so two quick requests never both open
// a stream and orphan one.
//
// Threads and failures as CoreApiService says. Every service handed in
// must outlive the host; the destructor waits for the play worker.
class CoreApi : public CoreApiService {
public:
    CoreApi(AudioEngine& audioEngine, Config& config, Playlist& playlist, EqualizerControl* equalizer,
            const Plugins& plugins, QStringList skinExtensions, CoreApiPlaylistServices& playlistServices,
            CoreApiFileServices& fileServices);
    ~CoreApi() override;
    CoreApi(const CoreApi&) = delete;
    CoreApi& operator=(const CoreApi&) = delete;

    // Who is told when the playback state changes: set on the engine too,
    // so stops, ends and stalls reach the same object. Main thread, before
    // anything plays; null to detach.
    void setDelegate(AudioEngineDelegate* delegate);
    // The equalizer service; may be set after construction (main thread,
    // before anything plays). Null: the equalizer operations do nothing and
    // read no values.
    void setEqualizer(EqualizerControl* equalizer);
    // The panel commands hostCommands() hands out; null (the default) hands
    // out commands that do nothing.
    void setHostCommands(HostCommands* commands);

    void setEggMode(bool on) { eggMode_ = on; }
    void setProcessDraggedFiles(std::function<void(const QStringList&)> handler);
    // The main menu and its shortcut actions, which the application builds
    // (not owned).
    void setMainMenu(QMenu* menu, QList<QAction*> shortcutActions);
    void setNeedUpdateUiHandler(std::function<void()> handler) { needUpdateUiHandler_ = std::move(handler); }
    const std::function<void()>& needUpdateUiHandler() const { return needUpdateUiHandler_; }
    void setLoadSkinHandler(std::function<void(std::optional<QString>)> handler)
    {
        loadSkinHandler_ = std::move(handler);
    }
    const std::function<void(std::optional<QString>)>& loadSkinHandler() const { return loadSkinHandler_; }

    const QStringList& skinExtensions() const { return skinExtensions_; }
    const Plugins& plugins() const { return plugins_; }
    AudioEngine& audioEngine() { return audioEngine_; }
    Playlist& playlist() { return playlist_; }
    Config& config() { return config_; }

    // Fills the queue: with `clear`, stops playback, clears the queue, adds
    // `paths` and makes the first entry active; without, appends. Starts
    // nothing. Caller's thread.
    void loadItems(const QStringList& paths, bool clear);
    // The engine's end of a track: when the entry queued to follow took
    // over without a gap, the queue moves to it (it is heard now) and the
    // one after it is queued; otherwise, unless the queue is advanced
    // manually, steps the queue and, when it moved, plays the new entry.
    // Any thread.
    void advanceAfterTrackEnd();
    // The queue, its order or the advance setting may have changed: the
    // entry queued to follow the playing one is checked on the play worker.
    // Any thread.
    void followingMayHaveChanged();
    // Blocks until every play request queued so far has run (for shutdown
    // and tests). Not from the play worker.
    void waitForPlayWorker();
    // The same for at most `limit`; false when a request still runs then
    // (an open that can't be interrupted: a decoder add-on's, a parse that
    // reads nothing more).
    bool waitForPlayWorker(std::chrono::milliseconds limit);

    // Called on the calling thread after every setVolume (the value may be
    // unchanged). Unset: nothing.
    void setVolumeObserver(std::function<void()> observer) { volumeObserver_ = std::move(observer); }

    // CoreApiService
    int volume() const override;
    void setVolume(int volume) override;
    int balance() const override;
    void setBalance(int balance) override;
    std::optional<double> position() const override;
    void setPosition(std::optional<double> seconds) override;
    int leftVuMeter() const override { return leftVuMeter_; }
    int rightVuMeter() const override { return rightVuMeter_; }
    bool isSeekable() const override;
    State playbackState() const override;
    int bitrate() const override;
    int sampleRate() const override;
    int channels() const override;
    std::optional<double> duration() const override;
    std::size_t fftData(std::span<float> out) const override;
    std::size_t waveData(std::span<float> out) const override;
    std::optional<QImage> albumArt() const override;

    // The setting, or always when the desktop has no tray to keep a player
    // with hidden windows reachable.
    bool closeOnCloseButtonPressed() const override;
    void setTrayAvailable(bool available) { trayAvailable_ = available; }
    bool eggMode() const override { return eggMode_; }
    bool alwaysOnTop() const override;
    void setAlwaysOnTop(bool on) override;
    bool doubleSized() const override;
    void setDoubleSized(bool on) override;
    bool timeLeftMode() const override;
    void setTimeLeftMode(bool on) override;
    PlaylistRowOptions playlistRowOptions() const override;
    QStringList supportedExtensions() const override;
    QStringList playlistFormatExtensions() const override;

    bool equalizerEnabled() const override;
    void setEqualizerEnabled(bool on) override;
    bool equalizerAutoEnable() const override;
    void setEqualizerAutoEnable(bool on) override;
    std::vector<int> equalizerValues() const override;
    void setEqualizerValues(const std::vector<int>& values) override;
    QMenu* equalizerPresetsMenu() override;

    std::optional<PluginConfig::Common> pluginConfig(const QString& uuid) const override;
    void setPluginConfig(const PluginConfig::Common& record) override;

    void play(std::optional<int> index = std::nullopt) override;
    void stop() override;
    void pause() override;
    void previous() override;
    void next() override;
    void playFiles(const QStringList& paths) override;

    HostCommands& hostCommands() override;
    QMenu* mainMenu() override;
    QList<QAction*> shortcutActions() const override;

    CoreApiFileServices& fileServices() override { return fileServices_; }
    CoreApiPlaylistServices& playlistServices() override { return playlistServices_; }
    std::function<void(const QStringList&)> processDraggedFiles() const override;

private:
    struct PlayRequest {
        std::optional<int> index;
        bool writeIndex = true; // false: the entry is active already (stepping)
        uint64_t stopGeneration = 0;
        uint64_t sequence = 0;
    };
    void submitPlay(std::optional<int> index, bool writeIndex);
    void runPlayRequest(const PlayRequest& request);
    void step(bool forward);
    void tellDelegate() const;
    // Whether nothing stopped playback since `stopGeneration`.
    bool stillWanted(uint64_t stopGeneration) const { return !closing_ && stopGeneration == stopGeneration_.load(); }

    // The picture last read for albumArt() and what it was read from: the
    // file's path, size and change time and its folder's change time, and
    // when it was read.
    struct AlbumArtRead {
        QString path;
        qint64 size = -1;
        qint64 changed = 0;
        qint64 folderChanged = 0;
        qint64 readAt = 0;
        std::optional<QImage> image;
        bool operator==(const AlbumArtRead& other) const
        {
            return path == other.path && size == other.size && changed == other.changed &&
                   folderChanged == other.folderChanged;
        }
    };
    static std::optional<QImage> readAlbumArt(const QString& path);

    static const Logger log_;
    AudioEngine& audioEngine_;
    Config& config_;
    bool trayAvailable_ = true;
    Playlist& playlist_;
    std::atomic<EqualizerControl*> equalizer_;
    const Plugins& plugins_;
    const QStringList skinExtensions_;
    CoreApiPlaylistServices& playlistServices_;
    CoreApiFileServices& fileServices_;
    HostCommands* commands_ = nullptr;
    std::function<void()> volumeObserver_;
    std::atomic<AudioEngineDelegate*> delegate_{nullptr};
    mutable std::optional<AlbumArtRead> albumArtRead_;

    int leftVuMeter_ = 0;
    int rightVuMeter_ = 0;
    bool eggMode_ = false;
    std::function<void()> needUpdateUiHandler_;
    std::function<void(std::optional<QString>)> loadSkinHandler_;
    std::function<void(const QStringList&)> processDraggedFiles_;
    QMenu* mainMenu_ = nullptr;
    QList<QAction*> shortcutActions_;

    // Bumped by stop(): a play request made before the stop starts nothing.
    std::atomic<uint64_t> stopGeneration_{0};
    // Numbers the play requests; the newest one naming an index makes every
    // earlier queued request moot (it stops and sets the index itself).
    std::atomic<uint64_t> playSequence_{0};
    std::atomic<uint64_t> latestIndexedRequest_{0};
    // Requests queued or running: while any made since the last stop is,
    // stepping starts the new entry as it would while playing.
    std::atomic<int> pendingPlays_{0};
    // The stop generation of the newest request: when it is older than the
    // current one, every pending request is moot.
    std::atomic<uint64_t> newestRequestGeneration_{0};
    std::atomic<bool> closing_{false};
    GaplessAdvance gapless_;
    std::atomic<bool> recheckQueued_{false};
    // Declared last, destroyed first: waits for queued requests while every
    // member they use still exists.
    DispatchQueue playWorker_{"CoreApi.play"};
};

} // namespace kavio
