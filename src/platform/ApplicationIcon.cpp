// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ApplicationIcon.h"

#include "platform/log/Logger.h"

#include "platform/ApplicationIconEngine.h"

#include <memory>

// The pictures live in this static library; referencing them here keeps the
// linker from dropping them.
static void initIconResources() { Q_INIT_RESOURCE(platform_icons); }

namespace kavio {

QList<int> ApplicationIcon::sizes() { return {16, 22, 24, 32, 48, 64, 96, 128, 256}; }

QIcon ApplicationIcon::icon()
{
    static const Logger log{"ApplicationIcon"};
    initIconResources();
    // Read when a size is first asked for, not here: the window manager's
    // large sizes come after the first frame.
    auto engine = std::make_unique<ApplicationIconEngine>(QString::fromLatin1(resourcePattern), sizes());
    if (!engine->valid()) {
        log.error("Can't read the application icon");
        return QIcon();
    }
    return QIcon(engine.release());
}

} // namespace kavio
