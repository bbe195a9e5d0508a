#include "medialibrary/MLFilesProcessor.h"

#include "platform/UtilityPool.h"
#include "tags/TagLibWrapper.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>

namespace kavio {

// One call's reads: the next one to start, the records read and not yet
// handed over, and the count of reads not yet ended.
struct MLFilesProcessor::Call {
    std::vector<Job> jobs;
    std::uint64_t generation = 0;
    QDateTime now; // the time of the records: asking the time zone per record costs more than a read
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<MLTrackItem> results;
    std::size_t remaining = 0;
    std::size_t batchSize = 0; // 0: one batch at the end
    std::size_t firstBatch = 0; // the fewest records worth waking the caller for

    // Whether the caller's wait may end (see process); under `mutex`.
    bool readyForCaller() const { return remaining == 0 || (batchSize > 0 && results.size() >= firstBatch); }
};

// What the worker threads share with the processor.
struct MLFilesProcessor::Shared {
    Reader reader;
    std::atomic<std::uint64_t> cancelGeneration{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Call>> calls; // with reads not yet started
    bool stopping = false;

    void work()
    {
        for (;;) {
            std::shared_ptr<Call> call;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !calls.empty(); });
                if (calls.empty())
                    return; // stopping, and every call has been served
                // Calls at the same time take turns: each read goes to the
                // call after the one served last, so a second import runs
                // beside the first instead of waiting for all of its reads.
                call = calls.front();
                calls.pop_front();
                calls.push_back(call);
            }
            const std::size_t index = call->next++;
            if (index >= call->jobs.size()) {
                std::lock_guard lock(mutex);
                if (const auto it = std::find(calls.begin(), calls.end(), call); it != calls.end())
                    calls.erase(it);
                continue;
            }
            // A cancel skips the reads not yet started while each still
            // ends and counts down, so the caller's wait always returns.
            std::optional<MLTrackItem> item;
            const Job& job = call->jobs[index];
            if (cancelGeneration.load() == call->generation && !stopping) {
                TagLibItem tags;
                try {
                    tags = reader(job.path);
                } catch (...) {
                    tags = {}; // read like a file TagLib can't open: the path alone
                }
                if (!tags.path)
                    tags.path = job.path;
                item = makeTrackItem(tags, job.mediaTypeFromPath ? mediaTypeOfPath(job.path) : job.mediaType,
                                     job.trackId, call->now);
            }
            std::lock_guard lock(call->mutex);
            if (item)
                call->results.push_back(std::move(*item));
            --call->remaining;
            // The caller is woken only when its wait may end: waking it for
            // every read cost a switch to it and back per file.
            if (call->readyForCaller())
                call->changed.notify_all();
        }
    }
};

namespace {

std::optional<std::int64_t> int64Of(const std::optional<int>& value)
{
    if (!value)
        return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

} // namespace

MLFilesProcessor::MLFilesProcessor(Reader reader)
    : shared_(std::make_shared<Shared>())
{
    if (!reader) {
        auto wrapper = std::make_shared<TagLibWrapper>(); // registers the file types before any worker reads
        reader = [wrapper](const QString& path) { return wrapper->getItemInfo(path); };
    }
    shared_->reader = std::move(reader);
    for (int i = 0; i < maxConcurrentReads; ++i)
        workers_.emplace_back([shared = shared_] { shared->work(); });
}

MLFilesProcessor::~MLFilesProcessor()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    ++shared_->cancelGeneration;
    shared_->wake.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void MLFilesProcessor::cancel() { ++shared_->cancelGeneration; }

std::size_t MLFilesProcessor::callsWithReadsToStart() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->calls.size();
}

QString MLFilesProcessor::mediaTypeOfPath(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toUpper();
}

MLTrackItem MLFilesProcessor::makeTrackItem(const TagLibItem& tags, const QString& mediaType, std::int64_t trackId)
{
    return makeTrackItem(tags, mediaType, trackId, QDateTime::currentDateTime());
}

