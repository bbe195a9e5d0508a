// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EngineEventRouter.h"

#include "app/CoreApi.h"
#include "app/CoreHostCommands.h"
#include "app/NowPlaying.h"
#include "hostapi/SkinPlugin.h"
#include "platform/DispatchQueue.h"
#include "platform/MprisService.h"
#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "platform/log/Logger.h"
#include "playback/AudioEngine.h"
#include "playback/PlaylistManager.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace kavio {

const Logger EngineEventRouter::log_{"EngineEventRouter"};

EngineEventRouter::EngineEventRouter(Parts parts)
    : parts_(std::move(parts))
{
}

EngineEventRouter::~EngineEventRouter() = default;

void EngineEventRouter::onMain(std::function<void()> block)
{
    DispatchQueue::main().async([alive = parts_.alive, block = std::move(block)] {
        if (*alive)
            block();
    });
}

void EngineEventRouter::followEngine()
{
    // The host is told the same delegate so its own stops reach it too.
    parts_.coreApi.setDelegate(this);
    parts_.audioEngine.setMetadataUpdatedHandler([this, alive = parts_.alive] {
        if (*alive)
            metadataUpdated();
    });
}

void EngineEventRouter::followPlayMode()
{
    parts_.playlist.setPlayModeChangedCallback([this] { onMain([this] { playModeChanged(); }); });
}

void EngineEventRouter::followQueue()
{
    // The queue tells its changes from its own threads; the plug-in's part
    // runs on the main thread, where the plug-in can be replaced.
    // A fill or a batch of tags tells many changes a second: the windows
    // hear of them at most once a frame.
    parts_.playlist.setPlaylistChangedCallback([this] {
        if (!queueChangePending_.exchange(true))
            onMain([this] { scheduleQueueChange(); });
    });
    parts_.playlist.setActiveItemChangedCallback([this](std::optional<int> index) {
        onMain([this, index] {
            if (!index)
                parts_.coreApi.stop();
            if (skinPlugin())
                skinPlugin()->scrollToActiveItem(index);
            queueChanged();
        });
    });
}

void EngineEventRouter::stopFollowing()
{
    parts_.coreApi.setDelegate(nullptr);
    parts_.playlist.setPlayModeChangedCallback({});
    // The queue goes on telling its changes from its threads after the
    // router went (tag results land until the queue itself goes).
    parts_.playlist.setPlaylistChangedCallback({});
    parts_.playlist.setActiveItemChangedCallback({});
    parts_.audioEngine.setMetadataUpdatedHandler({});
}

void EngineEventRouter::playbackStateChanged()
{
    onMain([this] { stateUpdate(); });
}

void EngineEventRouter::stateUpdate()
{
    const State state = parts_.coreApi.playbackState();
    log_.debug("Playback state: %@", {state.kind == State::Kind::playing   ? "playing"
                                      : state.kind == State::Kind::paused  ? "paused"
                                      : state.kind == State::Kind::stalled ? "stalled"
                                                                           : "stopped"});
    // A stream that failed to open is no longer "connecting": its entry
    // shows its address again.
    if (state.kind == State::Kind::stopped)
        clearConnectingTitle();
    if (state.kind == State::Kind::stalled) {
        // The plug-in follows the title through the queue's change; Now
        // Playing reads it after the write (the queue runs writes first).
        writeActiveTitle(bufferingTitle(state.percent));
    } else if (skinPlugin()) {
        skinPlugin()->playbackStateChanged();
    }
    if (state.kind == State::Kind::playing)
        noSoundNotice_.showIfSilent(parts_.audioEngine.noSoundReason());
    parts_.nowPlaying.playbackStateChanged();
    showWhatPlays();
    // A stream information panel left by its stream empties its fields.
    if (parts_.hostCommands)
        parts_.hostCommands->streamMetadataChanged();
}

void EngineEventRouter::outputFailed()
{
    onMain([this] {
        log_.info("Sound output: %@", {parts_.audioEngine.outputFailure().value_or(QString())});
        noSoundNotice_.showIfLost(parts_.audioEngine.outputFailure());
    });
}

void EngineEventRouter::showWhatPlays()
{
    const MprisMetadata& shown = parts_.mpris.metadata();
    QString name = shown.title.value_or(QString());
    if (!shown.artists.isEmpty() && !name.isEmpty())
        name = shown.artists.join(QStringLiteral(", ")) + QStringLiteral(" - ") + name;
    parts_.audioEngine.setMediaName(name);
}

void EngineEventRouter::trackEnding()
{
    // The last chance to follow a change of the order (shuffle, repeat).
    if (*parts_.alive)
        parts_.coreApi.followingMayHaveChanged();
}

void EngineEventRouter::trackEnded()
{
    if (*parts_.alive)
        parts_.coreApi.advanceAfterTrackEnd();
}

void EngineEventRouter::showConnecting(const QString& url)
{
    if (!*parts_.alive)
        return;
    writeActiveTitle(connectingTitle(url));
    updateNowPlayingInfo();
}

void EngineEventRouter::openFailed(int index, const QString& path, const QString& reason)
{
    onMain([this, index, path, reason] {
        // Only a stream whose title said it was connecting: a file keeps
        // the title its tags gave it.
        const std::optional<PlaylistItem> item = parts_.playlist.item(index);
        if (!item || item->path != path || item->title != connectingTitle(path))
            return;
        showFailure(index, path, reason);
    });
}

