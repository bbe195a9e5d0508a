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
    explicit Plugins(std::vector<SkinPluginDescriptor> skinPlugins = {});

    // The plug-in types built into the program, in priority order: what the
    // application's registry is made of. Each built-in plug-in adds its
    // descriptor in Plugins.cpp.
    static std::vector<SkinPluginDescriptor> builtInTypes();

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
