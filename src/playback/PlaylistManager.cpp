// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistManager.h"

#include "platform/QtLogText.h"

#include "foundation/DirectoryWalk.h"
#include "foundation/UrlUtil.h"
#include "playback/HtmlPlaylist.h"
#include "playback/PlaylistFormats.h"
#include "tags/TagLibWrapper.h"

#include <QFile>
#include <QFileInfo>

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace kavio {

namespace {

// Unbiased draws from the operating system's secure random generator.
class SecureRandom {
public:
    // A uniform value in 0 to n - 1 (n >= 1).
    uint64_t below(uint64_t n)
    {
        // Reject the top partial range so every value is equally likely.
        const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        for (;;) {
            const uint64_t r = nextWord();
            if (r < limit)
                return r % n;
        }
    }

    template <typename T>
    void shuffle(std::vector<T>& v)
    {
        const size_t count = v.size();
        for (size_t j = 0; count >= 2 && j <= count - 2; ++j) {
            const size_t r = static_cast<size_t>(below(count - j));
            std::swap(v[j], v[j + r]);
        }
    }

private:
    uint64_t nextWord()
    {
        if (next_ == filled_) {
            size_t got = 0;
            auto* bytes = reinterpret_cast<char*>(buffer_);
            while (got < sizeof buffer_) {
                const ssize_t n = ::getrandom(bytes + got, sizeof buffer_ - got, 0);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    throw std::runtime_error("getrandom failed");
                }
                got += static_cast<size_t>(n);
            }
            next_ = 0;
            filled_ = std::size(buffer_);
        }
        return buffer_[next_++];
    }

    uint64_t buffer_[64] = {};
    size_t next_ = 0;
    size_t filled_ = 0;
};

QString lastPathComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    const QStringView trimmed = QStringView(path).first(end);
    if (trimmed == u"/")
        return QStringLiteral("/");
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return trimmed.sliced(slash + 1).toString();
}

// Entries a fill puts in per step: small enough that the windows' reads
// never wait long for the lock, large enough that a million entries take
// few steps.
constexpr size_t fillSlice = 8192;
// The first slice is smaller, so the tag reads start early; each next one
// doubles up to fillSlice.
constexpr size_t firstFillSlice = 512;
// Entries found are handed to a fill in parts of at least this many.
constexpr size_t makePartSize = 256;
// An add of at most this many audio files counts as a short edit.
constexpr qsizetype quickFillPaths = 256;

int64_t clamped(__int128 value)
{
    if (value > INT64_MAX)
        return INT64_MAX;
    if (value < INT64_MIN)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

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
    queue_.syncBarrier([&] { physicallyRemovedItemCallback_ = std::move(callback); });
}