void EngineEventRouter::streamBrokeOff(const QString& reason)
{
    if (!*parts_.alive)
        return;
    // Read now: the end that follows may move the queue on.
    const std::optional<int> active = parts_.playlist.activeIndex();
    const std::optional<PlaylistItem> played = active ? parts_.playlist.item(*active) : std::nullopt;
    if (!played)
        return;
    onMain([this, index = *active, path = played->path, reason] {
        const std::optional<PlaylistItem> item = parts_.playlist.item(index);
        if (item && item->path == path)
            showFailure(index, path, reason);
    });
}

void EngineEventRouter::showFailure(int index, const QString& path, const QString& reason)
{
    clearFailureTitle();
    failureShown_ = FailureShown{index, path, failureTitle(reason, path)};
    parts_.playlist.updateItem(index, failureShown_->title, std::nullopt);
    updateNowPlayingInfo();
    QTimer::singleShot(failureShownMs, this, [this] {
        clearFailureTitle();
        updateNowPlayingInfo();
    });
}

void EngineEventRouter::clearFailureTitle()
{
    const std::optional<FailureShown> shown = std::exchange(failureShown_, std::nullopt);
    if (!shown)
        return;
    const std::optional<PlaylistItem> item = parts_.playlist.item(shown->index);
    if (item && item->path == shown->path && item->title == shown->title)
        parts_.playlist.updateItem(shown->index, shown->path, std::nullopt);
}

QString EngineEventRouter::failureTitle(const QString& reason, const QString& url)
{
    QString why = reason;
    if (!why.isEmpty())
        why[0] = why[0].toUpper();
    return QLatin1Char('[') + why + QStringLiteral("] ") + url;
}

void EngineEventRouter::metadataUpdated()
{
    if (const std::optional<int> active = parts_.playlist.activeIndex()) {
        const std::optional<PlaylistItem> item = parts_.playlist.item(*active);
        writeActiveTitle(metadataTitle(parts_.audioEngine.streamMeta(), item ? item->path : QString()));
        updateNowPlayingInfo();
    }
    // A stream information panel now running shows the new values.
    onMain([this] { parts_.hostCommands->streamMetadataChanged(); });
}

bool EngineEventRouter::clearConnectingTitle()
{
    const std::optional<int> active = parts_.playlist.activeIndex();
    const std::optional<PlaylistItem> item = active ? parts_.playlist.item(*active) : std::nullopt;
    if (!item || !item->title || *item->title != connectingTitle(item->path))
        return false;
    parts_.playlist.updateItem(*active, item->path, std::nullopt);
    return true;
}

void EngineEventRouter::writeActiveTitle(const QString& title)
{
    if (const std::optional<int> active = parts_.playlist.activeIndex())
        parts_.playlist.updateItem(*active, title, std::nullopt);
}

QString EngineEventRouter::bufferingTitle(int64_t percent)
{
    return QStringLiteral("Buffering ") + QString::number(percent) + QLatin1Char('%');
}

QString EngineEventRouter::connectingTitle(const QString& url)
{
    return QLatin1Char('[') + StringTable::text(StringTable::main, QStringLiteral("connectingToHost")) +
           QStringLiteral("] ") + url;
}

QString EngineEventRouter::metadataTitle(const std::optional<AudioEngineMeta>& meta, const QString& url)
{
    // Blanks are as good as nothing: a station that sends "StreamTitle=' ';"
    // is shown by its name.
    const auto given = [](const std::optional<QString>& text) {
        return text && !text->trimmed().isEmpty() ? *text : QString();
    };
    const QString title = meta ? given(meta->title) : QString();
    const QString station = meta ? given(meta->radioName) : QString();
    if (!title.isEmpty() && !station.isEmpty())
        return title + QStringLiteral(" (") + station + QLatin1Char(')');
    if (!title.isEmpty())
        return title;
    if (!station.isEmpty())
        return station;
    return url;
}

void EngineEventRouter::playModeChanged()
{
    // Shuffle or repeat switched: another entry may follow the playing one.
    parts_.coreApi.followingMayHaveChanged();
    if (parts_.storePlayMode)
        parts_.storePlayMode();
    if (skinPlugin())
        skinPlugin()->updateAll();
    parts_.nowPlaying.update();
}

void EngineEventRouter::updateNowPlayingInfo()
{
    onMain([this] {
        parts_.nowPlaying.update();
        showWhatPlays();
    });
}

void EngineEventRouter::scheduleQueueChange()
{
    const qint64 sinceLast = lastQueueChange_.isValid() ? lastQueueChange_.elapsed() : queueChangeIntervalMs;
    const int wait = static_cast<int>(std::max<qint64>(0, queueChangeIntervalMs - sinceLast));
    QTimer::singleShot(wait, this, [this] { deliverQueueChange(); });
}

void EngineEventRouter::deliverQueueChange()
{
    lastQueueChange_.start();
    // Cleared before the reads: a change told while they run is delivered
    // in the next frame.
    queueChangePending_ = false;
    if (skinPlugin())
        skinPlugin()->updateTitle();
    queueChanged();
}

void EngineEventRouter::queueChanged()
{
    if (parts_.queueEdited)
        parts_.queueEdited();
    // What follows the playing entry may be another entry now.
    parts_.coreApi.followingMayHaveChanged();
    const PlaylistSummary summary = parts_.playlist.summary();
    Shown now;
    now.count = summary.count;
    now.active = summary.activeIndex;
    if (const std::optional<PlaylistItem>& item = summary.activeItem) {
        now.title = item->title;
        now.artist = item->artist;
        now.album = item->album;
        now.trackNumber = item->trackNumber;
        now.duration = item->duration;
    }
    if (now == shown_)
        return;
    shown_ = now;
    parts_.nowPlaying.update();
    showWhatPlays();
}

} // namespace kavio
