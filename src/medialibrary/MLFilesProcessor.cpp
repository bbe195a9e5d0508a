// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLFilesProcessor.h"

#include "platform/UtilityPool.h"
#include "platform/log/Logger.h"
#include "tags/TagLibWrapper.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

namespace kavio {

// One call's reads: the next one to start, the records read and not yet
// taken by the caller, and the count of reads not yet ended.
//
// The reads hand their records over without a lock: each pushes its record
// onto a list the caller takes as a whole. With a lock per record the eight
// threads waited for each other, and on a busy machine for the one that was
// preempted while holding it; an import read a third slower than a bare
// loop of the same reads. The lock is taken only to wake the caller.
struct MLFilesProcessor::Call {
    struct Node {
        MLTrackItem item;
        Node* older = nullptr;
    };

    std::vector<Job> jobs;
    std::uint64_t generation = 0;
    QDateTime now; // the time of the records: asking the time zone per record costs more than a read
    std::atomic<std::size_t> next{0};
    std::atomic<Node*> newest{nullptr};
    // Records pushed and not yet taken; a push counts after it is on the
    // list, so this may run a few behind (and, just after a take, below 0).
    std::atomic<std::int64_t> unread{0};
    std::atomic<std::size_t> remaining{0};
    std::size_t firstBatch = 0; // the fewest records worth waking the caller for; 0: one batch at the end
    // The count of unread records at which the read that pushes it wakes the
    // caller (the caller's own leftovers make up the rest of firstBatch).
    std::atomic<std::int64_t> wakeAt{0};
    std::mutex mutex; // for `changed` only
    std::condition_variable changed;

    ~Call()
    {
        for (Node* node = newest.load(); node;) {
            Node* older = node->older;
            delete node;
            node = older;
        }
    }

    // On a reading thread: hands a record over, and counts the read as
    // ended (also without a record: a cancelled read). Wakes the caller
    // when its wait may end: waking it for every read cost a switch to it
    // and back per file.
    void readEnded(std::optional<MLTrackItem> item)
    {
        bool wake = false;
        if (item) {
            auto* node = new Node{std::move(*item)};
            node->older = newest.load(std::memory_order_relaxed);
            while (!newest.compare_exchange_weak(node->older, node, std::memory_order_release,
                                                 std::memory_order_relaxed)) {
            }
            wake = firstBatch > 0 && unread.fetch_add(1) + 1 == wakeAt.load();
        }
        if (remaining.fetch_sub(1) == 1)
            wake = true;
        if (wake) {
            std::lock_guard lock(mutex);
            changed.notify_all();
        }
    }

