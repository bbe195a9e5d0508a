#include "medialibrary/MLFilesProcessor.h"

#include "platform/UtilityPool.h"
#include "tags/TagLibWrapper.h"

#include <QFileInfo>

#include <condition_variable>
#include <mutex>

namespace kavio {

// What the queued reads share with the processor; they hold it so a read
// that outlives the processor finds a safe state (and then does nothing).
struct MLFilesProcessor::Shared {
    Reader reader;
    std::atomic<std::uint64_t> cancelGeneration{0};
    std::atomic<bool> alive{true};
};

namespace {

// One call's results and the count of its reads not yet ended.
struct Call {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<MLTrackItem> results;
    std::size_t remaining = 0;
};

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
    queue_.setMaxConcurrentOperationCount(maxConcurrentReads);
}

MLFilesProcessor::~MLFilesProcessor()
{
    shared_->alive = false;
    ++shared_->cancelGeneration;
}

void MLFilesProcessor::cancel()
{
    ++shared_->cancelGeneration;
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
    const QDateTime now = QDateTime::currentDateTime();
    item.addedAt = now;
    item.updatedAt = now;
    return item;
}

std::vector<MLTrackItem> MLFilesProcessor::processUrls(const QList<QUrl>& urls)
{
    std::vector<Job> jobs;
    jobs.reserve(urls.size());
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        jobs.push_back({path, mediaTypeOfPath(path), 0});
    }
    return process(std::move(jobs));
}

std::vector<MLTrackItem> MLFilesProcessor::processItems(const std::vector<MLTrackItem>& items)
{
    std::vector<Job> jobs;
    jobs.reserve(items.size());
    for (const MLTrackItem& item : items)
        jobs.push_back({item.filePath, item.mediaType, item.trackId});
    return process(std::move(jobs));
}

std::vector<MLTrackItem> MLFilesProcessor::process(std::vector<Job> jobs)
{
    if (jobs.empty())
        return {};
    auto call = std::make_shared<Call>();
    call->remaining = jobs.size();
    call->results.reserve(jobs.size());
    // Every read checks the generation first: a cancel skips the reads not
    // yet started while each still ends and counts down, so the wait below
    // always returns.
    const std::uint64_t generation = shared_->cancelGeneration.load();
    const std::weak_ptr<Shared> weakShared = shared_;

    for (Job& job : jobs) {
        queue_.addOperation([weakShared, call, generation, job = std::move(job)] {
            std::optional<MLTrackItem> item;
            if (const auto shared = weakShared.lock();
                shared && shared->alive && shared->cancelGeneration.load() == generation) {
                TagLibItem tags;
                try {
                    tags = shared->reader(job.path);
                } catch (...) {
                    tags = {}; // read like a file TagLib can't open: the path alone
                }
                if (!tags.path)
                    tags.path = job.path;
                item = makeTrackItem(tags, job.mediaType, job.trackId);
            }
            std::lock_guard lock(call->mutex);
            if (item)
                call->results.push_back(std::move(*item));
            if (--call->remaining == 0)
                call->done.notify_all();
        });
    }

    UtilityPool::Blocking blocking; // a pool thread waiting here lets the pool start another
    std::unique_lock lock(call->mutex);
    call->done.wait(lock, [&] { return call->remaining == 0; });
    return std::move(call->results);
}

} // namespace kavio
