// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CommandLine.h"

#include <QStringList>

namespace kavio {

// Which of the paths and addresses handed to the player from outside (the
// command line, a later launch) it opens, decided before any of them
// reaches the queue, the way the queue itself tells them apart: an http(s)
// address, a folder (its playable files are queued), or a regular file
// whose extension is one the audio engine plays, one of a playlist format
// or one of a skin archive. The rest are refused, "NAME: reason". The file
// system is only asked for the kind of each path (stat), so a FIFO or a
// device is never opened. Any thread.
class OpenableFiles {
public:
    // Extensions are compared ignoring case, without the dot.
    static CommandLine::Checked check(const QStringList& paths, const QStringList& audioExtensions,
                                      const QStringList& playlistExtensions, const QStringList& skinExtensions);
};

} // namespace kavio
