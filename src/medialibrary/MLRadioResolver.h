// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
    // to, in the resolver's order, as numeric text ("10.0.0.1", "2001:db8::4",
    // "fe80::1%eth0"); empty when the look-up fails.
    virtual std::vector<QString> addresses(const QString& name) = 0;

    // The name that `address` (numeric text, as addresses() gives it)
    // resolves back to, exactly as the resolver gives it (still unchecked);
    // none when the address has no name or is no numeric address.
    virtual std::optional<QString> reverseName(const QString& address) = 0;
};

} // namespace kavio
