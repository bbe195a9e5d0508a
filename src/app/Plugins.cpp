// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Plugins.h"

namespace kavio {

// Answers lookups from a vector that no method here changes after construction;
// pluginForExtension() returns a pointer into that vector, so a descriptor found through it must
// not be used after the registry is gone.
Plugins::Plugins(std::vector<SkinPluginDescriptor> skinPlugins)
    : skinPlugins_(std::move(skinPlugins))
{
}

QStringList Plugins::skinExtensions() const
{
    QStringList extensions;
    for (const SkinPluginDescriptor& plugin : skinPlugins_)
        extensions << plugin.skinExtension;
    return extensions;
}

const SkinPluginDescriptor* Plugins::pluginForExtension(const QString& extension) const
{
    for (const SkinPluginDescriptor& plugin : skinPlugins_) {
        if (plugin.skinExtension == extension)
            return &plugin;
    }
    return nullptr;
}

} // namespace kavio
