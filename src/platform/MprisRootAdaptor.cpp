// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MprisRootAdaptor.h"

#include "platform/MprisService.h"

namespace kavio {

// Passes reads and calls on the MPRIS root interface to the service, which is also the QObject
// parent: that attaches the adaptor to the object the service registers and makes the service
// delete it, so the reference stays valid.
MprisRootAdaptor::MprisRootAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service)
    , service_(service)
{
}

QString MprisRootAdaptor::identity() const { return service_.identity(); }
QString MprisRootAdaptor::desktopEntry() const { return service_.desktopEntry(); }
QStringList MprisRootAdaptor::supportedUriSchemes() const { return MprisService::supportedUriSchemes(); }
QStringList MprisRootAdaptor::supportedMimeTypes() const { return service_.supportedMimeTypes(); }

void MprisRootAdaptor::Raise()
{
    if (service_.commands().raise)
        service_.commands().raise();
}

void MprisRootAdaptor::Quit()
{
    if (service_.commands().quit)
        service_.commands().quit();
}

} // namespace kavio
