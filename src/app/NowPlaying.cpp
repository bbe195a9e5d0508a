// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NowPlaying.h"

#include "hostapi/CoreApiService.h"
#include "foundation/DirectoryWalk.h"
#include "platform/DispatchQueue.h"
#include "platform/MprisService.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"
#include "playback/Playlist.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <cmath>
#include <limits>

namespace kavio {

namespace {
// Translates between the player, which counts in seconds and percent, and the desktop's media
// controls, which take microseconds and a volume fraction. Outward, update() builds metadata and
// capabilities from one playlist summary plus the host's state, and playbackStateChanged() adds
// the status. Inward, installCommands() registers callbacks that act on the host, with seekBy(),
// jumpTo() and openFromOutside() doing the longer ones. The callbacks hold a bare `this`, so the
// destructor takes them back from the service. Folder walks are the one part that leaves the main
// thread.
constexpr double microsecondsPerSecond = 1'000'000.0;

// Held at the ends of 64 bits rather than wrapped round: an absurd length
// from a damaged file or sheet never reaches the media controls negative.
int64_t toMicroseconds(double seconds)
{
    const double microseconds = seconds * microsecondsPerSecond;
    // A double holds 2^63 exactly but not the largest int64_t, so the upper test has to be >=:
    // 2^63 itself no longer fits.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(microseconds))
        return 0;
    if (microseconds >= limit)
        return std::numeric_limits<int64_t>::max();
    if (microseconds <= -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::llround(microseconds));
}

// Tests before multiplying, as signed overflow is undefined: 9,223,372,036,854 seconds still fit,
// one more gives the maximum.
int64_t toMicroseconds(int64_t seconds)
{
    constexpr int64_t perSecond = 1'000'000;
    if (seconds > std::numeric_limits<int64_t>::max() / perSecond)
        return std::numeric_limits<int64_t>::max();
    if (seconds < std::numeric_limits<int64_t>::min() / perSecond)
        return std::numeric_limits<int64_t>::min();
    return seconds * perSecond;
}

const Logger& log()
{
    static const Logger logger{"NowPlaying"};
    return logger;
}

bool isWebUrl(const QString& path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Blank text counts as missing; other text is returned as it came, with its outer spaces.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}
} // namespace

QStringList NowPlaying::playableFilesIn(const QString& folder, const QStringList& extensions)
{
    QSet<QString> wanted;
    for (const QString& extension : extensions)
        wanted.insert(extension.toLower());
    const std::filesystem::path root = DirectoryWalk::toPath(folder);
    // Depth is measured in path components relative to the root: with /m as root, /m/a/b.mp3 has 4
    // against 2, so its depth is 2.
    const auto rootDepth = std::distance(root.begin(), root.end());
    QStringList files;
    int entries = 0;
    DirectoryWalk::walk(root, false, [&](const DirectoryWalk::Entry& e) {
        // Folders and files of other kinds count towards maxFolderEntries too. Once either bound
        // is reached, later calls also return false, so the list can't grow further.
        if (++entries > maxFolderEntries || files.size() >= maxFolderFiles)
            return false;
        if (e.type != DirectoryWalk::Type::File)
            return true;
        // A file that is too deep is skipped without ending the walk, since shallower ones may
        // still follow.
        if (std::distance(e.path.begin(), e.path.end()) - rootDepth > maxFolderDepth)
            return true;
        const QString path = DirectoryWalk::toQString(e.path);
        if (wanted.contains(QFileInfo(path).suffix().toLower()))
            files << path;
        return true;
    });
    return files;
}

NowPlaying::NowPlaying(CoreApiService& coreApi, Playlist& playlist, MprisService& mpris, Handlers handlers)
    : NowPlaying(coreApi, playlist, mpris, std::move(handlers), nullptr)
{
}

// artwork_ refers either to the caller's object, which must then outlive this one, or to
// ownArtwork_ when the pointer is null.
NowPlaying::NowPlaying(CoreApiService& coreApi, Playlist& playlist, MprisService& mpris, Handlers handlers,
                       MprisArtwork* artwork)
    : coreApi_(coreApi)
    , playlist_(playlist)
    , mpris_(mpris)
    , handlers_(std::move(handlers))
    , artwork_(artwork ? *artwork : ownArtwork_)
{
    // The position is read from the host when the service asks for it, so it needn't be pushed as
    // playback advances. Without a position the answer is 0.
    mpris_.setPositionReader([this] {
        const std::optional<double> position = coreApi_.position();
        return position ? toMicroseconds(*position) : int64_t{0};
    });
    installCommands();
    update();
    playbackStateChanged();
}

// The service outlives this object and would otherwise keep callbacks with a dangling `this`.
// Clearing *alive_ does the same job for a folder walk whose result is still on its way.
NowPlaying::~NowPlaying()
{
    *alive_ = false;
    mpris_.setCommands({});
    mpris_.setPositionReader({});
}

MprisPlaybackStatus NowPlaying::statusOf(const State& state)
{
    switch (state.kind) {
    case State::Kind::playing:
    case State::Kind::stalled:
        return MprisPlaybackStatus::Playing;
    case State::Kind::paused:
        return MprisPlaybackStatus::Paused;
    case State::Kind::stopped:
        break;
    }
    return MprisPlaybackStatus::Stopped;
}

// True for a stalled stream as well, so a Pause command works while it buffers and a Play command
// leaves it alone.
bool NowPlaying::isPlaying() const { return statusOf(coreApi_.playbackState()) == MprisPlaybackStatus::Playing; }

// The track goes out before the status, so a new status isn't announced alongside the previous
// track.
void NowPlaying::playbackStateChanged()
{
    update();
    mpris_.setPlaybackStatus(statusOf(coreApi_.playbackState()));
}

void NowPlaying::update()
{
    // One read that never waits for the queue's edits: a fill of any size
    // keeps the desktop's controls answering.
    const PlaylistSummary summary = playlist_.summary();
    const int count = summary.count;
    const std::optional<int> active = summary.activeIndex;
    const std::optional<PlaylistItem>& item = summary.activeItem;

    MprisMetadata metadata;
    // An activeItem must come with an activeIndex, because *active is read below without a further
    // check.
    if (item) {
        // A new id whenever another entry (or another file at the same
        // place) becomes the track, so clients never mix two tracks up.
        if (!shownIndex_ || *shownIndex_ != *active || shownPath_ != item->path) {
            shownIndex_ = active;
            shownPath_ = item->path;
            // The number only rises, so going from entry A to B and back to A gives three ids. A
            // new title for the same entry keeps its id, while a changed index gives a new one
            // even for the same file.
            trackId_ = QStringLiteral("/org/kavio/Kavio/track/%1").arg(++trackNumber_);
        }
        metadata.trackId = trackId_;
        const bool stream = isWebUrl(item->path);
        metadata.url = stream ? QUrl(item->path) : QUrl::fromLocalFile(item->path);
        // The entry's fields: a file's tags (or what its playlist file gave
        // until they are read), a CUE track's performer and title, a
        // stream's live title.
        metadata.title = nonEmpty(item->title);
        // Dots inside the name stay: "a.b.mp3" shows as "a.b". A stream without a title is left
        // without one.
        if (!metadata.title && !stream)
            metadata.title = QFileInfo(item->path).completeBaseName();
        if (const std::optional<QString> artist = nonEmpty(item->artist))
            metadata.artists = QStringList{*artist};
        metadata.album = nonEmpty(item->album);
        metadata.trackNumber = item->trackNumber;
        // The host's own length wins over the one stored in the queue; zero or negative lengths
        // are passed over, leaving the field unset if neither is usable.
        if (const std::optional<double> length = coreApi_.duration(); length && *length > 0)
            metadata.lengthMicroseconds = toMicroseconds(*length);
        else if (item->duration && *item->duration > 0)
            metadata.lengthMicroseconds = toMicroseconds(*item->duration);
        // show() gives no URL for a null image or a failed write, and it removes the old file in
        // those cases, so the previous track's cover doesn't linger.
        if (const std::optional<QImage> art = handlers_.artwork ? handlers_.artwork() : coreApi_.albumArt())
            metadata.artUrl = artwork_.show(*art);
        else
            artwork_.clear();
    } else {
        // Forgetting the entry makes the next one get a fresh id, even if it is the same file at
        // the same index.
        shownIndex_.reset();
        shownPath_.clear();
        trackId_.clear();
        artwork_.clear();
    }
    mpris_.setMetadata(metadata);

    MprisCapabilities can;
    can.canPlay = count > 0;
    can.canPause = count > 0;
    const bool wraps = playlist_.repeating() || playlist_.shuffle();
    // With 3 entries, the last one active and neither repeat nor shuffle on, Next is off and
    // Previous on. Without an active entry Next is offered but Previous needs wrapping.
    can.canGoNext = count > 0 && (wraps || !active || *active < count - 1);
    can.canGoPrevious = count > 0 && (wraps || (active && *active > 0));
    can.canSeek = item && coreApi_.isSeekable();
    mpris_.setCapabilities(can);
    mpris_.setShuffle(playlist_.shuffle());
    mpris_.setRepeat(playlist_.repeating());
    mpris_.setVolume(coreApi_.volume() / 100.0);
}

void NowPlaying::volumeChanged() { mpris_.setVolume(coreApi_.volume() / 100.0); }

void NowPlaying::installCommands()
{
    MprisCommands c;
    c.play = [this] {
        if (!isPlaying())
            coreApi_.play();
    };
    // pause() toggles; a Pause that resumed would restart sound when, say,
    // headphones are unplugged.
    c.pause = [this] {
        if (isPlaying())
            coreApi_.pause();
    };
    // pause() resumes a paused player, so a stopped one is the only case that needs play().
    c.playPause = [this] {
        if (coreApi_.playbackState().kind == State::Kind::stopped)
            coreApi_.play();
        else
            coreApi_.pause();
    };
    c.stop = [this] { coreApi_.stop(); };
    c.next = [this] { coreApi_.next(); };
    c.previous = [this] { coreApi_.previous(); };
    c.seek = [this](int64_t offset) { seekBy(offset); };
    c.setPosition = [this](int64_t position) { jumpTo(position); };
    c.openUri = [this](const QUrl& uri) { openFromOutside(uri); };
    // The full update is needed because shuffle and repeat also decide whether Next and Previous
    // are offered at the ends of the queue.
    c.setShuffle = [this](bool on) {
        playlist_.setShuffle(on);
        update();
    };
    c.setRepeat = [this](bool on) {
        playlist_.setRepeating(on);
        update();
    };
    c.setVolume = [this](double volume) {
        // Values above 1.0 are held at 100 percent.
        coreApi_.setVolume(static_cast<int>(std::lround(std::min(volume, 1.0) * 100.0)));
        // Reads the volume back, so the controls show what the host took: 0.504 is rounded to 50
        // and, if accepted, reported as 0.5.
        mpris_.setVolume(coreApi_.volume() / 100.0);
    };
    c.raise = [this] {
        if (handlers_.raise)
            handlers_.raise();
    };
    c.quit = [this] {
        if (handlers_.quit)
            handlers_.quit();
    };
    mpris_.setCommands(std::move(c));
}

void NowPlaying::openFromOutside(const QUrl& uri)
{
    // This holds a bare `this`. The copy that travels through the worker may be called only on the
    // main queue, after the alive check.
    const auto open = [this](const QStringList& paths) {
        if (handlers_.open)
            handlers_.open(paths);
        else
            coreApi_.playFiles(paths);
    };
    // Web addresses and single files are handed on at once; a web address stays percent-encoded.
    if (!uri.isLocalFile() || !QFileInfo(uri.toLocalFile()).isDir()) {
        open({uri.isLocalFile() ? uri.toLocalFile() : uri.toString(QUrl::FullyEncoded)});
        return;
    }
    // A folder named from outside may be the whole file system: it is
    // walked off the main thread, within bounds, and only what it holds
    // to play comes back.
    const QString folder = uri.toLocalFile();
    // Read here, before leaving this thread, so the worker handles copies and doesn't touch the
    // host.
    const QStringList extensions = coreApi_.supportedExtensions() + coreApi_.playlistFormatExtensions();
    DispatchQueue::utility().async([alive = alive_, folder, extensions, open] {
        const QStringList files = playableFilesIn(folder, extensions);
        DispatchQueue::main().async([alive, folder, files, open] {
            // The destructor runs on this same thread, so the object can't go between this check
            // and open(). The flag itself is shared, so it can be read after the object is gone.
            if (!*alive)
                return;
            if (files.isEmpty()) {
                log().info("Nothing to play in %@", {folder});
                return;
            }
            open(files);
        });
    });
}

void NowPlaying::seekBy(int64_t offsetMicroseconds)
{
    const std::optional<double> position = coreApi_.position();
    if (!position || !coreApi_.isSeekable())
        return;
    // At 170 s of a 180 s track, an offset of 20,000,000 gives 190 s and steps to the next entry;
    // an offset of -200,000,000 is held at 0.
    double target = *position + static_cast<double>(offsetMicroseconds) / microsecondsPerSecond;
    if (target < 0)
        target = 0;
    // Landing exactly on the end still seeks. With no known length the target goes to the host as
    // it is.
    if (const std::optional<double> length = coreApi_.duration(); length && target > *length) {
        coreApi_.next();
        return;
    }
    coreApi_.setPosition(target);
    // Reports the position after clamping, not the one the offset asked for.
    mpris_.notifySeeked(toMicroseconds(target));
}

void NowPlaying::jumpTo(int64_t positionMicroseconds)
{
    if (!coreApi_.position() || !coreApi_.isSeekable())
        return;
    // Past the end is ignored, also when the shown track had no length yet.
    const double target = static_cast<double>(positionMicroseconds) / microsecondsPerSecond;
    // Unlike seekBy(), a target past the end doesn't step to the next entry.
    if (const std::optional<double> length = coreApi_.duration(); length && target > *length)
        return;
    coreApi_.setPosition(target);
    mpris_.notifySeeked(positionMicroseconds);
}

} // namespace kavio
