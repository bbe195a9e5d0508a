#include "playback/PlaylistManager.h"

#include "platform/QtLogText.h"

#include "foundation/DirectoryWalk.h"
#include "foundation/UrlUtil.h"
#include "playback/HtmlPlaylist.h"
#include "playback/PlaylistCUE.h"
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistPLS.h"
#include "tags/TagLibWrapper.h"

#include <QFile>
#include <QFileInfo>

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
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

} // namespace

PlaylistManager::PlaylistManager()
    : formats_{std::make_shared<PlaylistM3U>(), std::make_shared<PlaylistCUE>(), std::make_shared<PlaylistPLS>()}
{
}

PlaylistManager::~PlaylistManager()
{
    alive_->store(false);
    operationQueue_.cancelAllOperations();
    operationQueue_.waitUntilAllOperationsAreFinished();
    queue_.syncBarrier([] {});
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
    queue_.asyncBarrier([this, alive = alive_, block = std::move(block)] {
        if (alive->load())
            block();
    });
}

void PlaylistManager::appendRestoredItems(std::vector<PlaylistItem> items)
{
    queue_.syncBarrier([&] {
        items_.insert(items_.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        tell();
    });
}

// ---- reads

int PlaylistManager::count() const
{
    return queue_.sync([this] { return static_cast<int>(items_.size()); });
}

std::optional<int64_t> PlaylistManager::totalDuration() const
{
    return queue_.sync([this]() -> std::optional<int64_t> {
        if (items_.empty())
            return std::nullopt;
        int64_t total = 0;
        for (const PlaylistItem& item : items_) {
            // Durations come from outside files: an absurd sum saturates.
            if (item.duration && __builtin_add_overflow(total, *item.duration, &total))
                total = *item.duration > 0 ? INT64_MAX : INT64_MIN;
        }
        return total;
    });
}

std::optional<std::vector<int>> PlaylistManager::selectedIndexes() const
{
    return queue_.sync([this]() -> std::optional<std::vector<int>> {
        std::vector<int> indexes;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].selected)
                indexes.push_back(static_cast<int>(i));
        }
        if (indexes.empty())
            return std::nullopt;
        return indexes;
    });
}

std::optional<int> PlaylistManager::activeIndex() const
{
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
    return queue_.sync([this, index]() -> std::optional<PlaylistItem> {
        if (index < 0 || static_cast<size_t>(index) >= items_.size())
            return std::nullopt;
        return items_[static_cast<size_t>(index)];
    });
}

// ---- active entry and the shuffled order

void PlaylistManager::setActiveIndex(std::optional<int> index)
{
    edit([this, index] { writeActiveIndex(index); });
}

