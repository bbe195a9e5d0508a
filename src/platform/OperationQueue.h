// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace kavio {

// Runs operations on the shared utility thread pool, at most
// `maxConcurrentOperationCount` at a time, started in the order they were
// added (they may finish in any order).
//
// Every member may be called from any thread. An exception thrown by an
// operation is logged and swallowed. The destructor cancels the operations
// not yet started and waits for the running ones.
class OperationQueue {
public:
    // The width the system chooses: one operation per processor core.
    static constexpr int defaultMaxConcurrentOperationCount = -1;

    explicit OperationQueue(const QString& name = {});
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    QString name() const;
    void setName(const QString& name);

    int maxConcurrentOperationCount() const;
    // A count below 1 means the default. Raising it starts waiting
    // operations at once.
    void setMaxConcurrentOperationCount(int count);

    void addOperation(std::function<void()> operation);

    // Drops every operation not yet started; running ones finish.
    void cancelAllOperations();

    // Operations waiting or running.
    int operationCount() const;

    // Blocks until no operation is waiting or running. Calling it from one
    // of this queue's own operations would deadlock: it logs an error and
    // returns at once instead.
    void waitUntilAllOperationsAreFinished();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace kavio
