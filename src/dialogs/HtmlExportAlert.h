// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavio {

// The alert shown when the play queue's HTML export can't be written.
class HtmlExportAlert {
public:
    // Shows the modal warning and returns when the user dismisses it. Main
    // thread only.
    static void show();
};

} // namespace kavio
