// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/KavioAudioAddon.h"
#include "platform/audio/decode/SampleSource.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kavio {
class Logger;
}

namespace kavio::audio {

// Loaded add-ons, in load order. Any thread.
class AddonRegistry {
public:
    static AddonRegistry& instance();

    // Returns the add-on's handle, or 0 with `error` (KA_ERROR_*).
    KA_HPLUGIN load(const std::string& path, int& error);
    const KA_PLUGININFO* info(KA_HPLUGIN handle) const;
    bool unload(KA_HPLUGIN handle);
    // A source from the first add-on that takes the file; null when none.
    std::unique_ptr<SampleSource> open(const std::string& path, KA_HPLUGIN& plugin);

    static std::string privateLibraryDir();
    // Whether `path` may be loaded: a regular file, it and its folder
    // neither group- nor world-writable and owned by root or the running
    // user. Returns KA_OK or KA_ERROR_DENIED / KA_ERROR_FILEOPEN.
    static int checkFile(const std::string& path, std::string& why);

    struct Addon;

private:
    AddonRegistry() = default;
    static const Logger log_;
    mutable std::mutex mutex_;
    std::vector<std::pair<KA_HPLUGIN, std::shared_ptr<Addon>>> addons_;
};

} // namespace kavio::audio
