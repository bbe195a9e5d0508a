// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/HostCommands.h"

namespace kavio {

// Host commands that open nothing: what the host hands out before the
// application installs its own, and a base for stand-ins that record only
// some of the commands.
class NoHostCommands : public HostCommands {
public:
    void openPlaylist() override { }
    void openFiles(bool) override { }
    void openFolder(bool) override { }
    void openUrl(bool) override { }
    void savePlaylist() override { }
    void showInfo() override { }
    void editMetadata(const QStringList&, std::function<void()>) override { }
    void showSearch() override { }
    void showPreferences() override { }
    QMenu* contextMenu() override { return nullptr; }
};

} // namespace kavio
