// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace kavio {

// Where the internet-radio directory lives: the DNS name that resolves to
// the addresses of all its API servers, the domain every server name must
// lie in, the servers to use when discovery finds none, and the HTTPS port.
struct MLRadioDirectory {
    QString dnsName;
    QString domain;
    QStringList fallbackHosts;
    int port = 443;

    // The public Radio Browser directory.
    static MLRadioDirectory radioBrowser();
};

} // namespace kavio
