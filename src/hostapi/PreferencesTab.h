// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace kavio {

// One tab of the preferences window: its toolbar item, its page, and how its
// controls are filled from the settings they show and written back. The
// window builds its tabs from one list (PreferencesPanel) plus one tab per
// skin plug-in type that has a pane; it calls load() once, before the user
// sees the tab. From then on the tab calls store() itself on every change
// of one of its controls, so a change is kept at once (the host writes the
// settings file at quit).
//
// Threads: main thread only. Nothing fails: a control that holds no valid
// value changes nothing.
class PreferencesTab {
public:
    virtual ~PreferencesTab() = default;

    // The tab's title under its toolbar image.
    virtual QString title() const = 0;
    // The name of the tab's toolbar image: a resource (":/...") or a theme
    // icon name.
    virtual QString imageName() const = 0;
    // The tab's toolbar item identifier.
    virtual QString toolBarIdentifier() const = 0;
    // The page shown while the tab is chosen.
    virtual QWidget* widget() = 0;

    // Shows the stored settings in the controls, storing nothing.
    virtual void load() = 0;
    // Writes what the user changed in the controls since the last load() or
    // store() into the settings and tells whoever follows them.
    virtual void store() = 0;
};

} // namespace kavio
