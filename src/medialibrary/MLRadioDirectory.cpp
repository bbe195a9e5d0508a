// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLRadioDirectory.h"

namespace kavio {

// Gives the public directory's DNS name, the domain that discovered names are checked against, and
// two fallback servers within it; the port keeps its default.
MLRadioDirectory MLRadioDirectory::radioBrowser()
{
    MLRadioDirectory directory;
    directory.dnsName = QStringLiteral("all.api.radio-browser.info");
    directory.domain = QStringLiteral("api.radio-browser.info");
    directory.fallbackHosts = {QStringLiteral("de1.api.radio-browser.info"),
                               QStringLiteral("nl1.api.radio-browser.info")};
    return directory;
}

} // namespace kavio
