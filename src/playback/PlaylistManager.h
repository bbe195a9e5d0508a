// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DispatchQueue.h"
#include "playback/Playlist.h"
#include "playback/PlaylistEditTally.h"
#include "playback/PlaylistEntries.h"
#include "playback/PlaylistExport.h"
#include "playback/PlaylistFileDeletion.h"
#include "playback/PlaylistItemMaker.h"
#include "playback/PlaylistShuffleOrder.h"
#include "playback/PlaylistTagBacklog.h"
#include "playback/PlaylistTagLanding.h"
#include "playback/PlaylistTagReader.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace kavio {

class TextCollator;

// The play queue. Every read and write of the entries, the shuffled order
// and its cursor goes through the concurrent queue "PlaylistQueue": reads
// are synchronous blocks, edits asynchronous barrier blocks run in call
// order. The windows' reads (summary(), currentItem()) don't queue: they
// take the entries' lock, which an edit holds only while it changes them,
// so a fill of any size (whose files and playlists are listed outside the
// lock and whose entries go in a slice at a time) never holds them up.
// Tags are read on a bounded pool (PlaylistTagReader), taken in batches, and
// written back only to an entry that still has the path the read started for;
// the entries still to be asked for wait as ranges (PlaylistTagBacklog), and
// the reader is handed a window of requests at a time, topped up as its
// results land.
//
// This class keeps the order of the work and the locks; the parts it runs
// are their own: the entries and their sums (PlaylistEntries), the shuffled
// order (PlaylistShuffleOrder), what paths stand for (PlaylistItemMaker),
// where tag reads land (PlaylistTagLanding), deleting files
// (PlaylistFileDeletion) and writing the queue out (PlaylistExport).
//
// Callbacks run inside the block that made the change, on one of the
// queue's threads (the main thread for the last step of
// physicallyRemoveSelected(); the caller's thread for a step or a new active
// entry taken during an appending fill); they must not wait on the queue
// nor read it.
// Create and destroy on the main thread; the destructor lets queued work
// finish and drops tag reads not yet started.
class PlaylistManager : public Playlist {
public:
    using ChangedCallback = std::function<void()>;
    using ActiveItemChangedCallback = std::function<void(std::optional<int>)>;
    // Index -> path of the files to delete; answers the indexes whose files are gone.
    using PhysicallyRemovedCallback = PlaylistFileDeletion::Service;

    PlaylistManager();
    ~PlaylistManager() override;
    PlaylistManager(const PlaylistManager&) = delete;
    PlaylistManager& operator=(const PlaylistManager&) = delete;

    // Installed once by the owner, before the list is first filled, and
    // cleared (empty) by it before it goes: they are called on the queue's
    // threads until the queue itself goes.
    void setPlaylistChangedCallback(ChangedCallback callback);
    void setActiveItemChangedCallback(ActiveItemChangedCallback callback);
    void setPhysicallyRemovedItemCallback(PhysicallyRemovedCallback callback);
    // Tells the user that the HTML export couldn't be written (an alert of
    // the host's); called on the main thread after the failure is logged.
    void setHtmlExportFailedCallback(ChangedCallback callback);
    // Tells that shuffle or repeat was switched, on the thread that switched
    // it (the main thread: the menu, the windows, the media controls); set
    // like the last one.
    void setPlayModeChangedCallback(ChangedCallback callback) { playModeChanged_ = std::move(callback); }
    // Called on the fill's thread after each slice of a fill is in and told,
    // with the number of entries the fill has put in so far (a test holds a
    // fill there to see what the windows do meanwhile).
    void setFillSliceCallback(std::function<void(size_t)> callback);
    // The audio file extensions accepted when filling (compared lowercase).
    void setSupportedExtensions(const QStringList& extensions);

    // The queue guarding the entries: owners that need several reads at once
    // take their own synchronous block on it and call snapshot() inside.
    DispatchQueue& queue() { return queue_; }
    // A copy of every entry; only inside a block on queue().
    std::vector<PlaylistItem> snapshot() const { return entries_.copy(); }