void PlaylistManager::writeActiveIndex(std::optional<int> value)
{
    if (value && !items_.empty()) {
        const int count = static_cast<int>(items_.size());
        const int target = (*value >= 0 && *value < count) ? *value : 0;
        const auto flagged = std::find_if(items_.begin(), items_.end(), [](const auto& i) { return i.active; });
        if (flagged != items_.end()) {
            flagged->active = false;
            tell();
        }
        items_[static_cast<size_t>(target)].active = true;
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
    const int activeIndex = static_cast<int>(active - items_.begin());
    std::vector<int> order(items_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    SecureRandom().shuffle(order);
    std::iter_swap(order.begin(), std::find(order.begin(), order.end(), activeIndex));
    randomItemsIndexes_ = std::move(order);
    randomItemIndex_ = 0;
}

void PlaylistManager::resetShuffledOrder()
{
    randomItemIndex_ = -1;
    randomItemsIndexes_.clear();
}

bool PlaylistManager::next()
{
    if (shuffle_) {
        const auto target = queue_.syncBarrier([this]() -> std::optional<int> {
            if (randomItemIndex_ == -1)
                return std::nullopt;
            if (randomItemIndex_ < static_cast<int>(randomItemsIndexes_.size()) - 1)
                return randomItemsIndexes_[static_cast<size_t>(++randomItemIndex_)];
            if (!repeating_)
                return std::nullopt;
            randomItemIndex_ = 0;
            return randomItemsIndexes_.front();
        });
        if (!target)
            return false;
        setActiveIndex(target);
        return true;
    }
    const auto active = activeIndex();
    const int count = this->count();
    if (active && *active < count - 1) {
        setActiveIndex(*active + 1);
        return true;
    }
    if (repeating_) {
        setActiveIndex(0);
        return true;
    }
    return false;
}

bool PlaylistManager::previous()
{
    if (shuffle_) {
        const auto target = queue_.syncBarrier([this]() -> std::optional<int> {
            if (randomItemIndex_ == -1)
                return std::nullopt;
            if (randomItemIndex_ > 0)
                return randomItemsIndexes_[static_cast<size_t>(--randomItemIndex_)];
            if (!repeating_)
                return std::nullopt;
            randomItemIndex_ = static_cast<int>(randomItemsIndexes_.size()) - 1;
            return randomItemsIndexes_.back();
        });
        if (!target)
            return false;
        setActiveIndex(target);
        return true;
    }
    const auto active = activeIndex();
    if (active && *active > 0) {
        setActiveIndex(*active - 1);
        return true;
    }
    if (repeating_) {
        setActiveIndex(count() - 1);
        return true;
    }
    return false;
}

void PlaylistManager::updateItem(int index, std::optional<QString> title, std::optional<int64_t> duration)
{
    edit([this, index, title = std::move(title), duration] {
        if (index < 0 || static_cast<size_t>(index) >= items_.size())
            return;
        PlaylistItem& item = items_[static_cast<size_t>(index)];
        item.title = title;
        item.duration = duration;
        tell();
    });
}

void PlaylistManager::applyTagResult(int index, const QString& path, QString title, std::optional<int64_t> duration)
{
    // A late result must not land on an entry that an edit has put there
    // since the read started.
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
        return;
    PlaylistItem& item = items_[static_cast<size_t>(index)];
    if (item.path != path)
        return;
    item.title = std::move(title);
    item.duration = duration;
    tell();
}

// ---- filling

bool PlaylistManager::collectFolder(const QString& folder, std::vector<PlaylistItem>& out) const
{
    namespace fs = std::filesystem;
    QSet<QString> playlistExtensions;
    for (const auto& format : formats_)
        for (const QString& ext : format->fileExtensions())
            playlistExtensions.insert(ext);

    // Depth-first, each folder's entries in UTF-8 byte order, hidden entries
    // skipped; symbolic links are never entered.
    return DirectoryWalk::walk(DirectoryWalk::toPath(folder), false, [&](const DirectoryWalk::Entry& entry) {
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
        if (supportedExtensions_.contains(ext) && !playlistExtensions.contains(ext))
            out.emplace_back(path);
        return true;
    });
}

std::vector<PlaylistItem> PlaylistManager::makeItems(const QStringList& paths) const
{
    std::vector<PlaylistItem> out;
    for (const QString& path : paths) {
        const bool remote = isRemoteURL(path);
        if (!remote && QFileInfo(path).isDir()) {
            if (!collectFolder(path, out))
                return {}; // a folder that can't be listed drops the whole call
            continue;
        }
        const QString component = lastPathComponent(path);
        const QString ext = pathExtension(path).toLower();
        if (supportedExtensions_.contains(ext) && !component.startsWith(u'.')) {
            out.emplace_back(path);
            continue;
        }
        const auto format = std::find_if(formats_.begin(), formats_.end(),
                                         [&](const auto& f) { return f->fileExtensions().contains(ext); });
        if (format != formats_.end()) {
            if (remote && dynamic_cast<const PlaylistPLS*>(format->get())) {
                // The engine resolves a stream's PLS playlist itself.
                out.emplace_back(path);
                continue;
            }
            auto items = (*format)->read(path);
            out.insert(out.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            continue;
        }
        if (remote)
            out.emplace_back(path);
    }
    return out;
}

void PlaylistManager::add(const QStringList& paths)
{
    edit([this, paths] {
        auto items = makeItems(paths);
        withTagReadingSuspended([&] {
            items_.insert(items_.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            tell();
            resetShuffledOrder();
            prepareShuffledOrder();
        });
    });
}

void PlaylistManager::insert(const QStringList& paths, int index)
{
    edit([this, paths, index] {
        const size_t before = items_.size();
        auto items = makeItems(paths);
        withTagReadingSuspended([&] {
            const size_t at = std::min(static_cast<size_t>(std::max(index, 0)), before);
            items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(items.begin()),
                          std::make_move_iterator(items.end()));
            tell();
            resetShuffledOrder();
            prepareShuffledOrder();
        });
        if (before == 0)
            setActiveIndex(0);
    });
}

// ---- tags

void PlaylistManager::withTagReadingSuspended(const std::function<void()>& change)
{
    operationQueue_.cancelAllOperations();
    change();
    DispatchQueue::main().async([this, alive = alive_] {
        if (alive->load())
            readTags();
    });
}

void PlaylistManager::readTags(const std::optional<std::vector<int>>& indexes)
{
    std::vector<int> list = indexes ? *indexes : queue_.sync([this] {
        std::vector<int> untitled;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (!items_[i].title && !isRemoteURL(items_[i].path))
                untitled.push_back(static_cast<int>(i));
        }
        return untitled;
    });
    if (list.empty())
        return;
    auto wrapper = std::make_shared<TagLibWrapper>();
    for (int index : list) {
        operationQueue_.addOperation([this, alive = alive_, wrapper, index] {
            if (!alive->load())
                return;
            const auto path = queue_.sync([this, index]() -> std::optional<QString> {
                if (index < 0 || static_cast<size_t>(index) >= items_.size())
                    return std::nullopt;
                return items_[static_cast<size_t>(index)].path;
            });
            if (!path)
                return;
            const TagLibItem tags = wrapper->getShortItemInfo(*path);
            QString title = tags.artist.value_or(QString()) + QStringLiteral(" - ") + tags.title.value_or(QString());
            std::optional<int64_t> duration;
            if (tags.length)
                duration = *tags.length;
            edit([this, index, path = *path, title = std::move(title), duration]() mutable {
                applyTagResult(index, path, std::move(title), duration);
            });
        });
    }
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
    edit([this, selected, index] {
        if (index < 0 || static_cast<size_t>(index) >= items_.size())
            return;
        items_[static_cast<size_t>(index)].selected = selected;
        tell();
    });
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
    });
}

