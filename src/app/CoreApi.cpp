// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CoreApi.h"

#include "platform/log/Logger.h"
#include "app/CorePlaylistApi.h"
#include "app/EqualizerControl.h"
#include "hostapi/NoHostCommands.h"
#include "app/Plugins.h"
#include "app/TrayIcon.h"
#include "foundation/UrlUtil.h"
#include "playback/AudioEngine.h"
#include "playback/Playlist.h"
#include "playback/ReplayGainLevel.h"
#include "settings/Config.h"
#include "tags/FolderCover.h"
#include "tags/TagLibWrapper.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <future>

namespace kavio {

const Logger CoreApi::log_{"CoreApi"};

namespace {

// A cover picture never needs more than this to decode; a hostile header
// claiming a huge image is refused instead of allocated.
constexpr int kAlbumArtAllocationLimitMb = 64;
// How long before a read a file must have last changed for the read to
// stand while nothing changes.
constexpr qint64 kSettledMs = 1000;

} // namespace

CoreApi::CoreApi(AudioEngine& audioEngine, Config& config, Playlist& playlist, EqualizerControl* equalizer,
                 const Plugins& plugins, QStringList skinExtensions, CoreApiPlaylistServices& playlistServices,
                 CoreApiFileServices& fileServices)
    : audioEngine_(audioEngine)
    , config_(config)
    , playlist_(playlist)
    , equalizer_(equalizer)
    , plugins_(plugins)
    , skinExtensions_(std::move(skinExtensions))
    , playlistServices_(playlistServices)
    , fileServices_(fileServices)
    , gapless_(audioEngine, playlist, config)
{
    // Replacing the queue from outside stops as stop() does, so a play
    // request queued just before never starts on the new entries.
    if (auto* services = dynamic_cast<CorePlaylistApi*>(&playlistServices_))
        services->setStopPlayback([this] { stop(); });
    // Each local file plays at its ReplayGain level from its first sample;
    // the play worker reads the tags.
    TagLibWrapper::registerFileTypes();
    audioEngine_.setGainOf([&sound = config_.sound](const QString& path) {
        return ReplayGainLevel::factor(TagLibWrapper().getReplayGain(path), sound.replayGain);
    });
}

CoreApi::~CoreApi()
{
    audioEngine_.setGainOf({});
    if (auto* services = dynamic_cast<CorePlaylistApi*>(&playlistServices_))
        services->setStopPlayback({});
    closing_ = true;
    // playWorker_ (declared last) waits for its blocks, which now end at once.
}

void CoreApi::setDelegate(AudioEngineDelegate* delegate)
{
    delegate_ = delegate;
    audioEngine_.setDelegate(delegate);
}

void CoreApi::setEqualizer(EqualizerControl* equalizer) { equalizer_ = equalizer; }

void CoreApi::setHostCommands(HostCommands* commands) { commands_ = commands; }

void CoreApi::setProcessDraggedFiles(std::function<void(const QStringList&)> handler)
{
    processDraggedFiles_ = std::move(handler);
}

std::function<void(const QStringList&)> CoreApi::processDraggedFiles() const { return processDraggedFiles_; }

void CoreApi::setMainMenu(QMenu* menu, QList<QAction*> shortcutActions)
{
    mainMenu_ = menu;
    shortcutActions_ = std::move(shortcutActions);
}

QMenu* CoreApi::mainMenu() { return mainMenu_; }

QList<QAction*> CoreApi::shortcutActions() const { return shortcutActions_; }

void CoreApi::tellDelegate() const
{
    if (AudioEngineDelegate* d = delegate_.load())
        d->playbackStateChanged();
}

// ---------------------------------------------------------------- volume and balance

int CoreApi::volume() const { return audioEngine_.volume(); }

void CoreApi::setVolume(int volume)
{
    // The engine leaves a DSD-over-PCM stream's level alone; the value still
    // applies from the next stream on.
    audioEngine_.setVolume(std::clamp(volume, 0, 100));
    config_.sound.volume = audioEngine_.volume();
    if (volumeObserver_)
        volumeObserver_();
}

int CoreApi::balance() const { return audioEngine_.balance(); }

void CoreApi::setBalance(int balance)
{
    audioEngine_.setBalance(std::clamp(balance, -100, 100));
    config_.sound.balance = audioEngine_.balance();
}

// ---------------------------------------------------------------- stream readings

std::optional<double> CoreApi::position() const { return audioEngine_.position(); }

void CoreApi::setPosition(std::optional<double> seconds)
{
    if (seconds)
        audioEngine_.setPosition(*seconds);
}

bool CoreApi::isSeekable() const { return audioEngine_.isSeekable(); }

std::optional<double> CoreApi::duration() const { return audioEngine_.duration(); }

State CoreApi::playbackState() const { return audioEngine_.playbackState(); }

int CoreApi::bitrate() const { return audioEngine_.bitrate(); }

int CoreApi::sampleRate() const { return audioEngine_.sampleRate(); }

int CoreApi::channels() const { return audioEngine_.channels(); }

std::size_t CoreApi::fftData(std::span<float> out) const { return audioEngine_.fftData(out); }

std::size_t CoreApi::waveData(std::span<float> out) const { return audioEngine_.waveData(out); }

std::optional<QImage> CoreApi::albumArt() const
{
    const std::optional<int> active = playlist_.activeIndex();
    if (!active)
        return std::nullopt;
    const std::optional<PlaylistItem> item = playlist_.item(*active);
    if (!item || isRemoteURL(item->path))
        return std::nullopt;
    const QFileInfo file(item->path);
    const QFileInfo folder(file.absolutePath());
    const auto stamp = [](const QFileInfo& info) {
        return info.exists() ? info.lastModified().toMSecsSinceEpoch() : qint64(0);
    };
    AlbumArtRead now{item->path,    file.exists() ? file.size() : -1,    stamp(file),
                     stamp(folder), QDateTime::currentMSecsSinceEpoch(), std::nullopt};
    // A change time is stamped from a coarse clock: one close to the last
    // read may hide a change made just after it, so such a read is not
    // trusted.
    if (albumArtRead_ && *albumArtRead_ == now &&
        std::max(albumArtRead_->changed, albumArtRead_->folderChanged) < albumArtRead_->readAt - kSettledMs)
        return albumArtRead_->image;
    now.image = readAlbumArt(item->path);
    albumArtRead_ = now;
    return now.image;
}

std::optional<QImage> CoreApi::readAlbumArt(const QString& path)
{
    const auto decode = [](QByteArray bytes) -> std::optional<QImage> {
        if (bytes.isEmpty())
            return std::nullopt;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(kAlbumArtAllocationLimitMb);
        QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        return image;
    };
    const TagLibItem tags = TagLibWrapper().getItemInfo(path);
    if (tags.albumImageData)
        if (std::optional<QImage> embedded = decode(*tags.albumImageData))
            return embedded;
    // Without a picture of its own the file's folder may hold one.
    if (const std::optional<QByteArray> beside = FolderCover::read(path))
        return decode(*beside);
    return std::nullopt;
}

// ---------------------------------------------------------------- settings

bool CoreApi::closeOnCloseButtonPressed() const
{
    return TrayIcon::closeQuits(config_.common.closeOnCloseButtonPressed, trayAvailable_);
}
bool CoreApi::alwaysOnTop() const { return config_.common.alwaysOnTop; }
void CoreApi::setAlwaysOnTop(bool on) { config_.common.alwaysOnTop = on; }
bool CoreApi::doubleSized() const { return config_.common.doubleSized; }
void CoreApi::setDoubleSized(bool on) { config_.common.doubleSized = on; }
bool CoreApi::timeLeftMode() const { return config_.common.timeLeftMode; }
void CoreApi::setTimeLeftMode(bool on) { config_.common.timeLeftMode = on; }

PlaylistRowOptions CoreApi::playlistRowOptions() const { return config_.common.playlistRowOptions(); }
QStringList CoreApi::supportedExtensions() const { return audioEngine_.supportedExtensions(); }

QStringList CoreApi::playlistFormatExtensions() const
{
    QStringList extensions;
    for (const auto& format : playlist_.playlistFormats())
        extensions << format->fileExtensions();
    return extensions;
}

// ---------------------------------------------------------------- equalizer

bool CoreApi::equalizerEnabled() const { return audioEngine_.equalizerEnabled(); }

void CoreApi::setEqualizerEnabled(bool on)
{
    audioEngine_.setEqualizerEnabled(on);
    audioEngine_.applyEqualizer();
}

bool CoreApi::equalizerAutoEnable() const { return config_.sound.equalizerAutoEnable; }
void CoreApi::setEqualizerAutoEnable(bool on) { config_.sound.equalizerAutoEnable = on; }

std::vector<int> CoreApi::equalizerValues() const
{
    EqualizerControl* eq = equalizer_.load();
    return eq ? eq->currentValues() : std::vector<int>{};
}

void CoreApi::setEqualizerValues(const std::vector<int>& values)
{
    if (EqualizerControl* eq = equalizer_.load())
        eq->setCurrentValues(values);
}

QMenu* CoreApi::equalizerPresetsMenu()
{
    EqualizerControl* eq = equalizer_.load();
    return eq ? eq->presetsMenu() : nullptr;
}

// ---------------------------------------------------------------- plug-in records

std::optional<PluginConfig::Common> CoreApi::pluginConfig(const QString& uuid) const
{
    for (const PluginConfig::Common& record : config_.values) {
        if (record.uuid == uuid)
            return record;
    }
    return std::nullopt;
}

void CoreApi::setPluginConfig(const PluginConfig::Common& record)
{
    for (PluginConfig::Common& existing : config_.values) {
        if (existing.uuid == record.uuid) {
            existing = record;
            return;
        }
    }
    config_.values.push_back(record);
}

// ---------------------------------------------------------------- play control

void CoreApi::play(std::optional<int> index) { submitPlay(index, true); }

void CoreApi::submitPlay(std::optional<int> index, bool writeIndex)
{
    PlayRequest request;
    request.index = index;
    request.writeIndex = writeIndex;
    request.stopGeneration = stopGeneration_.load();
    request.sequence = ++playSequence_;
    newestRequestGeneration_ = request.stopGeneration;
    if (index) {
        uint64_t seen = latestIndexedRequest_.load();
        while (seen < request.sequence && !latestIndexedRequest_.compare_exchange_weak(seen, request.sequence)) {
        }
    }
    ++pendingPlays_;
    playWorker_.async([this, request] {
        runPlayRequest(request);
        --pendingPlays_;
    });
}

void CoreApi::runPlayRequest(const PlayRequest& request)
{
    if (closing_)
        return;
    // A stop sent after this request wins: nothing starts.
    if (request.stopGeneration != stopGeneration_.load())
        return;
    // A newer request that names an entry stops the stream and sets the
    // active entry itself, so this one has nothing left to do.
    if (request.sequence < latestIndexedRequest_.load())
        return;

    if (!request.index && playbackState().kind == State::Kind::paused) {
        audioEngine_.play();
        tellDelegate();
        return;
    }
    gapless_.forget();

    if (audioEngine_.hasStream())
        audioEngine_.stop();
    if (request.index && request.writeIndex)
        playlist_.setActiveIndex(*request.index);

    const std::optional<int> active = playlist_.activeIndex();
    if (!active)
        return;
    const std::optional<PlaylistItem> item = playlist_.item(*active);
    if (!item)
        return;

    audioEngine_.setDsdPlayType(config_.sound.dsdPlayMode);
    try {
        audioEngine_.openStream(item->path, item->beginOffset, item->duration);
    } catch (const AudioEngineError& error) {
        // The engine has logged it; the player rests stopped. An open given
        // up because of a stop moves nowhere.
        if (closing_ || request.stopGeneration != stopGeneration_.load())
            return;
        if (AudioEngineDelegate* d = delegate_.load())
            d->openFailed(*active, item->path, error.localizedDescription());
        if (!config_.common.playlistManuallyAdvanced)
            playlist_.next();
        return;
    }

    if (config_.sound.equalizerAutoEnable) {
        if (EqualizerControl* eq = equalizer_.load())
            eq->applyAutoloadPreset(item->path);
    }
    if (closing_ || request.stopGeneration != stopGeneration_.load()) {
        // Stopped while the stream was being prepared: free it, don't start it.
        if (audioEngine_.hasStream())
            audioEngine_.stop();
        return;
    }
    const uint64_t current = audioEngine_.streamSerial();
    const bool followed = gapless_.expect(current, *item);
    audioEngine_.play();
    tellDelegate();
    if (followed)
        gapless_.prepare(current, [this, generation = request.stopGeneration] { return stillWanted(generation); });
}

void CoreApi::waitForPlayWorker()
{
    playWorker_.sync([] {});
}

bool CoreApi::waitForPlayWorker(std::chrono::milliseconds limit)
{
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    playWorker_.async([reached] { reached->set_value(); });
    return done.wait_for(limit) == std::future_status::ready;
}

void CoreApi::stop()
{
    ++stopGeneration_;
    // A stream still being opened by the play worker gives up at its next
    // read, so neither the stop nor the quit waits for a slow file.
    audioEngine_.cancelOpens();
    if (audioEngine_.hasStream())
        audioEngine_.stop();
}

void CoreApi::pause()
{
    if (!audioEngine_.hasStream())
        return;
    if (playbackState().kind == State::Kind::paused)
        audioEngine_.play();
    else
        audioEngine_.pause();
    tellDelegate();
}

void CoreApi::step(bool forward)
{
    const bool moved = forward ? playlist_.next() : playlist_.previous();
    if (!moved)
        return;
    // Playing, paused or stalled (or about to play): the new entry is
    // started, so the old stream's titles never land on it. Requests made
    // before a stop will start nothing, so they don't count.
    const bool aboutToPlay = pendingPlays_.load() > 0 && newestRequestGeneration_.load() == stopGeneration_.load();
    const bool running = playbackState().kind != State::Kind::stopped || aboutToPlay;
    if (!running)
        return;
    // The queue has made the entry active already; the request doesn't
    // write it again, so a later step that moved on meanwhile isn't undone.
    if (const std::optional<int> active = playlist_.activeIndex())
        submitPlay(*active, false);
}

void CoreApi::previous() { step(false); }
void CoreApi::next() { step(true); }

void CoreApi::loadItems(const QStringList& paths, bool clear)
{
    if (clear) {
        stop();
        playlist_.clear();
    }
    playlist_.add(paths);
    if (clear)
        playlist_.setActiveIndex(0);
}

void CoreApi::playFiles(const QStringList& paths)
{
    loadItems(paths, true);
    play();
}

void CoreApi::advanceAfterTrackEnd()
{
    // What is heard moved on already: the queue follows it.
    if (const std::optional<GaplessAdvance::TakenOver> taken = gapless_.takeOver()) {
        if (config_.sound.equalizerAutoEnable)
            if (EqualizerControl* eq = equalizer_.load())
                eq->applyAutoloadPreset(taken->item.path);
        const uint64_t generation = stopGeneration_.load();
        playWorker_.async([this, current = taken->current, generation] {
            audioEngine_.setDsdPlayType(config_.sound.dsdPlayMode);
            gapless_.prepare(current, [this, generation] { return stillWanted(generation); });
        });
        return;
    }
    if (config_.common.playlistManuallyAdvanced)
        return;
    if (playlist_.next())
        play();
}

void CoreApi::followingMayHaveChanged()
{
    if (recheckQueued_.exchange(true))
        return;
    const uint64_t generation = stopGeneration_.load();
    playWorker_.async([this, generation] {
        recheckQueued_ = false;
        if (!stillWanted(generation))
            return;
        audioEngine_.setDsdPlayType(config_.sound.dsdPlayMode);
        gapless_.recheck([this, generation] { return stillWanted(generation); });
    });
}

// ---------------------------------------------------------------- panels and menus

HostCommands& CoreApi::hostCommands()
{
    static NoHostCommands none;
    return commands_ ? *commands_ : none;
}

} // namespace kavio
