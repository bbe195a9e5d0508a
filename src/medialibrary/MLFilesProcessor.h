// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLTrackItem.h"
#include "tags/TagLibItem.h"

#include <QList>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kavio {

// Reads the tags of many audio files at once, eight at a time, and turns
// each into an MLTrackItem. A file the tag bridge can't read is no error: it
// becomes a record with only its path and media type (duration 0, no tags).
// Nothing is logged.
//
// The reads run on the processor's own eight threads, made by its first
// call, at the process's own priority whichever thread calls: an import is work the user started
// and waits for, so it doesn't yield to every background task. Calls at
// the same time share the eight threads fairly: their reads start in turn,
// one of each call after the other, so two imports progress side by side.
// When not one thread can be started (logged), a call reads nothing.
class MLFilesProcessor {
public:
    // Reads one file's tags; the tag bridge's full read unless a test gives
    // its own. Called on the importer's worker threads, several at once.
    using Reader = std::function<TagLibItem(const QString& path)>;

    static constexpr int maxConcurrentReads = 8;

    explicit MLFilesProcessor(Reader reader = {});
    ~MLFilesProcessor();
    MLFilesProcessor(const MLFilesProcessor&) = delete;
    MLFilesProcessor& operator=(const MLFilesProcessor&) = delete;

    // New tracks (track id 0, media type = the file name's extension in
    // capitals, empty when it has none) for file URLs. Blocks the calling
    // thread (any thread, a pool thread too) until every read of the call
    // has ended; the list is in the order in which the reads finished.
    std::vector<MLTrackItem> processUrls(const QList<QUrl>& urls);

    // New tracks for file paths, handed over in batches on the calling
    // thread while the other reads go on (an import stores each batch as it
    // comes): a batch holds what was read while the handler ran, at least
    // fewestInBatch records (or `batchSize` when smaller; the last batch may
    // hold fewer) and at most `batchSize`. Returns once every read has ended
    // and the last batch was handed over.
    static constexpr std::size_t fewestInBatch = 512;
    using BatchHandler = std::function<void(std::vector<MLTrackItem> batch)>;
    void processPaths(const QStringList& paths, std::size_t batchSize, const BatchHandler& onBatch);

    // Records read again from their `filePath`, keeping each `trackId` and
    // `mediaType`. Blocks like processUrls.
    std::vector<MLTrackItem> processItems(const std::vector<MLTrackItem>& items);

    // Cancels the calls running now, from any thread: reads not yet started
    // are skipped, running ones finish, and each call returns what was read.
    // Calls made afterwards are not affected.
    void cancel();

    // The calls running now that still have reads to start (any thread).
    std::size_t callsWithReadsToStart() const;

    // The record of a tag read.
    static MLTrackItem makeTrackItem(const TagLibItem& tags, const QString& mediaType, std::int64_t trackId);
    // The same, added and updated at `now`.
    static MLTrackItem makeTrackItem(const TagLibItem& tags, const QString& mediaType, std::int64_t trackId,
                                     const QDateTime& now);

    // The extension of a path's file name in capitals ("" when it has none).
    static QString mediaTypeOfPath(const QString& path);

private:
    struct Job {
        QString path;
        QString mediaType;
        std::int64_t trackId = 0;
        bool mediaTypeFromPath = false; // the media type is the path's extension
    };
    static std::vector<Job> jobsOf(const QList<QUrl>& urls);
    void process(std::vector<Job> jobs, std::size_t batchSize, const BatchHandler& onBatch);

    struct Call;
    struct Shared;
    bool startWorkers();

    std::shared_ptr<Shared> shared_;
    std::mutex workersMutex_;
    std::vector<std::thread> workers_; // none until the first call
};

} // namespace kavio