void PlaylistManager::setHtmlExportFailedCallback(ChangedCallback callback)
{
    // Read on the main thread only, like it is set.
    htmlExportFailed_ = std::move(callback);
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

void PlaylistManager::setSupportedExtensions(const QStringList& extensions)
{
    queue_.syncBarrier([&] { supportedExtensions_ = QSet<QString>(extensions.begin(), extensions.end()); });
}

void PlaylistManager::tell() const
{
    if (playlistChangedCallback_)
        playlistChangedCallback_();
}

void PlaylistManager::edit(std::function<void()> block)
{
    ++editsQueued_;
    queue_.asyncBarrier([this, alive = alive_, block = std::move(block)] {
        if (alive->load()) {
            std::unique_lock lock(itemsLock_);
            block();
        }
        --editsQueued_;
    });
}

bool PlaylistManager::windowsReadAtOnce() const
{
    // During a large fill the windows see its progress; otherwise a read
    // waits only when an edit is still queued, so a caller sees its own
    // writes, and never for the tag results that arrive meanwhile.
    return fillsQueued_.load() > 0 || editsQueued_.load() == 0;
}

void PlaylistManager::appendRestoredItems(std::vector<PlaylistItem> items)
{
    queue_.syncBarrier([&] {
        std::unique_lock lock(itemsLock_);
        items_.insert(items_.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        recount();
        tell();
    });
}

void PlaylistManager::account(const PlaylistItem& item, int sign)
{
    if (!item.title)
        untitledCount_ += sign;
    if (item.duration)
        durationSum_ += sign * static_cast<__int128>(*item.duration);
    if (item.selected) {
        selectedCount_ += sign;
        if (item.duration)
            selectedDurationSum_ += sign * static_cast<__int128>(*item.duration);
    }
}

void PlaylistManager::recount()
{
    activeCache_.reset();
    selectedCount_ = 0;
    untitledCount_ = 0;
    durationSum_ = 0;
    selectedDurationSum_ = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        account(items_[i], 1);
        if (!activeCache_ && items_[i].active)
            activeCache_ = static_cast<int>(i);
    }
}

PlaylistSummary PlaylistManager::summary() const
{
    // Without a fill queued, the queue's edits are short: the read waits for
    // them, so a caller sees its own writes.
    if (!windowsReadAtOnce())
        return queue_.sync([this] { return summaryOfItems(); });
    const auto lock = lockForWindows();
    return summaryOfItems();
}

PlaylistSummary PlaylistManager::summaryOfItems() const
{
    PlaylistSummary s;
    s.count = static_cast<int>(items_.size());
    if (activeCache_ && static_cast<size_t>(*activeCache_) < items_.size()) {
        s.activeIndex = activeCache_;
        s.activeItem = items_[static_cast<size_t>(*activeCache_)];
    }
    s.selectedCount = selectedCount_;
    s.untitledCount = untitledCount_;
    if (selectedCount_ > 0)
        s.selectedDuration = clamped(selectedDurationSum_);
    if (!items_.empty())
        s.totalDuration = clamped(durationSum_);
    return s;
}

std::optional<PlaylistItem> PlaylistManager::currentItem(int index) const
{
    if (!windowsReadAtOnce())
        return item(index);
    const auto lock = lockForWindows();
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
        return std::nullopt;
    return items_[static_cast<size_t>(index)];
}

// ---- reads

bool PlaylistManager::onlyAppendsQueued() const
{
    const int appends = appendFillsQueued_.load();
    return appends > 0 && editsQueued_.load() == appends;
}

bool PlaylistManager::onlyFillsQueued() const
{
    const int fills = fillsQueued_.load();
    return fills > 0 && editsQueued_.load() == fills;
}

std::unique_lock<std::shared_mutex> PlaylistManager::lockForWrite() const
{
    ++windowReadersWaiting_;
    std::unique_lock lock(itemsLock_);
    --windowReadersWaiting_;
    return lock;
}

// The whole list's size and length are the summary's: during a large fill
// they answer at once from the entries put in so far. The reads of entries
// below answer at once while only large fills are queued, from the entries
// put in so far; with any other edit queued they wait, so a caller sees its
// own writes.

int PlaylistManager::count() const { return summary().count; }

std::optional<int64_t> PlaylistManager::totalDuration() const { return summary().totalDuration; }

std::optional<std::vector<int>> PlaylistManager::selectedIndexes() const
{
    const auto read = [this]() -> std::optional<std::vector<int>> {
        std::vector<int> indexes;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].selected)
                indexes.push_back(static_cast<int>(i));
        }
        if (indexes.empty())
            return std::nullopt;
        return indexes;
    };
    if (onlyFillsQueued()) {
        const auto lock = lockForWindows();
        if (selectedCount_ == 0)
            return std::nullopt;
        return read();
    }
    return queue_.sync(read);
}

std::optional<int> PlaylistManager::activeIndex() const
{
    if (onlyFillsQueued()) {
        const auto lock = lockForWindows();
        if (activeCache_ && static_cast<size_t>(*activeCache_) < items_.size())
            return activeCache_;
        return std::nullopt;
    }
    return queue_.sync([this]() -> std::optional<int> {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].active)
                return static_cast<int>(i);
        }
        return std::nullopt;
    });
}

std::optional<PlaylistItem> PlaylistManager::item(int index) const
{
    if (onlyFillsQueued()) {
        const auto lock = lockForWindows();
        if (index < 0 || static_cast<size_t>(index) >= items_.size())
            return std::nullopt;
        return items_[static_cast<size_t>(index)];
    }
    return queue_.sync([this, index]() -> std::optional<PlaylistItem> {
        if (index < 0 || static_cast<size_t>(index) >= items_.size())
            return std::nullopt;
        return items_[static_cast<size_t>(index)];
    });
}

// ---- active entry and the shuffled order

void PlaylistManager::setActiveIndex(std::optional<int> index)
{
    // An entry already in is made active at once, ahead of appending fills:
    // they move no entry. Anything else waits its turn.
    if (index && onlyAppendsQueued()) {
        const auto lock = lockForWrite();
        if (onlyAppendsQueued() && *index >= 0 && static_cast<size_t>(*index) < items_.size()) {
            writeActiveIndex(index);
            return;
        }
    }
    edit([this, index] { writeActiveIndex(index); });
}

