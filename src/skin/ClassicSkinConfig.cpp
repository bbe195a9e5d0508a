// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/ClassicSkinConfig.h"

namespace kavio {

// Keeps the one shared settings value, built on first call.
ClassicSkinConfig& ClassicSkinConfig::shared()
{
    static ClassicSkinConfig config;
    return config;
}

} // namespace kavio
