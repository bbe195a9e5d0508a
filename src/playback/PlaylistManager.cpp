// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistManager.h"

#include "foundation/UrlUtil.h"
#include "foundation/TextCollator.h"
#include "playback/HtmlPlaylist.h"
#include "playback/PlaylistFillRun.h"
#include "playback/PlaylistFormats.h"
#include "playback/PlaylistSortKeys.h"
#include "playback/SecureRandom.h"

#include <QFileInfo>

#include <algorithm>
#include <thread>

namespace kavio {

namespace {

// An add of at most this many audio files counts as a short edit.
constexpr qsizetype quickFillPaths = 256;
// Tag results are applied a slice at a time, so the windows' reads wait
// for the lock no longer than one slice takes.
constexpr size_t tagSlice = 1024;
// Tag results one block of the queue applies; more go in the next block, so
// a read that waits for the queue (a window's, the desktop controls') waits
// for a few milliseconds of them, never for all that landed meanwhile.
constexpr size_t tagBlock = 4 * tagSlice;
// Tag requests handed to the reader at a time: enough to keep every reading
// thread busy between two top-ups, few enough that their paths cost little.
constexpr int tagWindow = 16384;

} // namespace

PlaylistManager::PlaylistManager()
    : tagReader_([this, alive = alive_](std::vector<PlaylistTagReader::Result> results) {
        if (alive->load())
            landTagResults(std::move(results));
    })
{
}

const std::vector<std::shared_ptr<const PlaylistFormat>>& PlaylistManager::playlistFormats() const
{
    return PlaylistFormats::all();
}

PlaylistManager::~PlaylistManager()
{
    alive_->store(false);
    dropFills();
    tagReader_.cancel();
    queue_.syncBarrier([] {});
    tagReader_.waitUntilDone();
}

void PlaylistManager::cancelFills() { ++fillListingGeneration_; }

void PlaylistManager::dropFills() { ++fillGeneration_; }

std::shared_lock<std::shared_mutex> PlaylistManager::lockForWindows() const
{
    ++windowReadersWaiting_;
    std::shared_lock lock(itemsLock_);
    --windowReadersWaiting_;
    return lock;
}

void PlaylistManager::letWindowsRead() const
{
    // A fill takes the lock again right after each slice; a window's read
    // waiting for it goes first.
    for (int spins = 0; windowReadersWaiting_.load() > 0 && spins < 10000; ++spins)
        std::this_thread::yield();
}

void PlaylistManager::setPlaylistChangedCallback(ChangedCallback callback)
{
    queue_.syncBarrier([&] { playlistChangedCallback_ = std::move(callback); });
}

void PlaylistManager::setActiveItemChangedCallback(ActiveItemChangedCallback callback)
{
    queue_.syncBarrier([&] { activeItemChangedCallback_ = std::move(callback); });
}

void PlaylistManager::setPhysicallyRemovedItemCallback(PhysicallyRemovedCallback callback)
{
    queue_.syncBarrier([&] { fileDeletion_.setService(std::move(callback)); });
}

void PlaylistManager::setHtmlExportFailedCallback(ChangedCallback callback)
{
    // Read on the main thread only, like it is set.
    export_.setHtmlExportFailedCallback(std::move(callback));
}

void PlaylistManager::setShuffle(bool shuffle)
{
    if (shuffle_.exchange(shuffle) != shuffle && playModeChanged_)
        playModeChanged_();
}

void PlaylistManager::setRepeating(bool repeating)
{
    if (repeating_.exchange(repeating) != repeating && playModeChanged_)
        playModeChanged_();
}

void PlaylistManager::setFillSliceCallback(std::function<void(size_t)> callback)
{
    // Set before a fill starts; the fill's thread reads it.
    fillSliceCallback_ = std::move(callback);
}

void PlaylistManager::setSupportedExtensions(const QStringList& extensions)
{
    queue_.syncBarrier([&] { maker_.setSupportedExtensions(extensions); });
}

void PlaylistManager::tell() const
{
    if (playlistChangedCallback_)
        playlistChangedCallback_();
}

void PlaylistManager::edit(std::function<void()> block)
{
    tally_.queued(false, false);
    queue_.asyncBarrier([this, alive = alive_, block = std::move(block)] {
        if (alive->load()) {
            std::unique_lock lock(itemsLock_);
            block();
        }
        tally_.done(false, false);
    });
}

void PlaylistManager::appendRestoredItems(std::vector<PlaylistItem> items)
{
    queue_.syncBarrier([&] {
        std::unique_lock lock(itemsLock_);
        entries_.insert(entries_.size(), std::move(items));
        tell();
    });
}

PlaylistSummary PlaylistManager::summary() const
{
    // During a large fill the windows see its progress; otherwise a read
    // waits only while an edit is queued (short ones: a caller sees its own
    // writes), and never for the tag results that arrive meanwhile.
    if (!tally_.fillsOrNothing())
        return queue_.sync([this] { return entries_.summary(); });
    const auto lock = lockForWindows();
    return entries_.summary();
}

std::optional<PlaylistItem> PlaylistManager::currentItem(int index) const
{
    if (!tally_.fillsOrNothing())
        return item(index);
    const auto lock = lockForWindows();
    return entries_.contains(index) ? std::optional(entries_.item(static_cast<size_t>(index))) : std::nullopt;
}

// ---- reads

std::unique_lock<std::shared_mutex> PlaylistManager::lockForWrite() const
{
    ++windowReadersWaiting_;
    std::unique_lock lock(itemsLock_);
    --windowReadersWaiting_;
    return lock;
}

// The whole list's size and length are the summary's: during a large fill
// they answer at once from the entries put in so far. The reads of entries
// below answer at once while no edit or only large fills are queued, from the
// entries put in so far (the tag results still landing are no caller's
// writes: a read never waits for the blocks that apply them); with any other
// edit queued they wait, so a caller sees its own writes.

int PlaylistManager::count() const { return summary().count; }

std::optional<int64_t> PlaylistManager::totalDuration() const { return summary().totalDuration; }

std::optional<std::vector<int>> PlaylistManager::selectedIndexes() const
{
    const auto read = [this]() -> std::optional<std::vector<int>> {
        std::vector<int> indexes = entries_.selectedIndexes();
        if (indexes.empty())
            return std::nullopt;
        return indexes;
    };
    if (tally_.noShortEdits()) {
        const auto lock = lockForWindows();
        if (entries_.selectedCount() == 0)
            return std::nullopt;
        return read();
    }
    return queue_.sync(read);
}

std::optional<int> PlaylistManager::activeIndex() const
{
    if (tally_.onlyFills()) {
        const auto lock = lockForWindows();
        return entries_.cachedActive();
    }
    if (tally_.noShortEdits()) {
        const auto lock = lockForWindows();
        return entries_.firstActive();
    }
    return queue_.sync([this] { return entries_.firstActive(); });
}

std::optional<PlaylistItem> PlaylistManager::item(int index) const
{
    const auto read = [this, index]() -> std::optional<PlaylistItem> {
        if (!entries_.contains(index))
            return std::nullopt;
        return entries_.item(static_cast<size_t>(index));
    };
    if (tally_.noShortEdits()) {
        const auto lock = lockForWindows();
        return read();
    }
    return queue_.sync(read);
}

// ---- active entry and the shuffled order

void PlaylistManager::setActiveIndex(std::optional<int> index)
{
    // An entry already in is made active at once, ahead of appending fills:
    // they move no entry. Anything else waits its turn.
    if (index && tally_.onlyAppends()) {
        const auto lock = lockForWrite();
        if (tally_.onlyAppends() && entries_.contains(*index)) {
            writeActiveIndex(index);
            return;
        }
    }
    edit([this, index] { writeActiveIndex(index); });
}

void PlaylistManager::writeActiveIndex(std::optional<int> value)
{
    if (value && !entries_.empty()) {
        const int target = entries_.contains(*value) ? *value : 0;
        if (entries_.clearActive())
            tell();
        entries_.setActive(static_cast<size_t>(target));
        tell();
        shuffled_.prepare(entries_.size(), entries_.firstActive());
    }
    if (activeItemChangedCallback_)
        activeItemChangedCallback_(value);
}

std::optional<int> PlaylistManager::orderedStep(bool forward, std::optional<int> active, int count) const
{
    if (forward && active && *active < count - 1)
        return *active + 1;
    if (!forward && active && *active > 0)
        return *active - 1;
    if (repeating_)
        return forward ? 0 : count - 1;
    return std::nullopt;
}

bool PlaylistManager::step(bool forward)
{
    if (tally_.onlyAppends()) {
        // During a fill the step is taken at once on the entries in so far.
        const auto lock = lockForWrite();
        if (tally_.onlyAppends()) {
            const auto target = shuffle_
                                    ? shuffled_.step(forward, repeating_)
                                    : orderedStep(forward, entries_.cachedActive(), static_cast<int>(entries_.size()));
            if (target)
                writeActiveIndex(target);
            return target.has_value();
        }
    }
    if (shuffle_) {
        const auto target = queue_.syncBarrier([this, forward] { return shuffled_.step(forward, repeating_); });
        if (!target)
            return false;
        setActiveIndex(target);
        return true;
    }
    // The step waits for the edits queued before it (an insert moves the
    // entries it counts from).
    const auto [active, n] = queue_.sync(
        [this] { return std::pair(entries_.firstActive(), static_cast<int>(entries_.size())); });
    const auto target = orderedStep(forward, active, n);
    if (!target)
        return false;
    setActiveIndex(target);
    return true;
}

bool PlaylistManager::next() { return step(true); }

std::optional<int> PlaylistManager::ahead(int steps, std::optional<int> active) const
{
    if (shuffle_)
        return shuffled_.ahead(steps, repeating_);
    const int count = static_cast<int>(entries_.size());
    for (int i = 0; i < steps && active; ++i)
        active = orderedStep(true, active, count);
    return active;
}

std::optional<int> PlaylistManager::following(int steps) const
{
    if (tally_.onlyAppends()) {
        const auto lock = lockForWindows();
        if (tally_.onlyAppends())
            return ahead(steps, entries_.cachedActive());
    }
    return queue_.sync([this, steps] { return ahead(steps, entries_.firstActive()); });
}

bool PlaylistManager::previous() { return step(false); }

void PlaylistManager::updateItem(int index, std::optional<QString> title, std::optional<int64_t> duration)
{
    edit([this, index, title = std::move(title), duration] {
        if (!entries_.contains(index))
            return;
        // The entry shows the title as it is until its tags are read.
        entries_.modify(static_cast<size_t>(index), [&](PlaylistItem& item) {
            item.title = title;
            item.duration = duration;
            item.artist.reset();
            item.album.reset();
            item.trackNumber.reset();
            item.tags = PlaylistItem::Tags::pending;
        });
        tell();
    });
}

// ---- filling

void PlaylistManager::add(const QStringList& paths) { fill(paths, std::nullopt); }

void PlaylistManager::addSaved(const QString& path) { fill({path}, std::nullopt, false); }

void PlaylistManager::insert(const QStringList& paths, int index) { fill(paths, index); }

void PlaylistManager::fill(const QStringList& paths, std::optional<int> index, bool cuttable)
{
    PlaylistFillRun::Request request{paths, index, cuttable, fillGeneration_.load(), fillListingGeneration_.load()};
    // A few audio files go in at once; folders, playlists and long lists
    // may take a while, and the windows' reads don't wait for them.
    request.large = paths.size() > quickFillPaths;
    for (qsizetype i = 0; !request.large && i < paths.size(); ++i)
        request.large = !maker_.isSupported(pathExtension(paths[i]).toLower());
    request.appending = request.large && !index;
    if (request.large && index && *index >= 0 && tally_.none()) {
        // With no edit queued the count is the one the fill will meet: an
        // insert at the end (a playlist dropped below the last row) appends.
        const auto lock = lockForWindows();
        request.appending = static_cast<size_t>(*index) >= entries_.size();
    }
    tally_.queued(request.large, request.appending);
    queue_.asyncBarrier(
        [this, alive = alive_, request = std::move(request)] { PlaylistFillRun(*this, alive, request).run(); });
}

// ---- tags

void PlaylistManager::withTagReadingSuspended(const std::function<void()>& change)
{
    tagReader_.cancel();
    change();
    readMissingTags();
}

void PlaylistManager::startTagReads(std::vector<PlaylistTagReader::Request> requests)
{
    if (requests.empty())
        return;
    // Started from the main loop, once per edit or slice: an edit's own
    // changes are told before any title read for it arrives.
    const int n = static_cast<int>(requests.size());
    tagReadsPosted_ += n;
    DispatchQueue::main().async([this, alive = alive_, n, requests = std::move(requests)]() mutable {
        // A queue that went meanwhile is not touched at all.
        if (!alive->load())
            return;
        tagReader_.read(std::move(requests));
        tagReadsPosted_ -= n;
    });
}

void PlaylistManager::topUpTagReads(bool direct)
{
    const int out = tagReadsPosted_.load() + tagReader_.pending();
    if (out >= tagWindow / 2 || backlog_.size() == 0)
        return;
    std::vector<PlaylistTagReader::Request> requests = backlog_.take(entries_, static_cast<size_t>(tagWindow - out));
    if (direct)
        tagReader_.read(std::move(requests));
    else
        startTagReads(std::move(requests));
}

void PlaylistManager::readMissingTags()
{
    backlog_.reset(entries_.size());
    topUpTagReads();
}

void PlaylistManager::readTags(const std::optional<std::vector<int>>& indexes)
{
    edit([this, indexes] {
        if (!indexes) {
            readMissingTags();
            return;
        }
        std::vector<PlaylistTagReader::Request> requests;
        for (int index : *indexes) {
            if (entries_.contains(index))
                requests.push_back({index, entries_.path(static_cast<size_t>(index)), true});
        }
        startTagReads(std::move(requests));
    });
}

void PlaylistManager::landTagResults(std::vector<PlaylistTagReader::Result> results)
{
    // The reading thread only leaves its results and goes on reading: a
    // fill holding the queue never holds up the reads, and a block of the
    // queue never waits for a pool thread. One block at a time applies
    // whatever has landed by then.
    if (landing_.land(std::move(results)))
        queueTagApply();
}

void PlaylistManager::queueTagApply()
{
    queue_.asyncBarrier([this, alive = alive_] {
        if (alive->load() && applyLandedTagResults(tagBlock))
            queueTagApply();
    });
}

bool PlaylistManager::applyLandedTagResults(size_t max)
{
    bool more = false;
    const std::vector<PlaylistTagReader::Result> results = landing_.take(max, more);
    for (size_t from = 0; from < results.size(); from += tagSlice) {
        letWindowsRead();
        std::unique_lock lock(itemsLock_);
        const size_t end = std::min(results.size(), from + tagSlice);
        bool changed = false;
        for (size_t i = from; i < end; ++i)
            changed = PlaylistTagLanding::apply(entries_, results[i]) || changed;
        // No longer pending by the time the change is told.
        landing_.applied(end - from);
        if (changed)
            tell();
    }
    if (backlog_.size() > 0) {
        // The next requests go straight to the reader: these entries were
        // told long ago. Edits of entries outside the queue take the lock
        // whole, so a shared one keeps them out.
        std::shared_lock lock(itemsLock_);
        topUpTagReads(true);
    }
    return more;
}

// ---- edits

void PlaylistManager::swapItems(int a, int b)
{
    edit([this, a, b] {
        withTagReadingSuspended([&] {
            if (a != b && entries_.contains(a) && entries_.contains(b))
                entries_.swap(static_cast<size_t>(a), static_cast<size_t>(b));
            tell();
        });
    });
}

void PlaylistManager::setSelected(bool selected, int index)
{
    const auto write = [this, selected, index] {
        if (!entries_.contains(index))
            return;
        entries_.setSelected(static_cast<size_t>(index), selected);
        tell();
    };
    // A click on an entry already in is taken at once, ahead of appending
    // fills (they move no entry), so the reads after it don't wait for them.
    if (tally_.onlyAppends()) {
        const auto lock = lockForWrite();
        if (tally_.onlyAppends() && entries_.contains(index)) {
            write();
            return;
        }
    }
    edit(write);
}

void PlaylistManager::removeIf(const std::function<bool(const PlaylistItem&)>& predicate)
{
    edit([this, predicate] {
        withTagReadingSuspended([&] {
            entries_.removeIf(predicate);
            tell();
        });
    });
}

void PlaylistManager::removeSelected()
{
    removeIf([](const PlaylistItem& i) { return i.selected; });
}

void PlaylistManager::cropSelected()
{
    removeIf([](const PlaylistItem& i) { return !i.selected; });
}

void PlaylistManager::removeMissingFiles()
{
    removeIf([](const PlaylistItem& i) { return !isRemoteURL(i.path) && !QFileInfo::exists(i.path); });
}

void PlaylistManager::randomize()
{
    edit([this] {
        withTagReadingSuspended([&] {
            std::vector<size_t> order(entries_.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            SecureRandom().shuffle(order);
            entries_.reorder(order);
            tell();
        });
    });
}

void PlaylistManager::reverseList()
{
    edit([this] {
        withTagReadingSuspended([&] {
            entries_.reverse();
            tell();
        });
    });
}

void PlaylistManager::selectAll()
{
    edit([this] {
        for (size_t i = 0; i < entries_.size(); ++i) {
            entries_.setSelected(i, true);
            tell();
        }
    });
}

void PlaylistManager::deselectAll()
{
    edit([this] {
        for (int i : entries_.selectedIndexes()) {
            entries_.setSelected(static_cast<size_t>(i), false);
            tell();
        }
    });
}

void PlaylistManager::invertSelection()
{
    edit([this] {
        for (size_t i = 0; i < entries_.size(); ++i) {
            entries_.setSelected(i, !entries_.isSelected(i));
            tell();
        }
    });
}

void PlaylistManager::clear()
{
    edit([this] {
        withTagReadingSuspended([&] {
            entries_.clear();
            tell();
            shuffled_.reset();
        });
    });
}

void PlaylistManager::rebuildSelectedTitles()
{
    edit([this] {
        withTagReadingSuspended([&] {
            for (int i : entries_.selectedIndexes()) {
                entries_.modify(static_cast<size_t>(i), [](PlaylistItem& item) {
                    item.title.reset();
                    item.artist.reset();
                    item.album.reset();
                    item.trackNumber.reset();
                    item.tags = PlaylistItem::Tags::pending;
                });
                tell();
                entries_.modify(static_cast<size_t>(i), [](PlaylistItem& item) { item.duration.reset(); });
                tell();
            }
        });
    });
}

void PlaylistManager::physicallyRemoveSelected()
{
    edit([this] {
        const std::map<int, QString> selected = entries_.selectedPaths();
        if (selected.empty())
            return;
        withTagReadingSuspended([&] {
            // The file services ask the user first, so this runs on the main thread.
            DispatchQueue::main().async([this, alive = alive_, selected] {
                if (!alive->load())
                    return;
                const std::set<QString> gone = fileDeletion_.deleteFiles(selected);
                queue_.syncBarrier([&] {
                    std::unique_lock lock(itemsLock_);
                    entries_.removePaths(gone);
                });
                tell();
            });
        });
    });
}

void PlaylistManager::sort(SortKey key)
{
    edit([this, key] {
        withTagReadingSuspended([&] {
            if (!collator_)
                collator_ = PlaylistSortKeys::collator();
            std::vector<QByteArray> keys;
            keys.reserve(entries_.size());
            entries_.forEach(0, entries_.size(), [&](size_t, const PlaylistItem& item) {
                keys.push_back(PlaylistSortKeys::of(key, item, *collator_));
            });
            entries_.reorder(PlaylistSortKeys::ascending(keys));
            tell();
        });
    });
}

// ---- saving

void PlaylistManager::savePlaylist(const QString& destination, bool absolutePaths, SavedCallback done)
{
    edit([this, destination, absolutePaths, done = std::move(done)] {
        QString error;
        bool saved = false;
        entries_.withList([&](const std::vector<PlaylistItem>& items) {
            saved = export_.save(items, destination, absolutePaths, &error);
        });
        if (done)
            done(saved, error);
    });
}

void PlaylistManager::generateHtmlPlaylist()
{
    generateHtmlPlaylist(HtmlPlaylist::outputPath(), HtmlPlaylist::openInBrowser);
}

void PlaylistManager::generateHtmlPlaylist(const QString& path, std::function<void(const QString&)> open)
{
    // Like the windows' reads: the entries in so far while a fill runs,
    // else every edit queued before.
    export_.generateHtml(
        path, std::move(open),
        [this] {
            if (tally_.fillsOrNothing()) {
                const auto lock = lockForWindows();
                return entries_.copy();
            }
            return queue_.sync([this] { return entries_.copy(); });
        },
        alive_);
}

} // namespace kavio
