// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace kavio {

// The classic skin's windows as screen readers see them: install() adds, on
// top of the skinned widgets' factory (SkinAccessibility), the interfaces of
// the skinned windows (AccessibleSkinnedWindow: the window role, the title
// the desktop shows), of the playlist list (AccessiblePlaylistView: a list
// of its rows) and of the album art (a picture). Every skinned window
// installs it when it is made. Main thread.
class ClassicSkinAccessibility {
public:
    // Installs both factories, once; after the application object exists.
    static void install();
    // The interface of a classic skin window or view; null for any other
    // object and for every class name but the object's own.
    static QAccessibleInterface* create(const QString& className, QObject* object);
};

} // namespace kavio
