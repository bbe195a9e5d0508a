// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLViewTestSupport.h"

#include "medialibrary/MLBaseTableView.h"
#include "medialibrary/MLTableView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace kavio::test {

// Feeds mouse, menu and drag input to a table view as Qt events, so that tests pass through its
// real event handlers. showView() comes first, as the points from rowPoint() depend on the
// laid-out table. Those points go to the click and drop helpers, which address the viewport. A
// menu from rightClick() is used by clickMenuEntry() and ended by closeMenus(), while fileMime()
// builds its payload through urlMime() for dropFromOutside() or drop().
QPoint rowPoint(const MLBaseTableView& view, int row)
{
    MLTableView* table = view.tableView();
    // Asks for the column 5 pixels from the left edge, since columns can be moved or hidden. The
    // answer is -1 when no column lies there, which the max() below turns into 0.
    const int column = table->horizontalHeader()->logicalIndexAt(5);
    const QRect rect = table->visualRect(table->model()->index(row, std::max(0, column)));
    // Only y comes from the cell; x stays 10 pixels from the viewport's left edge, however wide
    // the column is.
    return QPoint(10, rect.center().y());
}

QMenu* rightClick(MLBaseTableView& view, const QPoint& pos) { return rightClick(view.tableView()->viewport(), pos); }

QMenu* rightClick(QWidget* widget, const QPoint& pos)
{
    // As on X11: the press brings the menu.
    QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, pos);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    // Delivered synchronously: a menu run with exec() would keep this call from returning until it
    // closed.
    QApplication::sendEvent(widget, &event);
    QTest::mouseRelease(widget, Qt::RightButton, Qt::NoModifier, pos);
    QApplication::processEvents();
    // Null when no popup is open or the open one isn't a QMenu.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void doubleClick(MLBaseTableView& view, const QPoint& pos)
{
    // The first click of a double click arrives as a press and a release.
    QWidget* viewport = view.tableView()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

void closeMenus()
{
    // Closing the top popup makes the one below it active, so nested menus go from the innermost
    // outwards. A popup that refused to close would keep this loop running.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QApplication::processEvents();
}

void clickMenuEntry(QMenu& menu, const QString& objectName)
{
    for (QAction* action : menu.actions()) {
        if (action->objectName() == objectName) {
            QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(action).center());
            QApplication::processEvents();
            // Leaves at once, as handling the click may have closed the menu and changed its
            // actions.
            return;
        }
    }
    ADD_FAILURE_AT(__FILE__, __LINE__);
}

std::unique_ptr<QMimeData> fileMime(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urlMime(urls);
}

std::unique_ptr<QMimeData> urlMime(const QList<QUrl>& urls)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

bool dropFromOutside(MLBaseTableView& view, const QMimeData& mime, const QPoint& pos, std::optional<QPoint> enterPos)
{
    QWidget* viewport = view.tableView()->viewport();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // With enterPos the drag comes in at one point and is dropped at another. The event keeps only
    // a pointer to the data, which the caller still owns.
    QDragEnterEvent enter(enterPos.value_or(pos), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // A drag that is not taken on entering gets no moves.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent dropped(QPointF(pos), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dropped);
    return dropped.isAccepted();
}

MLTableDrop drop(const QMimeData& mime, int row, MLTableDrop::Position position, const QObject* source)
{
    MLTableDrop d;
    // Only the address is kept, so the data must outlive the returned proposal.
    d.mime = &mime;
    d.row = row;
    d.position = position;
    d.source = source;
    return d;
}

void showView(QWidget& view, int width, int height)
{
    view.resize(width, height);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Handles layout requests still posted after the window is exposed, before a caller measures
    // rows.
    QApplication::processEvents();
}

} // namespace kavio::test
