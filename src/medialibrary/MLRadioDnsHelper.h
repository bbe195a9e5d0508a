// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLRadioDirectory.h"
#include "medialibrary/MLRadioResolver.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kavio {

class Logger;

// Finds the directory's API servers: the directory's DNS name is resolved
// forward, every address it gives is resolved back to a name, and of those
// names only valid host names inside the directory's domain are kept, so a
// forged reverse answer can't choose the server. Stateless.
class MLRadioDnsHelper {
public:
    // The checked server names, one per address that has an acceptable name
    // (duplicates kept, so a name with two addresses weighs twice). Blocks
    // on the resolver: call it on a background thread. Names refused are
    // logged with `log`.
    static QStringList lookupServers(MLRadioResolver& resolver, const MLRadioDirectory& directory, const Logger& log);

    // A uniformly random element of `servers`; the first of `fallback` when
    // `servers` is empty (empty when both are). Any thread.
    static QString pickServer(const QStringList& servers, const QStringList& fallback);

    // Runs the discovery (falling back to the directory's fallback hosts when
    // it finds nothing) and gives "https://<host>/json" for the chosen host.
    // Blocks like lookupServers.
    static QString resolveBaseURL(MLRadioResolver& resolver, const MLRadioDirectory& directory, const Logger& log);

    // "https://<host>[:port]/json".
    static QString baseURL(const QString& host, int port);

    // `name` in lower case without a final dot when it is a valid host name
    // (letters, digits and inner hyphens, labels of 1 to 63 characters, 253
    // at most in all) that equals `domain` or ends in "." + `domain`; none
    // otherwise.
    static std::optional<QString> serverName(const QString& name, const QString& domain);
};

} // namespace kavio
