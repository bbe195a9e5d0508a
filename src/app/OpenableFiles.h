// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CommandLine.h"

#include <QStringList>

#include <chrono>
#include <functional>

namespace kavio {

// Which of the paths and addresses handed to the player from outside (the
// command line, a later launch) it opens, decided before any of them
// reaches the queue, the way the queue itself tells them apart: an http(s)
// address, a folder (its playable files are queued), or a regular file
// whose extension is one the audio engine plays, one of a playlist format
// or one of a skin archive. The rest are refused, "NAME: reason". The file
// system is only asked for the kind of each path (stat), so a FIFO or a
// device is never opened. A file named as audio is then asked of `probe`
// (the decoders' own look at its content), several at a time; one the
// probe can't place is refused too. Any thread.
class OpenableFiles {
public:
    // Empty when the decoders take the file at `path`, else why not.
    // Called on several threads at once.
    using Probe = std::function<QString(const QString& path)>;
    // What all the probes of one check may take together: files the probes
    // didn't reach by then are let through on their extension (the queue
    // shows a file it can't play as such), so a hand-over of many files
    // answers in time.
    static constexpr std::chrono::milliseconds probesTimeBudget{6000};
    static constexpr int maxProbeThreads = 8;

    // Extensions are compared ignoring case, without the dot. Without a
    // probe, the extension decides.
    static CommandLine::Checked check(const QStringList& paths, const QStringList& audioExtensions,
                                      const QStringList& playlistExtensions, const QStringList& skinExtensions,
                                      const Probe& probe = {});
};

} // namespace kavio