void PlaylistManager::invertSelection()
{
    edit([this] {
        for (PlaylistItem& item : items_) {
            item.selected = !item.selected;
            tell();
        }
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
                const std::vector<int> removed =
                    physicallyRemovedItemCallback_ ? physicallyRemovedItemCallback_(selected) : std::vector<int>{};
                std::set<QString> gone;
                for (int index : removed) {
                    if (const auto it = selected.find(index); it != selected.end())
                        gone.insert(it->second);
                }
                queue_.syncBarrier([&] { removeIf([&](const PlaylistItem& i) { return gone.count(i.path) > 0; }); });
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
        const QString ext = pathExtension(destination).toLower();
        for (const auto& format : formats_) {
            const auto* saveable = dynamic_cast<const PlaylistFormatSaveable*>(format.get());
            if (saveable && saveable->fileExtensions().contains(ext)) {
                saveable->save(items_, destination, absolutePaths);
                return;
            }
        }
        logger_.error("Can't save playlist: %@", {destination});
    });
}

void PlaylistManager::generateHtmlPlaylist()
{
    HtmlPlaylist(queue_.sync([this] { return items_; })).generateHtmlPlaylist([this] {
        logger_.error("Unable to write HTML content: %@", {HtmlPlaylist::outputPath()});
        if (htmlExportFailed_)
            htmlExportFailed_();
    });
}

} // namespace kavio