    // Appends entries as they are (the old autosaved queue restored at
    // launch) and tells the change; no shuffled order, no tag reading.
    void appendRestoredItems(std::vector<PlaylistItem> items);

    // Replaces title and duration of one entry (async): it shows the title
    // as it is (a stream's live title) and has no artist, album or track
    // number until its tags are read. An index outside the list drops the
    // update.
    void updateItem(int index, std::optional<QString> title, std::optional<int64_t> duration);

    // Cuts the fills (add, insert) queued or running short: folders not
    // listed yet and playlist files not read yet are skipped (a folder
    // being listed gives nothing), the entries already found go in. The
    // quit path calls it before it saves the queue, so a quit never waits
    // for a large folder.
    void cancelFills();
    // Appends the entries of the queue saved by the last run (a playlist
    // file) like add(), except that cancelFills() doesn't cut it: a quit
    // right after the launch saves the restored queue whole, never an empty
    // one over it.
    void addSaved(const QString& path);

    // Tag reads waiting, running or read and not applied yet (for tests and
    // benchmarks).
    int pendingTagReads() const
    {
        return static_cast<int>(backlog_.size()) + tagReadsPosted_.load() + tagReader_.pending() + landing_.pending();
    }
    // Batches of tag results the reader has handed over (for tests).
    uint64_t tagBatchesDelivered() const { return tagReader_.batchesDelivered(); }

    // Writes the whole list in the writable format (M3U, PLS) that the
    // destination's extension names (async; runs after every edit queued
    // before it). Another extension logs "Can't save playlist: %@" and
    // writes nothing. `done`, when given, is told on the queue whether the
    // file was written, and why not.
    using SavedCallback = std::function<void(bool saved, const QString& error)>;
    void savePlaylist(const QString& destination, bool absolutePaths, SavedCallback done = {});

    // The HTML export of the entries in at the call (a running fill's so
    // far): the page is made and written to `path` off the main thread, and
    // `open` is handed it on the main thread (a failure is logged and told
    // like generateHtmlPlaylist()'s). Never waits for a fill.
    void generateHtmlPlaylist(const QString& path, std::function<void(const QString&)> open);

    // Playlist
    int count() const override;
    std::optional<int64_t> totalDuration() const override;
    std::optional<std::vector<int>> selectedIndexes() const override;
    bool shuffle() const override { return shuffle_; }
    void setShuffle(bool shuffle) override;
    bool repeating() const override { return repeating_; }
    void setRepeating(bool repeating) override;
    std::optional<int> activeIndex() const override;
    void setActiveIndex(std::optional<int> index) override;
    // The registry's formats (PlaylistFormats).
    const std::vector<std::shared_ptr<const PlaylistFormat>>& playlistFormats() const override;
    bool next() override;
    bool previous() override;
    std::optional<int> following(int steps) const override;
    void readTags(const std::optional<std::vector<int>>& indexes = std::nullopt) override;
    std::optional<PlaylistItem> item(int index) const override;
    PlaylistSummary summary() const override;
    std::optional<PlaylistItem> currentItem(int index) const override;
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
    void sort(SortKey key) override;
    void generateHtmlPlaylist() override;

    // The entries that `paths` stand for (files, folders, playlists, stream
    // addresses). Runs on the calling thread; used inside the queue's blocks.
    // (PlaylistItemMaker).
    std::vector<PlaylistItem> makeItems(const QStringList& paths) const { return maker_.makeItems(paths); }

private:
    // A fill's steps, run inside its block.
    friend class PlaylistFillRun;

