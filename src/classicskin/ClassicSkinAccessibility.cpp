// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/ClassicSkinAccessibility.h"

#include "classicskin/AccessiblePlaylistView.h"
#include "classicskin/AccessibleSkinnedWindow.h"
#include "classicskin/AlbumArtView.h"
#include "classicskin/PlaylistView.h"
#include "classicskin/Window.h"
#include "skin/SkinAccessibility.h"

#include <QAccessibleWidget>

namespace kavio {

void ClassicSkinAccessibility::install()
{
    // The skinned widgets' factory first: Qt asks the one installed last
    // first, so this one decides for its classes.
    SkinAccessibility::install();
    // The static's initialiser runs on the first call only, so later calls don't register the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&ClassicSkinAccessibility::create);
        return true;
    }();
    (void)installed;
}

// Qt asks with the object's own class name first and then with those of its base classes. Only the
// first is answered, and the casts below also match subclasses, so a class derived from Window
// still gets the window interface.
QAccessibleInterface* ClassicSkinAccessibility::create(const QString& className, QObject* object)
{
    if (!object || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto* window = qobject_cast<Window*>(object))
        return new AccessibleSkinnedWindow(window);
    if (auto* list = qobject_cast<PlaylistView*>(object))
        return new AccessiblePlaylistView(list);
    if (auto* art = qobject_cast<AlbumArtView*>(object))
        return new QAccessibleWidget(art, QAccessible::Graphic);
    // Null lets Qt go on to the factories installed earlier.
    return nullptr;
}

} // namespace kavio