MLTrackItem MLFilesProcessor::makeTrackItem(const TagLibItem& tags, const QString& mediaType, std::int64_t trackId,
                                            const QDateTime& now)
{
    MLTrackItem item;
    item.trackId = trackId;
    item.title = tags.title;
    item.artist = tags.artist;
    item.album = tags.album;
    item.genre = tags.genre;
    item.mediaType = mediaType;
    item.filePath = tags.path.value_or(QString());
    item.duration = tags.length.value_or(0);
    item.comment = tags.comment;
    item.track = int64Of(tags.trackNumber);
    item.tracks = int64Of(tags.totalTracksNumber);
    item.disc = int64Of(tags.discNumber);
    item.discs = int64Of(tags.totalDiscsNumber);
    item.bitrate = int64Of(tags.bitrate);
    item.frequency = int64Of(tags.sampleRate);
    item.year = tags.date;
    item.addedAt = now;
    item.updatedAt = now;
    return item;
}

std::vector<MLFilesProcessor::Job> MLFilesProcessor::jobsOf(const QList<QUrl>& urls)
{
    std::vector<Job> jobs;
    jobs.reserve(urls.size());
    for (const QUrl& url : urls)
        jobs.push_back({url.isLocalFile() ? url.toLocalFile() : url.path(), {}, 0, true});
    return jobs;
}

std::vector<MLTrackItem> MLFilesProcessor::processUrls(const QList<QUrl>& urls)
{
    std::vector<MLTrackItem> all;
    process(jobsOf(urls), 0, [&](std::vector<MLTrackItem> batch) { all = std::move(batch); });
    return all;
}

void MLFilesProcessor::processPaths(const QStringList& paths, std::size_t batchSize, const BatchHandler& onBatch)
{
    std::vector<Job> jobs;
    jobs.reserve(paths.size());
    for (const QString& path : paths)
        jobs.push_back({path, {}, 0, true});
    process(std::move(jobs), std::max<std::size_t>(batchSize, 1), onBatch);
}

std::vector<MLTrackItem> MLFilesProcessor::processItems(const std::vector<MLTrackItem>& items)
{
    std::vector<Job> jobs;
    jobs.reserve(items.size());
    for (const MLTrackItem& item : items)
        jobs.push_back({item.filePath, item.mediaType, item.trackId});
    std::vector<MLTrackItem> all;
    process(std::move(jobs), 0, [&](std::vector<MLTrackItem> batch) { all = std::move(batch); });
    return all;
}

// `batchSize` 0: one batch with every record, at the end.
void MLFilesProcessor::process(std::vector<Job> jobs, std::size_t batchSize, const BatchHandler& onBatch)
{
    if (jobs.empty())
        return;
    auto call = std::make_shared<Call>();
    call->remaining = jobs.size();
    call->batchSize = batchSize;
    // Batches are handed over as soon as a few records are there, so the
    // caller stores while the reads go on from the first file on (it would
    // otherwise wait for a whole batch, and a small import would be stored
    // only after its last read); a caller slower than the reads gets up to
    // `batchSize` at a time.
    call->firstBatch = std::min(batchSize, fewestInBatch);
    if (!batchSize)
        call->results.reserve(jobs.size());
    call->jobs = std::move(jobs);
    call->generation = shared_->cancelGeneration.load();
    call->now = QDateTime::currentDateTime();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->calls.push_back(call);
    }
    shared_->wake.notify_all();

    UtilityPool::Blocking blocking; // a pool thread waiting here lets the pool start another
    std::unique_lock lock(call->mutex);
    for (;;) {
        call->changed.wait(lock, [&] { return call->readyForCaller(); });
        std::vector<MLTrackItem> batch;
        std::vector<MLTrackItem>& results = call->results;
        if (batchSize > 0 && results.size() > batchSize) {
            const auto end = results.begin() + static_cast<std::ptrdiff_t>(batchSize);
            batch.assign(std::make_move_iterator(results.begin()), std::make_move_iterator(end));
            results.erase(results.begin(), end);
        } else {
            batch = std::move(results);
            results.clear();
        }
        const bool finished = call->remaining == 0 && results.empty();
        lock.unlock();
        if (!batch.empty() || (finished && batchSize == 0))
            onBatch(std::move(batch));
        lock.lock();
        if (finished)
            return;
    }
}

} // namespace kavio
