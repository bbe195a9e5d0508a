// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AutomaticUpdateChecks.h"

#include <QSettings>

namespace kavio {

// Keeps one boolean in the application's default settings store, each call opening its own
// short-lived QSettings object.
bool AutomaticUpdateChecks::enabled() { return QSettings().value(key, false).toBool(); }

void AutomaticUpdateChecks::setEnabled(bool on) { QSettings().setValue(key, on); }

} // namespace kavio
