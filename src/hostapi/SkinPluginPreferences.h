// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/PreferencesTab.h"

#include <QWidget>

namespace kavio {

// Adopted by a skin plug-in's preferences pane (a QWidget returned by the
// descriptor's preferencesView); the preferences window shows such a pane
// as one more tab, through the same PreferencesTab interface as its own
// tabs. A pane that shows and writes its settings by itself keeps the empty
// load() and store().
//
// Threads: main thread only. Nothing fails.
class SkinPluginPreferences : public PreferencesTab {
public:
    // The pane itself.
    QWidget* widget() override { return dynamic_cast<QWidget*>(this); }
    void load() override { }
    void store() override { }
};

} // namespace kavio
