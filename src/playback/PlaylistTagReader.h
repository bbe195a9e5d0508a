// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OperationQueue.h"

#include <QString>

#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kavio {

// Reads the play queue's tags: artist, title, album, track number and length
// of each file (the short read), on at most one pool thread per core. Results
// are handed over in batches, so the queue takes many of them in one step.
//
// Threads: every member may be called from any thread. The delivery runs on
// a pool thread, one batch at a time per reading thread, and counts as
// pending until it returns; it must not block for long (the reading thread
// waits for it). The destructor drops what was not read yet and waits for the
// reads in progress.
class PlaylistTagReader {
public:
    struct Request {
        int index = 0; // where the entry stood when the read was asked for
        QString path;
        bool replace = false; // the result replaces what the entry holds by then
    };
    struct Result {
        int index = 0;
        QString path;
        bool replace = false;
        bool readable = false; // false: the file couldn't be read, the fields are absent
        std::optional<QString> artist;
        std::optional<QString> title;
        std::optional<QString> album;
        std::optional<int> trackNumber;
        std::optional<int64_t> length; // whole seconds
    };
    using Delivery = std::function<void(std::vector<Result>)>;

    // Files read per batch by one thread (fewer in the last batches of a
    // long run, so the threads finish together).
    static constexpr int batchSize = 128;

    explicit PlaylistTagReader(Delivery delivery);
    ~PlaylistTagReader();
    PlaylistTagReader(const PlaylistTagReader&) = delete;
    PlaylistTagReader& operator=(const PlaylistTagReader&) = delete;

    // Adds files to read, after those already waiting.
    void read(std::vector<Request> requests);
    // Drops every file not read yet; batches being read are not delivered.
    void cancel();
    // Blocks until nothing is waiting or being read.
    void waitUntilDone();
    // Files waiting or being read.
    int pending() const;
    // The number of threads that read at once.
    int width() const;
    // Batches handed to the delivery so far (for tests and benchmarks).
    uint64_t batchesDelivered() const;

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable idle;
        std::deque<Request> waiting;
        uint64_t epoch = 0;
        int inFlight = 0; // requests taken by a running batch
        int workers = 0; // batches started or queued
        size_t readSinceIdle = 0; // files read since the reader was last idle
        int width = 1;
        uint64_t delivered = 0; // batches handed to the delivery
        Delivery delivery;
    };
    static void startWorkers(const std::shared_ptr<State>& state, OperationQueue& operations);
    static void runBatch(const std::shared_ptr<State>& state, OperationQueue& operations);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    OperationQueue operations_{QStringLiteral("PlaylistTags")};
};

} // namespace kavio