    void tell() const;
    // Runs an edit with pending tag reads cancelled, then has the entries
    // whose tags are still to be read read again.
    void withTagReadingSuspended(const std::function<void()>& edit);
    void writeActiveIndex(std::optional<int> index);
    std::optional<int> orderedStep(bool forward, std::optional<int> active, int count) const;
    // With the lock or on the queue: following()'s answer from `active`.
    std::optional<int> ahead(int steps, std::optional<int> active) const;
    bool step(bool forward);
    // Exclusive use of the entries outside a block (a step, a new active
    // entry during a fill); a fill lets it go first between slices.
    std::unique_lock<std::shared_mutex> lockForWrite() const;
    // Appends (no index) or inserts the entries that paths stand for, a
    // slice at a time (PlaylistFillRun).
    void fill(const QStringList& paths, std::optional<int> index, bool cuttable = true);
    // Has the tags of the entries that need them read
    // (PlaylistTagLanding::needsRead). Inside a block.
    void readMissingTags();
    // Hands the reader requests from the backlog while it has fewer than
    // half a window to read: through the main loop (startTagReads()), or
    // `direct`ly from a reading thread. With the entries' lock held (shared
    // will do).
    void topUpTagReads(bool direct = false);
    void startTagReads(std::vector<PlaylistTagReader::Request> requests);
    // Called on a reading thread: keeps the results for one block to apply.
    void landTagResults(std::vector<PlaylistTagReader::Result> results);
    // Applies up to `max` of the results landed so far; true when more are
    // left and the caller queues their block. Inside a block that excludes
    // the others.
    bool applyLandedTagResults(size_t max = SIZE_MAX);
    // Queues a block that applies the next results landed.
    void queueTagApply();
    // Drops what the fills queued before would still put in (the destructor).
    void dropFills();
    // The windows' reads take the entries' lock through here; a fill lets
    // them go first between its slices.
    std::shared_lock<std::shared_mutex> lockForWindows() const;
    void letWindowsRead() const;
    // Queues an edit that drops the entries `predicate` picks.
    void removeIf(const std::function<bool(const PlaylistItem&)>& predicate);
    // Queues an edit that does nothing once the queue is being destroyed.
    void edit(std::function<void()> block);

    std::atomic<bool> shuffle_{false};
    std::atomic<bool> repeating_{false};
    ChangedCallback playlistChangedCallback_;
    std::function<void(size_t)> fillSliceCallback_;
    ActiveItemChangedCallback activeItemChangedCallback_;
    ChangedCallback playModeChanged_;
    PlaylistFileDeletion fileDeletion_;
    PlaylistItemMaker maker_;

    // Guarded by queue_; changed only with itemsLock_ held too where a step
    // may run outside the queue (during an appending fill).
    PlaylistShuffleOrder shuffled_;
    // Guarded by queue_; blocks that change them also hold itemsLock_, which
    // the windows' reads take shared.
    PlaylistEntries entries_;
    mutable std::shared_mutex itemsLock_;
    // Fills queued before a bump of this stop where they are.
    std::atomic<uint64_t> fillGeneration_{0};
    // Fills queued before a bump of this list no more folders or playlists.
    std::atomic<uint64_t> fillListingGeneration_{0};
    // What is queued. While every edit queued is a fill appending a large
    // list, the entries in so far are the list as every caller left it;
    // while all are large fills, the reads of entries answer from the
    // entries in so far; with no short edit queued, they take the lock at
    // once, never waiting behind the queue's other blocks.
    PlaylistEditTally tally_;
    mutable std::atomic<int> windowReadersWaiting_{0};
    PlaylistTagLanding landing_;
    PlaylistTagBacklog backlog_;
    // Requests on their way to the reader (startTagReads()).
    std::atomic<int> tagReadsPosted_{0};

    // Cleared first thing in the destructor; blocks that run on the main
    // thread or on the operation queue check it before touching the object.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

    // Destroyed in reverse order: the exports first (waiting for one under
    // way), then the dispatch queue (it waits for its blocks, which may
    // still hand reads to the tag reader), then the reader.
    PlaylistTagReader tagReader_;
    // At normal priority: its blocks hold the entries' lock and post to the
    // main loop, and the main thread must never wait for a thread the
    // scheduler runs last. (The tag reads run at utility priority.)
    mutable DispatchQueue queue_{QStringLiteral("PlaylistQueue"), DispatchQueue::Kind::Concurrent,
                                 DispatchQueue::Priority::Normal};
    PlaylistExport export_;
    // The order of the sorts' texts; made by the first sort and used only
    // inside the queue's exclusive blocks.
    std::unique_ptr<TextCollator> collator_;
};

} // namespace kavio
