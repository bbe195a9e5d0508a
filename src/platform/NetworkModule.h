// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NetworkModuleApi.h"

#include <string>

namespace kavio {

// The network module (Qt Network behind NetworkSession), loaded once on
// first use from the private library folder beside the program. Any thread.
class NetworkModule {
public:
    // The module's functions; null, with the reason logged once, when it
    // can't be loaded (missing, not a regular file, not a library, a
    // different version).
    static const NetworkModuleApi* api();
    // Whether api() has loaded the module into this process.
    static bool loaded();
    // Where api() looks for it: <executable's folder>/../<private library
    // folder>/libkavio-network.so; empty when the executable can't be found.
    static std::string path();
    // Loads the module at `file` (every call anew), logging why it can't.
    static const NetworkModuleApi* open(const std::string& file);
};

} // namespace kavio
