// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistTagReader.h"

#include "tags/TagLibWrapper.h"

#include <QThread>

#include <malloc.h>

#include <algorithm>

namespace kavio {

namespace {
// Files read in one run after which the heap is trimmed.
constexpr size_t trimAfter = 1024;
// Files read in one run after which the last batches are made smaller, and
// the smallest such batch (short lists keep whole batches: few deliveries).
constexpr size_t longRun = 4096;
constexpr size_t tailBatch = 16;
} // namespace

PlaylistTagReader::PlaylistTagReader(Delivery delivery)
{
    TagLibWrapper::registerFileTypes();
    state_->delivery = std::move(delivery);
    state_->width = std::max(1, operations_.maxConcurrentOperationCount() > 0
                                    ? operations_.maxConcurrentOperationCount()
                                    : QThread::idealThreadCount());
}

PlaylistTagReader::~PlaylistTagReader()
{
    cancel();
    operations_.cancelAllOperations();
    operations_.waitUntilAllOperationsAreFinished();
}

int PlaylistTagReader::width() const { return state_->width; }

uint64_t PlaylistTagReader::batchesDelivered() const
{
    std::lock_guard lock(state_->mutex);
    return state_->delivered;
}

int PlaylistTagReader::pending() const
{
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->waiting.size()) + state_->inFlight;
}

void PlaylistTagReader::read(std::vector<Request> requests)
{
    if (requests.empty())
        return;
    {
        std::lock_guard lock(state_->mutex);
        state_->waiting.insert(state_->waiting.end(), std::make_move_iterator(requests.begin()),
                               std::make_move_iterator(requests.end()));
    }
    startWorkers(state_, operations_);
}

void PlaylistTagReader::cancel()
{
    std::lock_guard lock(state_->mutex);
    state_->waiting.clear();
    ++state_->epoch;
    if (state_->inFlight == 0 && state_->workers == 0)
        state_->idle.notify_all();
}

void PlaylistTagReader::waitUntilDone()
{
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->waiting.empty() && state_->inFlight == 0 && state_->workers == 0; });
}

void PlaylistTagReader::startWorkers(const std::shared_ptr<State>& state, OperationQueue& operations)
{
    int start = 0;
    {
        std::lock_guard lock(state->mutex);
        const size_t batches = (state->waiting.size() + batchSize - 1) / batchSize;
        const int wanted = static_cast<int>(std::min<size_t>(size_t(state->width), batches));
        start = std::max(0, wanted - state->workers);
        state->workers += start;
    }
    for (int i = 0; i < start; ++i)
        operations.addOperation([state, &operations] { runBatch(state, operations); });
}

void PlaylistTagReader::runBatch(const std::shared_ptr<State>& state, OperationQueue& operations)
{
    std::vector<Request> batch;
    uint64_t epoch = 0;
    {
        std::lock_guard lock(state->mutex);
        size_t n = std::min<size_t>(batchSize, state->waiting.size());
        const size_t width = static_cast<size_t>(state->width);
        if (state->readSinceIdle >= longRun && state->waiting.size() < width * batchSize) {
            // The end of a long run: the batches shrink with what is left,
            // so the threads run out of files at about the same time
            // instead of most of them waiting for a few full batches.
            const size_t share = (state->waiting.size() + width - 1) / width;
            n = std::min(n, std::max(tailBatch, share));
        }
        batch.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            batch.push_back(std::move(state->waiting.front()));
            state->waiting.pop_front();
        }
        epoch = state->epoch;
        state->inFlight += static_cast<int>(n);
    }
    std::vector<Result> results;
    results.reserve(batch.size());
    const TagLibWrapper tags;
    for (Request& request : batch) {
        {
            // A cancel while the batch runs makes the rest of it pointless.
            std::lock_guard lock(state->mutex);
            if (state->epoch != epoch)
                break;
        }
        const std::optional<TagLibItem> item = tags.getTitleInfo(request.path);
        Result result;
        result.index = request.index;
        result.path = std::move(request.path);
        result.replace = request.replace;
        if (item) {
            result.readable = true;
            result.artist = item->artist;
            result.title = item->title;
            result.album = item->album;
            result.trackNumber = item->trackNumber;
            if (item->length)
                result.length = *item->length;
        }
        results.push_back(std::move(result));
    }
    bool deliver = false;
    {
        std::lock_guard lock(state->mutex);
        deliver = state->epoch == epoch && !results.empty() && state->delivery;
        if (deliver)
            ++state->delivered;
    }
    // Handed over while the batch still counts as in flight, so a caller
    // that sees nothing pending also sees the receiver holding the results.
    if (deliver)
        state->delivery(std::move(results));
    bool again = false;
    bool lastOut = false;
    {
        std::lock_guard lock(state->mutex);
        state->inFlight -= static_cast<int>(batch.size());
        state->readSinceIdle += batch.size();
        again = !state->waiting.empty();
        if (!again) {
            --state->workers;
            if (state->workers == 0 && state->inFlight == 0) {
                state->idle.notify_all();
                lastOut = state->readSinceIdle >= trimAfter;
                state->readSinceIdle = 0;
            }
        }
    }
    // The reads of a large list leave freed buffers in every reading
    // thread's heap arena: the last thread out of such a run hands them back
    // to the system.
    if (lastOut)
        malloc_trim(0);
    if (again)
        operations.addOperation([state, &operations] { runBatch(state, operations); });
}

} // namespace kavio
