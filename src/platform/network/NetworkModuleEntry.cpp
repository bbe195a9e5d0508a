// SPDX-License-Identifier: GPL-3.0-or-later
// The module's one exported function: Qt Network's requests behind the
// plain interface the program loads.
#include "platform/NetworkModuleApi.h"
#include "platform/network/QtNetworkSession.h"

namespace {

kavio::NetworkSession* createSession() { return new kavio::QtNetworkSession; }

} // namespace

extern "C" __attribute__((visibility("default"))) const kavio::NetworkModuleApi* kavio_network_module()
{
    static const kavio::NetworkModuleApi api{kavio::kNetworkModuleVersion, &createSession};
    return &api;
}
