// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>
#include <vector>

namespace kavio {

// The name resolver that discovery of the directory's servers asks. Both
// calls block until the resolver answers and may take long (network time-
// outs), so they are made on a background thread only; they may be called
// from several threads at once. Failures are answers: no addresses, or no
// name.
class MLRadioResolver {
public:
    virtual ~MLRadioResolver() = default;

    // Every stream-socket (TCP) address, IPv4 or IPv6, that `name` resolves
    // to, in the resolver's order; empty when the look-up fails.
    virtual std::vector<QHostAddress> addresses(const QString& name) = 0;

    // The name that `address` resolves back to, exactly as the resolver
    // gives it (still unchecked); none when the address has no name.
    virtual std::optional<QString> reverseName(const QHostAddress& address) = 0;
};

} // namespace kavio
