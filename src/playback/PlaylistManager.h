#pragma once

#include "platform/DispatchQueue.h"
#include "platform/OperationQueue.h"
#include "platform/log/Logger.h"
#include "playback/Playlist.h"
#include "playback/PlaylistFormatSaveable.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace kavio {

// The play queue. Every read and write of the entries, the shuffled order
// and its cursor goes through the concurrent queue "PlaylistQueue": reads
// are synchronous blocks, edits asynchronous barrier blocks run in call
// order. Tags are read on a background operation queue and written back
// only to an entry that still has the path the read started for.
//
// Callbacks run inside the block that made the change, on one of the
// queue's threads (the main thread for the last step of
// physicallyRemoveSelected()); they must not wait on the queue.
// Create and destroy on the main thread; the destructor lets queued work
// finish and drops tag reads not yet started.
class PlaylistManager : public Playlist {
public:
    using ChangedCallback = std::function<void()>;
    using ActiveItemChangedCallback = std::function<void(std::optional<int>)>;
    // Index -> path of the files to delete; answers the indexes whose files are gone.
    using PhysicallyRemovedCallback = std::function<std::vector<int>(const std::map<int, QString>&)>;

    PlaylistManager();
    ~PlaylistManager() override;
    PlaylistManager(const PlaylistManager&) = delete;
    PlaylistManager& operator=(const PlaylistManager&) = delete;

    // Installed once by the owner, before the list is first filled.
    void setPlaylistChangedCallback(ChangedCallback callback);
    void setActiveItemChangedCallback(ActiveItemChangedCallback callback);
    void setPhysicallyRemovedItemCallback(PhysicallyRemovedCallback callback);
    // Tells the user that the HTML export couldn't be written (an alert of
    // the host's); called on the main thread after the failure is logged.
    void setHtmlExportFailedCallback(ChangedCallback callback);
    // The audio file extensions accepted when filling (compared lowercase).
    void setSupportedExtensions(const QStringList& extensions);

    // The queue guarding the entries: owners that need several reads at once
    // take their own synchronous block on it and call items() inside.
    DispatchQueue& queue() { return queue_; }
    // The entries; only inside a block on queue().
    const std::vector<PlaylistItem>& items() const { return items_; }

    // Appends entries as they are (the old autosaved queue restored at
    // launch) and tells the change; no shuffled order, no tag reading.
    void appendRestoredItems(std::vector<PlaylistItem> items);

    // Replaces title and duration of one entry (async); an index outside the
    // list drops the update.
    void updateItem(int index, std::optional<QString> title, std::optional<int64_t> duration);

    // Writes the whole list in the writable format (M3U, PLS) that the
    // destination's extension names (async; runs after every edit queued
    // before it). Another extension logs "Can't save playlist: %@" and
    // writes nothing.
    void savePlaylist(const QString& destination, bool absolutePaths);

    // Playlist
    int count() const override;
    std::optional<int64_t> totalDuration() const override;
    std::optional<std::vector<int>> selectedIndexes() const override;
    bool shuffle() const override { return shuffle_; }
    void setShuffle(bool shuffle) override { shuffle_ = shuffle; }
    bool repeating() const override { return repeating_; }
    void setRepeating(bool repeating) override { repeating_ = repeating; }
    std::optional<int> activeIndex() const override;
    void setActiveIndex(std::optional<int> index) override;
    const std::vector<std::shared_ptr<const PlaylistFormat>>& playlistFormats() const override { return formats_; }
    bool next() override;
    bool previous() override;
    void readTags(const std::optional<std::vector<int>>& indexes = std::nullopt) override;
    std::optional<PlaylistItem> item(int index) const override;
    void add(const QStringList& paths) override;
    void insert(const QStringList& paths, int index) override;
    void swapItems(int a, int b) override;
    void setSelected(bool selected, int index) override;
    void removeSelected() override;
    void cropSelected() override;
    void randomize() override;
    void reverseList() override;
    void selectAll() override;
    void deselectAll() override;
    void invertSelection() override;
    void clear() override;
    void rebuildSelectedTitles() override;
    void removeMissingFiles() override;
    void physicallyRemoveSelected() override;
    void sortByTitle() override;
    void sortByFilename() override;
    void sortByPathAndFilename() override;
    void generateHtmlPlaylist() override;

    // The entries that `paths` stand for (files, folders, playlists, stream
    // addresses). Runs on the calling thread; used inside the queue's blocks.
    std::vector<PlaylistItem> makeItems(const QStringList& paths) const;

private:
    void tell() const;
    // Runs an edit with pending tag reads cancelled, then has the entries
    // still without a title read again.
    void withTagReadingSuspended(const std::function<void()>& edit);
    void prepareShuffledOrder();
    void resetShuffledOrder();
    void writeActiveIndex(std::optional<int> index);
    void applyTagResult(int index, const QString& path, QString title, std::optional<int64_t> duration);
    void sortBy(const std::function<QString(const PlaylistItem&)>& key);
    void removeIf(const std::function<bool(const PlaylistItem&)>& predicate);
    // Queues an edit that does nothing once the queue is being destroyed.
    void edit(std::function<void()> block);
    // The supported audio files below a folder; false when it can't be listed.
    bool collectFolder(const QString& folder, std::vector<PlaylistItem>& out) const;

    std::atomic<bool> shuffle_{false};
    std::atomic<bool> repeating_{false};
    ChangedCallback playlistChangedCallback_;
    ActiveItemChangedCallback activeItemChangedCallback_;
    PhysicallyRemovedCallback physicallyRemovedItemCallback_;
    std::vector<std::shared_ptr<const PlaylistFormat>> formats_;
    Logger logger_{"PlaylistManager"};
    ChangedCallback htmlExportFailed_;
    QSet<QString> supportedExtensions_;

    // Guarded by queue_.
    std::vector<int> randomItemsIndexes_;
    int randomItemIndex_ = -1;
    std::vector<PlaylistItem> items_;

    // Cleared first thing in the destructor; blocks that run on the main
    // thread or on the operation queue check it before touching the object.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

    // Destroyed in reverse order: the dispatch queue first (it waits for its
    // blocks, which may still use the operation queue), then the operations.
    OperationQueue operationQueue_{QStringLiteral("PlaylistTags")};
    mutable DispatchQueue queue_{QStringLiteral("PlaylistQueue"), DispatchQueue::Kind::Concurrent};
};

} // namespace kavio
