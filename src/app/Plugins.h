// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/SkinPluginDescriptor.h"

#include <QStringList>

#include <vector>

namespace kavio {

// The registry of skin plug-in types, in priority order: the host picks the
// first type whose skin extension matches an archive exactly.
//
// Threads: built on the main thread and not changed afterwards; reads from
// any thread. Nothing fails.
class Plugins {
public:
    // The program hands in the types built into it (main.cpp); tests their own.
    explicit Plugins(std::vector<SkinPluginDescriptor> skinPlugins = {});

    const std::vector<SkinPluginDescriptor>& skinPlugins() const { return skinPlugins_; }
    // Every type's skin extension, in registry order (duplicates kept);
    // empty for an empty registry, so no file is then a skin archive.
    QStringList skinExtensions() const;
    // The first type handling `extension` (compared exactly), or null.
    const SkinPluginDescriptor* pluginForExtension(const QString& extension) const;

private:
    std::vector<SkinPluginDescriptor> skinPlugins_;
};

} // namespace kavio
