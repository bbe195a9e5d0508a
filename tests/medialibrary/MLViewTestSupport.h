// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLTableDrop.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QMenu;
class QMimeData;
class QWidget;

namespace kavio {
class MLBaseTableView;
}

namespace kavio::test {

// The centre of a row's first visible cell, in viewport coordinates.
QPoint rowPoint(const MLBaseTableView& view, int row);

// Right-clicks the table's viewport at `pos` the way a mouse does and
// returns the menu that popped up, if any (closed again by the caller's
// closeMenus()).
QMenu* rightClick(MLBaseTableView& view, const QPoint& pos);
// The same on any widget (the one the mouse is over), at `pos` of it.
QMenu* rightClick(QWidget* widget, const QPoint& pos);
void closeMenus();

// Double-clicks a point of the table's viewport.
void doubleClick(MLBaseTableView& view, const QPoint& pos);

// Clicks an entry of an open menu with the mouse.
void clickMenuEntry(QMenu& menu, const QString& objectName);

// File drops: a uri-list of the paths (as local file URLs) or of the URLs.
std::unique_ptr<QMimeData> fileMime(const QStringList& paths);
std::unique_ptr<QMimeData> urlMime(const QList<QUrl>& urls);

// Sends enter (at `enterPos`, else `pos`), move and drop events of an
// outside drag at `pos` of the table's viewport; true when the table took
// the drop.
bool dropFromOutside(MLBaseTableView& view, const QMimeData& mime, const QPoint& pos,
                     std::optional<QPoint> enterPos = std::nullopt);

// A drop proposal as the table makes it, for drags from inside the program.
MLTableDrop drop(const QMimeData& mime, int row, MLTableDrop::Position position, const QObject* source);

// Shows the view at a fixed size on the offscreen screen and waits until
// it is laid out.
void showView(QWidget& view, int width = 600, int height = 300);

} // namespace kavio::test