void PlaylistManager::writeActiveIndex(std::optional<int> value)
{
    if (value && !items_.empty()) {
        const int count = static_cast<int>(items_.size());
        const int target = (*value >= 0 && *value < count) ? *value : 0;
        // The cached index names the flagged entry; a scan finds it otherwise.
        auto flagged = items_.end();
        if (activeCache_ && static_cast<size_t>(*activeCache_) < items_.size() &&
            items_[static_cast<size_t>(*activeCache_)].active)
            flagged = items_.begin() + *activeCache_;
        else
            flagged = std::find_if(items_.begin(), items_.end(), [](const auto& i) { return i.active; });
        if (flagged != items_.end()) {
            flagged->active = false;
            tell();
        }
        items_[static_cast<size_t>(target)].active = true;
        activeCache_ = target;
        tell();
        prepareShuffledOrder();
    }
    if (activeItemChangedCallback_)
        activeItemChangedCallback_(value);
}

void PlaylistManager::prepareShuffledOrder()
{
    if (!randomItemsIndexes_.empty())
        return;
    const auto active = std::find_if(items_.begin(), items_.end(), [](const auto& i) { return i.active; });
    if (active == items_.end())
        return;
    randomItemsIndexes_ = shuffledOrder(items_.size(), static_cast<int>(active - items_.begin()));
    randomItemIndex_ = 0;
}

std::vector<int> PlaylistManager::shuffledOrder(size_t count, int first)
{
    std::vector<int> order(count);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    SecureRandom().shuffle(order);
    std::iter_swap(order.begin(), std::find(order.begin(), order.end(), first));
    return order;
}

void PlaylistManager::resetShuffledOrder()
{
    randomItemIndex_ = -1;
    randomItemsIndexes_.clear();
}

std::optional<int> PlaylistManager::shuffledStep(bool forward)
{
    if (randomItemIndex_ == -1)
        return std::nullopt;
    const int last = static_cast<int>(randomItemsIndexes_.size()) - 1;
    if (forward ? randomItemIndex_ < last : randomItemIndex_ > 0) {
        randomItemIndex_ += forward ? 1 : -1;
        return randomItemsIndexes_[static_cast<size_t>(randomItemIndex_)];
    }
    if (!repeating_)
        return std::nullopt;
    randomItemIndex_ = forward ? 0 : last;
    return randomItemsIndexes_[static_cast<size_t>(randomItemIndex_)];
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
    if (onlyAppendsQueued()) {
        // During a fill the step is taken at once on the entries in so far.
        const auto lock = lockForWrite();
        if (onlyAppendsQueued()) {
            std::optional<int> active;
            if (activeCache_ && static_cast<size_t>(*activeCache_) < items_.size())
                active = activeCache_;
            const auto target = shuffle_ ? shuffledStep(forward)
                                         : orderedStep(forward, active, static_cast<int>(items_.size()));
            if (target)
                writeActiveIndex(target);
            return target.has_value();
        }
    }
    if (shuffle_) {
        const auto target = queue_.syncBarrier([this, forward] { return shuffledStep(forward); });
        if (!target)
            return false;
        setActiveIndex(target);
        return true;
    }
    // The step waits for the edits queued before it (an insert moves the
    // entries it counts from).
    const auto [active, n] = queue_.sync([this] {
        const auto flagged = std::find_if(items_.begin(), items_.end(), [](const auto& i) { return i.active; });
        const std::optional<int> index = flagged == items_.end()
                                             ? std::nullopt
                                             : std::optional<int>(static_cast<int>(flagged - items_.begin()));
        return std::pair(index, static_cast<int>(items_.size()));
    });
    const auto target = orderedStep(forward, active, n);
    if (!target)
        return false;
    setActiveIndex(target);
    return true;
}

bool PlaylistManager::next() { return step(true); }

bool PlaylistManager::previous() { return step(false); }

void PlaylistManager::updateItem(int index, std::optional<QString> title, std::optional<int64_t> duration)
{
    edit([this, index, title = std::move(title), duration] {
        if (index < 0 || static_cast<size_t>(index) >= items_.size())
            return;
        PlaylistItem& item = items_[static_cast<size_t>(index)];
        account(item, -1);
        item.title = title;
        item.duration = duration;
        account(item, 1);
        tell();
    });
}

QString PlaylistManager::displayTitle(const std::optional<QString>& artist, const std::optional<QString>& title,
                                      const QString& path)
{
    if (!artist && !title)
        return QFileInfo(lastPathComponent(path)).completeBaseName();
    return artist.value_or(QString()) + QStringLiteral(" - ") + title.value_or(QString());
}

