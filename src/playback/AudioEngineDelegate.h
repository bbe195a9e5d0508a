// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// What the engine tells its owner (the application controller). Each call
// comes on the thread that caused it: the library's callback thread for
// ends, stalls and output failures, the main thread for buffering-timer ticks, the caller's
// thread for `stop` and `showConnecting`. Implementations move UI work to
// the main queue themselves and must not block.
class AudioEngineDelegate {
public:
    virtual ~AudioEngineDelegate() = default;

    // After a stream was stopped, when a stream ends (twice: once freed,
    // once after trackEnded), on stalls and resumes, on every buffering tick.
    virtual void playbackStateChanged() = 0;
    // A stream reached its end and has been freed; the owner advances the
    // play queue (unless it is advanced manually) and asks for the next play.
    // When a stream queued to follow it took over without a gap
    // (AudioEngine::queueNext), it comes once that one is heard and it is
    // the current stream: the owner moves the queue to its entry.
    virtual void trackEnded() = 0;
    // The current stream is a few seconds from its end (a file's or a
    // segment's): the owner may check what follows it. Comes on the
    // library's callback thread.
    virtual void trackEnding() { }
    // A connection to `url` is about to be made.
    virtual void showConnecting(const QString& url) = 0;
    // Entry `index` of the play queue (`path`) couldn't be opened, for the
    // readable `reason`; after it the queue moves on as it does.
    virtual void openFailed(int index, const QString& path, const QString& reason)
    {
        (void)index;
        (void)path;
        (void)reason;
    }
    // The current stream ended because its server stopped sending (nothing
    // came for the network time-out), for the readable `reason`. Comes on the
    // library's callback thread just before trackEnded, while the entry
    // that played is still the active one.
    virtual void streamBrokeOff(const QString& reason) { (void)reason; }
    // The output device failed while playing: playback moved on to another
    // output or paused (AudioEngine::outputFailure says which). Comes on the
    // library's callback thread.
    virtual void outputFailed() { }
};

} // namespace kavio