    // On the caller's thread: the records handed over so far, oldest first,
    // appended to `out`.
    void take(std::deque<MLTrackItem>& out)
    {
        Node* node = newest.exchange(nullptr, std::memory_order_acquire);
        Node* oldest = nullptr;
        std::int64_t count = 0;
        while (node) {
            Node* older = node->older;
            node->older = oldest;
            oldest = node;
            node = older;
            ++count;
        }
        unread.fetch_sub(count);
        while (oldest) {
            Node* newer = oldest->older;
            out.push_back(std::move(oldest->item));
            delete oldest;
            oldest = newer;
        }
    }
};

// What the worker threads share with the processor.
struct MLFilesProcessor::Shared {
    Reader reader;
    std::atomic<std::uint64_t> cancelGeneration{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Call>> calls; // with reads not yet started
    std::atomic<std::size_t> queued{0}; // calls.size(), read without the lock
    std::atomic<bool> stopping{false};

    void work()
    {
        std::shared_ptr<Call> call;
        for (;;) {
            // While one call alone has reads to start, its next read is
            // taken without the lock: eight threads taking it for every
            // read waited for each other, the more so on a busy machine
            // where the one holding it may be preempted. (A call leaves the
            // queue only once every read of it has started, so the call
            // this thread served last is still queued, and alone in it.)
            if (!call || queued.load(std::memory_order_acquire) != 1 ||
                call->next.load(std::memory_order_relaxed) >= call->jobs.size()) {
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
                if (const auto it = std::find(calls.begin(), calls.end(), call); it != calls.end()) {
                    calls.erase(it);
                    queued.store(calls.size(), std::memory_order_release);
                }
                call.reset();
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
            call->readEnded(std::move(item));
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
    UtilityPool::width(); // the pools are built on this thread, so their normal threads run at its priority
}

// The threads start with the first call: a library that is opened and
// shown but never imports into keeps none waiting. They are made on a
// thread of the process's own priority, whichever thread calls first: an
// import's call runs on a low-priority pool thread, a thread takes the nice
// value of the thread that makes it, and an unprivileged process can't
// raise it again. False when not one could be started (logged); the next
// call tries again.
bool MLFilesProcessor::startWorkers()
{
    std::lock_guard lock(workersMutex_);
    if (!workers_.empty())
        return true;
    std::promise<void> made;
    UtilityPool::start(
        [&] {
            try {
                for (int i = 0; i < maxConcurrentReads; ++i)
                    workers_.emplace_back([shared = shared_] { shared->work(); });
                made.set_value();
            } catch (const std::system_error& e) {
                Logger("MLFilesProcessor").error("Can't start a reading thread: %@", {e.what()});
                made.set_value(); // the threads made share the reads
            }
        },
        UtilityPool::Priority::Normal);
    UtilityPool::Blocking blocking; // a normal pool thread calling may wait for a thread of its own pool
    made.get_future().wait();
    return !workers_.empty();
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

// Called once per file of an import: the file name is found in place
// (a QFileInfo per path cost a few percent of the read).
QString MLFilesProcessor::mediaTypeOfPath(const QString& path)
{
    const qsizetype start = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= start || dot == path.size() - 1)
        return {};
    return path.mid(dot + 1).toUpper();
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
    // Batches are handed over as soon as a few records are there, so the
    // caller stores while the reads go on from the first file on (it would
    // otherwise wait for a whole batch, and a small import would be stored
    // only after its last read); a caller slower than the reads gets up to
    // `batchSize` at a time.
    call->firstBatch = std::min(batchSize, fewestInBatch);
    call->jobs = std::move(jobs);
    call->generation = shared_->cancelGeneration.load();
    call->now = QDateTime::currentDateTime();
    if (!startWorkers())
        return; // nothing is read: the call hands over no records
    {
        std::lock_guard lock(shared_->mutex);
        shared_->calls.push_back(call);
        shared_->queued.store(shared_->calls.size(), std::memory_order_release);
    }
    shared_->wake.notify_all();

    UtilityPool::Blocking blocking; // a pool thread waiting here lets the pool start another
    std::deque<MLTrackItem> taken; // taken from the call, not yet handed over
    for (;;) {
        if (batchSize > 0) {
            const auto wanted = static_cast<std::int64_t>(call->firstBatch) - static_cast<std::int64_t>(taken.size());
            call->wakeAt.store(std::max<std::int64_t>(wanted, 1));
        }
        {
            std::unique_lock lock(call->mutex);
            call->changed.wait(lock, [&] {
                return call->remaining.load() == 0 ||
                       (batchSize > 0 && static_cast<std::int64_t>(taken.size()) + call->unread.load() >=
                                             static_cast<std::int64_t>(call->firstBatch));
            });
        }
        // Once every read has ended, one take gets every record.
        const bool readsEnded = call->remaining.load() == 0;
        call->take(taken);
        const std::size_t count = batchSize > 0 ? std::min(batchSize, taken.size()) : taken.size();
        std::vector<MLTrackItem> batch;
        batch.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            batch.push_back(std::move(taken.front()));
            taken.pop_front();
        }
        const bool finished = readsEnded && taken.empty();
        if (!batch.empty() || (finished && batchSize == 0))
            onBatch(std::move(batch));
        if (finished)
            return;
    }
}

} // namespace kavio
