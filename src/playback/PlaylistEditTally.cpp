// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistEditTally.h"

namespace kavio {

// Counts each edit in with queued() and out with done(), which need the same flags for one edit or
// the counters drift.
void PlaylistEditTally::queued(bool large, bool appending)
{
    if (large)
        ++fills_;
    else
        ++shortEdits_;
    if (appending)
        ++appends_;
    ++edits_;
}

void PlaylistEditTally::done(bool large, bool appending)
{
    if (large)
        --fills_;
    if (appending)
        --appends_;
    --edits_;
    // Uncounted after the total, so noShortEdits() stays false until this last step.
    if (!large)
        --shortEdits_;
}

bool PlaylistEditTally::onlyAppends() const
{
    const int appends = appends_.load();
    return appends > 0 && edits_.load() == appends;
}

bool PlaylistEditTally::onlyFills() const
{
    const int fills = fills_.load();
    return fills > 0 && edits_.load() == fills;
}

} // namespace kavio