void PlaylistManager::landTagResults(std::vector<PlaylistTagReader::Result> results)
{
    // The reading thread only leaves its results and goes on reading: a
    // fill holding the queue never holds up the reads, and a block of the
    // queue never waits for a pool thread. One block at a time applies
    // whatever has landed by then.
    bool queueApply = false;
    {
        std::lock_guard lock(landedMutex_);
        landedCount_ += static_cast<int>(results.size());
        if (landed_.empty())
            landed_ = std::move(results);
        else
            landed_.insert(landed_.end(), std::make_move_iterator(results.begin()),
                           std::make_move_iterator(results.end()));
        queueApply = !applyQueued_;
        applyQueued_ = true;
    }
    if (!queueApply)
        return;
    queue_.asyncBarrier([this, alive = alive_] {
        if (alive->load())
            applyLandedTagResults();
    });
}

void PlaylistManager::applyLandedTagResults()
{
    std::vector<PlaylistTagReader::Result> batch;
    {
        std::lock_guard lock(landedMutex_);
        batch.swap(landed_);
        applyQueued_ = false;
    }
    applyTagResults(batch);
}

void PlaylistManager::applyTagResults(std::vector<PlaylistTagReader::Result>& results)
{
    // Applied a slice at a time, so the windows' reads wait for the lock no
    // longer than for a batch of the old size.
    constexpr size_t slice = 1024;
    for (size_t from = 0; from < results.size(); from += slice) {
        letWindowsRead();
        std::unique_lock lock(itemsLock_);
        const size_t end = std::min(results.size(), from + slice);
        bool changed = false;
        for (size_t i = from; i < end; ++i)
            changed = applyTagResult(results[i]) || changed;
        // No longer pending by the time the change is told.
        landedCount_ -= static_cast<int>(end - from);
        if (changed)
            tell();
    }
}

bool PlaylistManager::applyTagResult(PlaylistTagReader::Result& result)
{
    // A late result must not land on an entry that an edit has put there
    // since the read started.
    if (result.index < 0 || static_cast<size_t>(result.index) >= items_.size())
        return false;
    PlaylistItem& item = items_[static_cast<size_t>(result.index)];
    if (item.path != result.path)
        return false;
    // A title written since the read was asked for (a stream's, the user's)
    // stays, unless the read was asked for whatever the entry held.
    if (!result.replace && item.title && !item.beginOffset)
        return false;
    account(item, -1);
    if (item.beginOffset) {
        // A sheet's track: its own title stays, and a track that runs to the
        // end of its file gets the rest of the file's length.
        if (!item.title)
            item.title = displayTitle(result.artist, result.title, item.path);
        if (!item.duration && result.length)
            item.duration = std::max<int64_t>(0, *result.length - *item.beginOffset);
    } else {
        item.title = displayTitle(result.artist, result.title, item.path);
        item.duration = result.length;
    }
    account(item, 1);
    return true;
}

// ---- filling

bool PlaylistManager::collectFolder(const QString& folder, std::vector<PlaylistItem>& out,
                                    const std::function<bool()>& cancelled, const std::function<bool()>& handOver) const
{
    namespace fs = std::filesystem;
    const QStringList formatExtensions = PlaylistFormats::extensions();
    const QSet<QString> playlistExtensions(formatExtensions.begin(), formatExtensions.end());

    // Depth-first, each folder's entries in UTF-8 byte order, hidden entries
    // skipped; symbolic links are never entered.
    bool stopped = false;
    const bool listed = DirectoryWalk::walk(
        DirectoryWalk::toPath(folder), false, [&](const DirectoryWalk::Entry& entry) {
            if (cancelled && cancelled())
                return false;
            if (entry.type == DirectoryWalk::Type::Folder || entry.type == DirectoryWalk::Type::Other)
                return true;
            if (entry.type == DirectoryWalk::Type::Symlink) {
                // A link is kept only when it leads to a regular file.
                std::error_code ec;
                const fs::file_status target = fs::status(entry.path, ec);
                if (ec) {
                    logger_.error("Error process path: %@ : %@",
                                  {DirectoryWalk::toQString(entry.path), QString::fromStdString(ec.message())});
                    return true;
                }
                if (!fs::is_regular_file(target))
                    return true;
            }
            const QString path = DirectoryWalk::toQString(entry.path);
            const QString ext = pathExtension(path).toLower();
            if (supportedExtensions_.contains(ext) && !playlistExtensions.contains(ext)) {
                out.emplace_back(path);
                if (handOver && out.size() >= makePartSize && !handOver()) {
                    stopped = true;
                    return false;
                }
            }
            return true;
        });
    return listed && !stopped;
}

