// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace kavio {

// The local files of a drop: the paths of its file URLs, in order, without
// the empty ones and those longer than the player takes in (AddressLimit),
// which are refused with a logged error. Other URLs are passed over. Any
// thread; no state.
class DroppedPaths {
public:
    static QStringList of(const QList<QUrl>& urls);
};

} // namespace kavio
