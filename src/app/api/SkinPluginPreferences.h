#pragma once

#include <QString>

namespace kavio {

// Adopted by a skin plug-in's preferences pane (a QWidget returned by the
// descriptor's preferencesView); the preferences window shows such a pane
// as one more tab. Found with dynamic_cast on the pane.
//
// Threads: main thread only. Nothing fails.
class SkinPluginPreferences {
public:
    virtual ~SkinPluginPreferences() = default;

    // The tab's title.
    virtual QString title() const = 0;
    // The name of the tab's toolbar image (a resource name).
    virtual QString imageName() const = 0;
    // The tab's toolbar item identifier.
    virtual QString toolBarIdentifier() const = 0;
};

} // namespace kavio