std::vector<PlaylistItem> PlaylistManager::makeItems(const QStringList& paths) const { return makeItems(paths, {}); }

std::vector<PlaylistItem> PlaylistManager::makeItems(const QStringList& paths,
                                                     const std::function<bool()>& cancelled) const
{
    std::vector<PlaylistItem> all;
    makeItems(paths, cancelled,
              {[&](size_t expected) { all.reserve(all.size() + expected); },
               [&](std::vector<PlaylistItem>& part) {
                   if (all.capacity() == 0)
                       all = std::move(part);
                   else
                       all.insert(all.end(), std::make_move_iterator(part.begin()),
                                  std::make_move_iterator(part.end()));
                   return true;
               }});
    return all;
}

void PlaylistManager::makeItems(const QStringList& paths, const std::function<bool()>& cancelled,
                                const PlaylistFormat::Parts& parts) const
{
    // A folder that can't be listed drops the whole call: what comes before
    // the last folder is held until that folder is open.
    std::vector<char> isFolder(static_cast<size_t>(paths.size()), 0);
    qsizetype lastFolder = -1;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!isRemoteURL(paths[i]) && QFileInfo(paths[i]).isDir()) {
            isFolder[static_cast<size_t>(i)] = 1;
            lastFolder = i;
        }
    }
    std::vector<PlaylistItem> out;
    bool stopped = false;
    const auto handOver = [&] {
        if (!out.empty() && !stopped)
            stopped = !parts.take(out);
        out.clear();
        return !stopped;
    };
    const auto stop = [&] { return cancelled && cancelled(); };
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const bool free = i >= lastFolder; // no folder to come can drop what is found from here on
        if (isFolder[static_cast<size_t>(i)]) {
            if (stop() || !collectFolder(path, out, cancelled, free ? std::function<bool()>(handOver) : nullptr)) {
                // Cancelled, or the folder can't be listed: nothing handed
                // over yet (what came before was held), so nothing goes in.
                if (!stopped)
                    out.clear();
                return;
            }
            continue;
        }
        const bool remote = isRemoteURL(path);
        const QString component = lastPathComponent(path);
        const QString ext = pathExtension(path).toLower();
        if (supportedExtensions_.contains(ext) && !component.startsWith(u'.')) {
            out.emplace_back(path);
        } else if (const PlaylistFormat* format = PlaylistFormats::forExtension(ext)) {
            if (remote && format->remoteAddress() == PlaylistFormat::RemoteAddress::stream) {
                out.emplace_back(path);
            } else if (stop()) {
                continue;
            } else if (free) {
                // Parsed and put in a part at a time.
                if (!handOver())
                    return;
                format->readInParts(path, {parts.expect, [&](std::vector<PlaylistItem>& part) {
                                               stopped = !parts.take(part);
                                               return !stopped;
                                           }});
                if (stopped)
                    return;
            } else {
                auto items = format->read(path);
                out.insert(out.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            }
        } else if (remote) {
            out.emplace_back(path);
        }
        if (free && out.size() >= makePartSize && !handOver())
            return;
    }
    handOver();
}

void PlaylistManager::add(const QStringList& paths) { fill(paths, std::nullopt); }

void PlaylistManager::addSaved(const QString& path) { fill({path}, std::nullopt, false); }

void PlaylistManager::insert(const QStringList& paths, int index) { fill(paths, index); }

