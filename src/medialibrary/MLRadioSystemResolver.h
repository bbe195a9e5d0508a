// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLRadioResolver.h"

namespace kavio {

// The system's resolver (getaddrinfo and getnameinfo, so /etc/hosts and the
// configured name services answer).
class MLRadioSystemResolver : public MLRadioResolver {
public:
    std::vector<QString> addresses(const QString& name) override;
    std::optional<QString> reverseName(const QString& address) override;
};

} // namespace kavio
