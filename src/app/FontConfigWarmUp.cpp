// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FontConfigWarmUp.h"

#include "platform/log/Logger.h"

#include <fontconfig/fontconfig.h>

namespace kavio {

// Runs fontconfig's FcInit on a thread that starts with the object; the first join waits for it
// and logs a failure, and later ones, the destructor's included, return the stored result.
FontConfigWarmUp::FontConfigWarmUp()
    : thread_([this] { loaded_ = FcInit() == FcTrue; })
{
}

FontConfigWarmUp::~FontConfigWarmUp() { join(); }

bool FontConfigWarmUp::join()
{
    if (joined_)
        return loaded_;
    joined_ = true;
    if (thread_.joinable())
        thread_.join();
    if (!loaded_)
        Logger("FontConfigWarmUp").error("Can't read the font configuration ahead of the first window");
    return loaded_;
}

} // namespace kavio