void PlaylistManager::fill(const QStringList& paths, std::optional<int> index, bool cuttable)
{
    const uint64_t generation = fillGeneration_.load();
    const uint64_t listingGeneration = fillListingGeneration_.load();
    // A few audio files go in at once; folders, playlists and long lists
    // may take a while, and the windows' reads don't wait for them.
    bool large = paths.size() > quickFillPaths;
    for (qsizetype i = 0; !large && i < paths.size(); ++i)
        large = !supportedExtensions_.contains(pathExtension(paths[i]).toLower());
    bool appending = large && !index;
    if (large && index && *index >= 0 && editsQueued_.load() == 0) {
        // With no edit queued the count is the one the fill will meet: an
        // insert at the end (a playlist dropped below the last row) appends.
        const auto lock = lockForWindows();
        appending = static_cast<size_t>(*index) >= items_.size();
    }
    if (large)
        ++fillsQueued_;
    if (appending)
        ++appendFillsQueued_;
    ++editsQueued_;
    queue_.asyncBarrier([this, alive = alive_, paths, index, generation, listingGeneration, large, appending,
                         cuttable] {
        struct Done {
            PlaylistManager& queue;
            bool large;
            bool appending;
            ~Done()
            {
                if (large)
                    --queue.fillsQueued_;
                if (appending)
                    --queue.appendFillsQueued_;
                --queue.editsQueued_;
            }
        } done_{*this, large, appending};
        const auto cancelled = [&] { return !alive->load() || fillGeneration_.load() != generation; };
        const auto listingCancelled = [&] {
            return cancelled() || (cuttable && fillListingGeneration_.load() != listingGeneration);
        };
        if (cancelled())
            return;
        const size_t before = items_.size();
        const size_t at = index ? std::min(static_cast<size_t>(std::max(*index, 0)), before) : before;
        // An insert at the end moves no entry: it fills like an append,
        // reading tags as the entries go in.
        const bool atEnd = at == before;
        if (!atEnd) {
            // Entries after the insertion point move: reads under way are
            // asked again once every entry is in.
            tagReader_.cancel();
            if (done_.appending) {
                // Taken for an append when it was queued; the reads of the
                // entries in don't answer at once after all.
                done_.appending = false;
                --appendFillsQueued_;
            }
        }
        struct Appending {
            PlaylistManager& queue;
            bool counted;
            ~Appending()
            {
                if (counted)
                    --queue.appendFillsQueued_;
            }
        } insertAtEnd{*this, atEnd && !appending && large};
        if (insertAtEnd.counted)
            ++appendFillsQueued_;
        // The entries go in a slice at a time as they are found, so the
        // first ones (and their tag reads) don't wait for the end of a
        // long playlist or folder.
        size_t done = 0;
        size_t slice = firstFillSlice;
        std::vector<PlaylistItem> found;
        const auto putIn = [&] {
            if (cancelled())
                return false;
            const size_t n = found.size();
            slice = std::min(fillSlice, slice * 2);
            std::vector<PlaylistTagReader::Request> requests;
            letWindowsRead();
            {
                std::unique_lock lock(itemsLock_);
                const auto position = items_.begin() + static_cast<std::ptrdiff_t>(at + done);
                items_.insert(position, std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
                for (size_t i = at + done; i < at + done + n; ++i) {
                    const PlaylistItem& item = items_[i];
                    account(item, 1);
                    if (atEnd && !isRemoteURL(item.path) && (!item.title || (item.beginOffset && !item.duration)))
                        requests.push_back({static_cast<int>(i), item.path});
                }
                if (activeCache_ && static_cast<size_t>(*activeCache_) >= at + done)
                    *activeCache_ += static_cast<int>(n);
                tell();
            }
            found.clear();
            startTagReads(std::move(requests));
            // The titles read meanwhile go in between slices, not all after the fill.
            applyLandedTagResults();
            done += n;
            return true;
        };
        PlaylistFormat::Parts parts;
        parts.expect = [&](size_t more) {
            // Room for a long playlist's entries is made once, before
            // they go in, not by growing the list under the lock.
            letWindowsRead();
            std::unique_lock lock(itemsLock_);
            items_.reserve(items_.size() + found.size() + more);
        };
        parts.take = [&](std::vector<PlaylistItem>& part) {
            if (found.empty())
                found = std::move(part);
            else
                found.insert(found.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
            if (found.size() >= slice && !putIn())
                return false;
            return !listingCancelled();
        };
        makeItems(paths, listingCancelled, parts);
        if (!found.empty())
            putIn();
        if (done == 0 && !cancelled())
            tell();
        if (cancelled())
            return;
        {
            // The new shuffled order is made outside the lock (a step taken
            // during the fill reads it too, and a large list takes a while
            // to shuffle); a step that moved the active entry meanwhile has
            // it made again inside.
            std::optional<int> active;
            size_t count = 0;
            {
                const auto lock = lockForWindows();
                count = items_.size();
                if (activeCache_ && static_cast<size_t>(*activeCache_) < count &&
                    items_[static_cast<size_t>(*activeCache_)].active)
                    active = activeCache_;
            }
            std::vector<int> order = active ? shuffledOrder(count, *active) : std::vector<int>{};
            letWindowsRead();
            std::unique_lock lock(itemsLock_);
            resetShuffledOrder();
            if (active && items_.size() == count && items_[static_cast<size_t>(*active)].active) {
                randomItemsIndexes_ = std::move(order);
                randomItemIndex_ = 0;
            } else {
                prepareShuffledOrder();
            }
        }
        if (!atEnd)
            readMissingTags();
        if (index && before == 0)
            setActiveIndex(0);
    });
}

// ---- tags

void PlaylistManager::withTagReadingSuspended(const std::function<void()>& change)
{
    tagReader_.cancel();
    change();
    recount();
    readMissingTags();
}

void PlaylistManager::startTagReads(std::vector<PlaylistTagReader::Request> requests)
{
    if (requests.empty())
        return;
    // Started from the main loop, once per edit or slice: an edit's own
    // changes are told before any title read for it arrives.
    DispatchQueue::main().async([this, alive = alive_, requests = std::move(requests)]() mutable {
        if (alive->load())
            tagReader_.read(std::move(requests));
    });
}

void PlaylistManager::readMissingTags()
{
    std::vector<PlaylistTagReader::Request> requests;
    for (size_t i = 0; i < items_.size(); ++i) {
        const PlaylistItem& item = items_[i];
        if (!isRemoteURL(item.path) && (!item.title || (item.beginOffset && !item.duration)))
            requests.push_back({static_cast<int>(i), item.path});
    }
    startTagReads(std::move(requests));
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
            if (index >= 0 && static_cast<size_t>(index) < items_.size())
                requests.push_back({index, items_[static_cast<size_t>(index)].path, true});
        }
        startTagReads(std::move(requests));
    });
}

