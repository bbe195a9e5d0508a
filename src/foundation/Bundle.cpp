// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/Bundle.h"

#include "KavioVersion.h"

namespace kavio {

// Hands out a fixed name and two version macros through QStringLiteral, so both macros must expand
// to string literals.
QString Bundle::executableName() { return QStringLiteral("Kavio"); }

QString Bundle::shortVersion() { return QStringLiteral(KAVIO_VERSION); }

QString Bundle::buildVersion() { return QStringLiteral(KAVIO_BUILD_VERSION); }

} // namespace kavio
