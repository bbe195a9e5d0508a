// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLAddToLibraryDialog.h"

#include "platform/StringTable.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QTreeView>

namespace kavio {

MLAddToLibraryDialog::MLAddToLibraryDialog(QWidget* parent)
    : QFileDialog(parent)
{
    setWindowTitle(StringTable::text(StringTable::mediaLibrary, QStringLiteral("ML.Tracks.AddToLibrary")));
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Folder mode lets a folder be chosen; its files are listed too and may
    // be chosen beside it.
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, false);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, StringTable::text(StringTable::mediaLibrary, QStringLiteral("ML.Dialog.OK")));
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

void MLAddToLibraryDialog::selectEntries(const QStringList& names)
{
    auto* model = findChild<QFileSystemModel*>();
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    if (!model || !list)
        return;
    QItemSelectionModel* selection = list->selectionModel();
    selection->clearSelection();
    for (const QString& name : names) {
        const QModelIndex index = model->index(QDir(directory()).filePath(name));
        if (index.isValid())
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void MLAddToLibraryDialog::accept()
{
    // The folder mode's own check would refuse a chosen file; every
    // selected entry that exists is taken, else the folder shown.
    QStringList paths;
    auto* model = findChild<QFileSystemModel*>();
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    if (model && list) {
        for (const QModelIndex& index : list->selectionModel()->selectedRows())
            paths << model->filePath(index);
    }
    if (paths.isEmpty())
        paths << directory().absolutePath();
    QStringList existing;
    for (const QString& path : paths) {
        if (QFileInfo::exists(path))
            existing << path;
    }
    if (existing.isEmpty())
        return; // nothing to add: the dialog stays open
    chosen_ = existing;
    QDialog::accept();
}

} // namespace kavio