// ---- edits

void PlaylistManager::swapItems(int a, int b)
{
    edit([this, a, b] {
        withTagReadingSuspended([&] {
            const int n = static_cast<int>(items_.size());
            if (a != b && a >= 0 && b >= 0 && a < n && b < n)
                std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
            tell();
        });
    });
}

void PlaylistManager::setSelected(bool selected, int index)
{
    const auto write = [this, selected, index] {
        if (index < 0 || static_cast<size_t>(index) >= items_.size())
            return;
        PlaylistItem& item = items_[static_cast<size_t>(index)];
        account(item, -1);
        item.selected = selected;
        account(item, 1);
        tell();
    };
    // A click on an entry already in is taken at once, ahead of appending
    // fills (they move no entry), so the reads after it don't wait for them.
    if (onlyAppendsQueued()) {
        const auto lock = lockForWrite();
        if (onlyAppendsQueued() && index >= 0 && static_cast<size_t>(index) < items_.size()) {
            write();
            return;
        }
    }
    edit(write);
}

void PlaylistManager::removeIf(const std::function<bool(const PlaylistItem&)>& predicate)
{
    items_.erase(std::remove_if(items_.begin(), items_.end(), predicate), items_.end());
}

void PlaylistManager::removeSelected()
{
    edit([this] {
        withTagReadingSuspended([&] {
            removeIf([](const PlaylistItem& i) { return i.selected; });
            tell();
        });
    });
}

void PlaylistManager::cropSelected()
{
    edit([this] {
        withTagReadingSuspended([&] {
            removeIf([](const PlaylistItem& i) { return !i.selected; });
            tell();
        });
    });
}

void PlaylistManager::randomize()
{
    edit([this] {
        withTagReadingSuspended([&] {
            std::vector<size_t> order(items_.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            SecureRandom().shuffle(order);
            std::vector<PlaylistItem> shuffled;
            shuffled.reserve(items_.size());
            for (size_t i : order)
                shuffled.push_back(std::move(items_[i]));
            items_ = std::move(shuffled);
            tell();
        });
    });
}

void PlaylistManager::reverseList()
{
    edit([this] {
        withTagReadingSuspended([&] {
            items_ = std::vector<PlaylistItem>(std::make_move_iterator(items_.rbegin()),
                                               std::make_move_iterator(items_.rend()));
            tell();
        });
    });
}

void PlaylistManager::selectAll()
{
    edit([this] {
        for (PlaylistItem& item : items_) {
            item.selected = true;
            tell();
        }
        recount();
    });
}

void PlaylistManager::deselectAll()
{
    edit([this] {
        std::vector<size_t> selected;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].selected)
                selected.push_back(i);
        }
        for (size_t i : selected) {
            items_[i].selected = false;
            tell();
        }
        recount();
    });
}

void PlaylistManager::invertSelection()
{
    edit([this] {
        for (PlaylistItem& item : items_) {
            item.selected = !item.selected;
            tell();
        }
        recount();
    });
}

