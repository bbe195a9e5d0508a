// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionState.h"

#include "app/CoreApi.h"
#include "app/DeferredLibraryView.h"
#include "app/SaveFailureNotice.h"
#include "foundation/FileManager.h"
#include "medialibrary/MLController.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"
#include "playback/AudioEngine.h"
#include "playback/Equalizer.h"
#include "playback/PlaylistManager.h"
#include "playback/PlaylistMigration.h"
#include "playback/SavedQueueFile.h"
#include "settings/Config.h"
#include "settings/ConfigCodec.h"
#include "settings/ConfigManager.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace kavio {

const Logger SessionState::log_{"SessionState"};

namespace {

// How long a quit waits, after saving, for an open of the play worker.
constexpr std::chrono::milliseconds kOpenPatienceAtQuit{800};

std::optional<int> savedIndex(const std::optional<int64_t>& saved)
{
    if (!saved)
        return std::nullopt;
    // The file may hold any integer; one beyond the list makes entry 0 active.
    if (*saved < INT_MIN || *saved > INT_MAX)
        return INT_MAX;
    return static_cast<int>(*saved);
}

} // namespace

SessionState::SessionState(Parts parts, Hooks hooks)
    : parts_(parts)
    , hooks_(std::move(hooks))
    , saveFailureNotice_(std::make_unique<SaveFailureNotice>())
    , configSeen_(std::make_unique<Config>(parts_.config))
    , settingsSeen_(ConfigCodec::encode(parts_.config))
    , settle_(std::make_unique<QTimer>())
    , check_(std::make_unique<QTimer>())
{
    settle_->setSingleShot(true);
    QObject::connect(settle_.get(), &QTimer::timeout, settle_.get(), [this] { writeSettled(); });
    check_->setInterval(checkMs);
    QObject::connect(check_.get(), &QTimer::timeout, check_.get(), [this] { checkSettings(); });
    check_->start();
}

SessionState::~SessionState() = default;

QString SessionState::playlistFilePath()
{
    return QDir(FileManager::applicationFolder()).filePath(QStringLiteral("playlist.m3u"));
}

void SessionState::restorePlaylist(bool filesWereOpened)
{
    if (filesWereOpened)
        return;
    // The old autosaved queue, when there is one, takes the place of
    // "playlist.m3u" this once.
    const bool migrated = PlaylistMigration(FileManager::applicationFolder()).migrateInto(parts_.playlist);
    const QString saved = playlistFilePath();
    if (!migrated && QFileInfo::exists(saved)) {
        // A file the reader can't take whole is kept aside first: the quit
        // rewrites it from the queue.
        SavedQueueFile(saved).check();
        parts_.playlist.addSaved(saved);
    }
    // Queued after the add, so it applies to the restored entries.
    parts_.playlist.setActiveIndex(savedIndex(parts_.config.common.playlistActiveItem));
}

void SessionState::storePlayMode()
{
    parts_.config.common.shuffleEnabled = parts_.playlist.shuffle();
    parts_.config.common.repeatingEnabled = parts_.playlist.repeating();
}

void SessionState::noteChange()
{
    if (stateSaved_)
        return;
    if (!settle_->isActive())
        pendingSince_.start();
    // A burst that never settles (a stream's titles) is written now and then.
    const qint64 left = maxPendingMs - pendingSince_.elapsed();
    settle_->start(static_cast<int>(std::clamp<qint64>(left, 0, settleMs)));
}

void SessionState::checkSettings()
{
    // Most checks find nothing changed: the settings compare far quicker
    // than they encode. Those that changed only where the file can't tell
    // (a value that compares unequal to itself) have nothing new to save.
    if (parts_.config == *configSeen_)
        return;
    *configSeen_ = parts_.config;
    std::string now = ConfigCodec::encode(*configSeen_);
    if (now == settingsSeen_)
        return;
    settingsSeen_ = std::move(now);
    noteChange();
}

void SessionState::writeSettled()
{
    if (stateSaved_)
        return;
    Config& config = parts_.config;
    const std::optional<int> active = parts_.playlist.activeIndex();
    config.common.playlistActiveItem = active ? std::optional<int64_t>(*active) : std::nullopt;
    config.sound.equalizerEnable = parts_.audioEngine.equalizerEnabled();
    storePlayMode();
    *configSeen_ = config;
    settingsSeen_ = ConfigCodec::encode(config);
    // Both on the queue's thread, after every edit queued before: the quit
    // waits for them there before its own writes, so an older state never
    // lands over a newer one.
    parts_.playlist.savePlaylist(
        playlistFilePath(), true,
        [settings = settingsSeen_, manager = parts_.configManager](bool saved, const QString& error) {
            const bool settingsSaved = manager.saveEncoded(settings);
            if (!saved)
                log_.error("Can't save the queue after changes: %@", {error});
            if (saved && settingsSaved)
                log_.info("Queue and settings saved after changes settled");
        });
}

void SessionState::saveState()
{
    if (stateSaved_)
        return;
    stateSaved_ = true;
    settle_->stop();
    check_->stop();

    if (hooks_.prepare)
        hooks_.prepare();
    // The stop also makes a stream open in progress give up; everything is
    // saved before the play worker is waited for.
    parts_.coreApi.stop();

    // A fill still under way stops here: the entries it has put in are
    // saved, and the quit doesn't wait for the rest.
    PlaylistManager& playlist = parts_.playlist;
    Config& config = parts_.config;
    playlist.cancelFills();
    const std::optional<int> active = playlist.activeIndex();
    config.common.playlistActiveItem = active ? std::optional<int64_t>(*active) : std::nullopt;
    // The save is queued like every edit; a read queued after it returns
    // only once the file is written (and the callback has run).
    std::optional<QString> queueError;
    playlist.savePlaylist(playlistFilePath(), true, [&queueError](bool saved, const QString& error) {
        if (!saved)
            queueError = error;
    });
    playlist.queue().sync([] {});

    if (MLController* library = parts_.mediaLibrary.built())
        library->saveConfig();
    config.sound.equalizerEnable = parts_.audioEngine.equalizerEnabled();
    storePlayMode();
    QString error;
    if (!parts_.configManager.save(config, &error))
        saveFailureNotice_->add(SaveFailureNotice::What::settings, error);
    if (!parts_.equalizer.save(&error))
        saveFailureNotice_->add(SaveFailureNotice::What::presets, error);
    if (queueError)
        saveFailureNotice_->add(SaveFailureNotice::What::queue, *queueError);
    saveFailureNotice_->send();
    // Everything is saved. A stream still being opened gives up at its next
    // read; one whose open reads nothing more (a decoder add-on, a long
    // parse) is not waited for: the player leaves without it.
    parts_.coreApi.stop();
    if (!parts_.coreApi.waitForPlayWorker(kOpenPatienceAtQuit)) {
        log_.info("Quitting without waiting for a stream still being opened");
        if (hooks_.leave)
            hooks_.leave();
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

} // namespace kavio
