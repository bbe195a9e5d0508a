// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ApplicationIcon.h"

#include "platform/log/Logger.h"

#include "platform/ApplicationIconEngine.h"

#include <memory>

// The picture lives in this static library; referencing it here keeps the
// linker from dropping it.
static void initIconResources() { Q_INIT_RESOURCE(platform_icons); }

namespace kavio {

QList<int> ApplicationIcon::sizes() { return {16, 22, 24, 32, 48, 64, 96, 128, 256}; }

QIcon ApplicationIcon::icon()
{
    static const Logger log{"ApplicationIcon"};
    initIconResources();
    // Drawn when a size is first asked for, not here: the window manager's
    // large sizes come after the first frame.
    auto engine = std::make_unique<ApplicationIconEngine>(QString::fromLatin1(resourcePath), sizes());
    if (!engine->valid()) {
        log.error("Can't render the application icon");
        return QIcon();
    }
    return QIcon(engine.release());
}

} // namespace kavio