void PlaylistManager::clear()
{
    edit([this] {
        withTagReadingSuspended([&] {
            items_.clear();
            tell();
            resetShuffledOrder();
        });
    });
}

void PlaylistManager::rebuildSelectedTitles()
{
    edit([this] {
        withTagReadingSuspended([&] {
            for (PlaylistItem& item : items_) {
                if (!item.selected)
                    continue;
                item.title.reset();
                tell();
                item.duration.reset();
                tell();
            }
        });
    });
}

void PlaylistManager::removeMissingFiles()
{
    edit([this] {
        withTagReadingSuspended([&] {
            removeIf([](const PlaylistItem& i) { return !isRemoteURL(i.path) && !QFileInfo::exists(i.path); });
            tell();
        });
    });
}

void PlaylistManager::physicallyRemoveSelected()
{
    edit([this] {
        std::map<int, QString> selected;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].selected)
                selected.emplace(static_cast<int>(i), items_[i].path);
        }
        if (selected.empty())
            return;
        withTagReadingSuspended([&] {
            // The file services ask the user first, so this runs on the main thread.
            DispatchQueue::main().async([this, alive = alive_, selected] {
                if (!alive->load())
                    return;
                const std::vector<int> removed = physicallyRemovedItemCallback_
                                                     ? physicallyRemovedItemCallback_(selected)
                                                     : std::vector<int>{};
                std::set<QString> gone;
                for (int index : removed) {
                    if (const auto it = selected.find(index); it != selected.end())
                        gone.insert(it->second);
                }
                queue_.syncBarrier([&] {
                    std::unique_lock lock(itemsLock_);
                    removeIf([&](const PlaylistItem& i) { return gone.count(i.path) > 0; });
                    recount();
                });
                tell();
            });
        });
    });
}

void PlaylistManager::sortBy(const std::function<QString(const PlaylistItem&)>& key)
{
    edit([this, key] {
        withTagReadingSuspended([&] {
            // Keys compare as Unicode scalar values of their composed forms:
            // no locale, case matters, no numeric order.
            std::vector<std::pair<QList<uint>, size_t>> keyed;
            keyed.reserve(items_.size());
            for (size_t i = 0; i < items_.size(); ++i)
                keyed.emplace_back(key(items_[i]).normalized(QString::NormalizationForm_C).toUcs4(), i);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<PlaylistItem> sorted;
            sorted.reserve(items_.size());
            for (const auto& k : keyed)
                sorted.push_back(std::move(items_[k.second]));
            items_ = std::move(sorted);
            tell();
        });
    });
}

void PlaylistManager::sortByTitle()
{
    sortBy([](const PlaylistItem& i) { return i.title.value_or(QString()); });
}

void PlaylistManager::sortByFilename()
{
    sortBy([](const PlaylistItem& i) { return lastPathComponent(i.path); });
}

void PlaylistManager::sortByPathAndFilename()
{
    sortBy([](const PlaylistItem& i) { return i.path; });
}

// ---- saving

void PlaylistManager::savePlaylist(const QString& destination, bool absolutePaths)
{
    edit([this, destination, absolutePaths] {
        if (const PlaylistFormat* format = PlaylistFormats::saverForExtension(pathExtension(destination))) {
            format->save(items_, destination, absolutePaths);
            return;
        }
        logger_.error("Can't save playlist: %@", {destination});
    });
}

void PlaylistManager::generateHtmlPlaylist()
{
    generateHtmlPlaylist(HtmlPlaylist::outputPath(), HtmlPlaylist::openInBrowser);
}

void PlaylistManager::generateHtmlPlaylist(const QString& path, std::function<void(const QString&)> open)
{
    htmlExports_.async([this, alive = alive_, path, open = std::move(open)] {
        if (!alive->load())
            return;
        // Like the windows' reads: the entries in so far while a fill runs,
        // else every edit queued before.
        std::vector<PlaylistItem> items;
        if (windowsReadAtOnce()) {
            const auto lock = lockForWindows();
            items = items_;
        } else {
            items = queue_.sync([this] { return items_; });
        }
        const bool written = HtmlPlaylist(std::move(items)).writePage(path);
        DispatchQueue::main().async([this, alive, path, open, written] {
            if (!alive->load())
                return;
            if (written) {
                open(path);
                return;
            }
            logger_.error("Unable to write HTML content: %@", {path});
            if (htmlExportFailed_)
                htmlExportFailed_();
        });
    });
}

} // namespace kavio
