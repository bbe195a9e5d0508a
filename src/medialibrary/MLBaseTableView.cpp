// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLBaseTableView.h"

#include "foundation/DroppedPaths.h"
#include "medialibrary/MLTableHeaderView.h"
#include "medialibrary/MLTableModel.h"
#include "medialibrary/MLTableView.h"
#include "medialibrary/MLTableViewCell.h"
#include "platform/StringTable.h"
#include "skin/MLMapper.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QPainter>
#include <QSettings>
#include <QVBoxLayout>

namespace kavio {

// Builds a table out of a model, a view, a header and a cell painter, and leaves to virtual hooks
// what the rows mean. The constructor only wires these parts, as a hook called there would not
// reach the subclass; setup() then asks for the columns, and autosaveColumns() follows once they
// exist. Clicks, keys and drops end in hooks whose base versions do little or nothing. The colours
// in style_ start as the built-in ones and are replaced by applyStyle().
MLBaseTableView::MLBaseTableView(QWidget* parent)
    : QWidget(parent)
    , style_(MLMapper::builtInStyle())
{
    model_ = new MLTableModel(*this);
    tableView_ = new MLTableView(*this);
    header_ = new MLTableHeaderView(tableView_);
    cells_ = new MLTableViewCell(this);
    tableView_->setHorizontalHeader(header_);
    tableView_->setItemDelegate(cells_);
    tableView_->setModel(model_);

    header_->setSectionsMovable(false);
    header_->setSectionsClickable(false);
    header_->setHighlightSections(false);
    // A stretched last section would take the space left over instead of the width its column asks
    // for.
    header_->setStretchLastSection(false);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setTextElideMode(Qt::ElideRight);
    tableView_->verticalHeader()->setDefaultSectionSize(MLTableViewCell::rowHeight(tableView_->font()));

    // Until a skin's colours arrive the rows use the default library style;
    // the header keeps the platform's look.
    cells_->setColors(style_.backgroundColor, style_.textColor, style_.selectedColor);
    // The cell painter covers cells alone; the palette colours the area below the last row and
    // right of the last column.
    QPalette palette = tableView_->palette();
    palette.setColor(QPalette::Base, style_.backgroundColor);
    palette.setColor(QPalette::Window, style_.backgroundColor);
    palette.setColor(QPalette::Text, style_.textColor);
    tableView_->setPalette(palette);

    connect(tableView_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() >= 0)
            rowDoubleClicked(index.row());
    });
}

// The subclass part is already destroyed here, so hooks called during the deletion run in their
// base versions: numberOfRows() gives 0 and cellText() none.
MLBaseTableView::~MLBaseTableView()
{
    // The table goes before this view is a plain widget again: hiding it
    // would still ask the hooks for rows.
    delete tableView_;
}

void MLBaseTableView::setup()
{
    const std::vector<MLBaseTableViewColumn> list = columns();
    // The header has sections to resize only once the model has its columns, so the widths come
    // second.
    model_->setColumns(list);
    for (std::size_t i = 0; i < list.size(); ++i)
        header_->resizeSection(static_cast<int>(i), list[i].width);
    // In this order an override can lay out the widgets that setupViews() made, and then connect
    // them.
    setupViews();
    setupConstraints();
    setupBindings();
}

// An override replaces this layout rather than adding to it: a widget holds one layout, and Qt
// refuses a second.
void MLBaseTableView::setupConstraints()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tableView_);
}

void MLBaseTableView::applyStyle(const MLStyle& style)
{
    style_ = style;
    cells_->setColors(style.backgroundColor, style.textColor, style.selectedColor);
    header_->setColors(style.listviewHeaderBackgroundColor, style.listviewHeaderTextColor);
    QPalette palette = tableView_->palette();
    palette.setColor(QPalette::Base, style.backgroundColor);
    palette.setColor(QPalette::Window, style.backgroundColor);
    palette.setColor(QPalette::Text, style.textColor);
    palette.setColor(QPalette::Highlight, style.selectedColor);
    // Selected rows keep the normal text colour; only their background changes.
    palette.setColor(QPalette::HighlightedText, style.textColor);
    tableView_->setPalette(palette);
    header_->viewport()->update();
    tableView_->viewport()->update();
    update();
}

// Needs setup() first, because restoreColumns() compares the header's section count with
// columns(). The name is set before restoring since it is the settings key, and a second call
// would connect the signals twice.
void MLBaseTableView::autosaveColumns(const QString& name)
{
    autosaveName_ = name;
    restoreColumns();
    auto changed = [this] {
        if (!restoringColumns_)
            saveColumns();
    };
    connect(header_, &QHeaderView::sectionResized, this, changed);
    connect(header_, &QHeaderView::sectionMoved, this, changed);
}

// The saved bytes hold more than widths and order: Qt also packs in flags such as whether sections
// move, which restoreColumns() therefore overrides.
void MLBaseTableView::saveColumns() const
{
    QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio")).setValue(autosaveName_, header_->saveState());
}

void MLBaseTableView::restoreColumns()
{
    const QByteArray state =
        QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio")).value(autosaveName_).toByteArray();
    // Nothing saved yet, as on a first start: the widths from setup() stay.
    if (state.isEmpty())
        return;
    restoringColumns_ = true;
    // The header itself refuses a damaged state; one of another column set
    // would give the header its sections, so the state before is put back.
    const QByteArray before = header_->saveState();
    // These are read before restoreState(), which overwrites them with the saved values.
    const bool movable = header_->sectionsMovable();
    const bool clickable = header_->sectionsClickable();
    const bool indicator = header_->isSortIndicatorShown();
    // With five columns in the view and a state saved for four, restoreState() may succeed but
    // count() gives 4, so `before` is put back.
    if (!header_->restoreState(state) || header_->count() != static_cast<int>(columns().size()))
        header_->restoreState(before);
    // What the view allows stays the view's, not the saved state's.
    header_->setSectionsMovable(movable);
    header_->setSectionsClickable(clickable);
    header_->setSortIndicatorShown(indicator);
    restoringColumns_ = false;
}

void MLBaseTableView::reloadData() { model_->reload(); }

void MLBaseTableView::appendData(int oldCount, int newCount, const std::function<void()>& change)
{
    // Without growth there are no rows to announce as inserted, but `change` must still run; the
    // full reload then shows its result.
    if (newCount <= oldCount) {
        change();
        reloadData();
        return;
    }
    // The last row is inclusive: growing from 100 to 150 inserts rows 100 to 149. `change` is
    // handed over instead of run here, as a Qt model must announce an insertion before the rows
    // exist.
    model_->appendRows(oldCount, newCount - 1, change);
}

std::vector<int> MLBaseTableView::selectedRows() const { return tableView_->selectedRowList(); }

void MLBaseTableView::selectAllRows() { tableView_->selectAll(); }

// The result counts in the order of columns(), not in the order shown on screen; the first match
// wins if an identifier occurs twice.
std::optional<int> MLBaseTableView::columnIndex(const QString& columnId) const
{
    const auto& list = model_->columns();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].columnId == columnId)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

QMenu* MLBaseTableView::menuForEvent(const QPoint& pos)
{
    QMenu* menu = actionsMenu();
    if (!menu)
        return nullptr;
    // rowAt() gives -1 below the last row, which leaves the selection alone.
    const int row = tableView_->rowAt(pos.y());
    if (row >= 0) {
        const std::vector<int> selected = selectedRows();
        // The binary search relies on ascending rows. With 2, 5 and 9 selected, a click on 5 keeps
        // all three, while a click on 4 leaves only row 4 selected.
        if (!std::binary_search(selected.begin(), selected.end(), row))
            tableView_->selectOnly(row);
    }
    return menu;
}

std::optional<QString> MLBaseTableView::cellText(int, int) const { return std::nullopt; }

void MLBaseTableView::rowDoubleClicked(int) { }

// Control is tested as one bit, so Ctrl+Shift+A matches too. An override that doesn't pass
// unhandled keys on to this version loses select all.
bool MLBaseTableView::keyPressed(QKeyEvent* event)
{
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        selectAllRows();
        return true;
    }
    return false;
}

QMimeData* MLBaseTableView::mimeDataForRows(const std::vector<int>&) { return nullptr; }

Qt::DropAction MLBaseTableView::validateDrop(const MLTableDrop&) { return Qt::CopyAction; }

bool MLBaseTableView::acceptDrop(const MLTableDrop&) { return false; }

void MLBaseTableView::fillPlaylistsMenu(QMenu& menu, const std::function<std::vector<MLPlaylistName>()>& playlists,
                                        const std::function<void(std::optional<std::int64_t>)>& chosen)
{
    // Clearing deletes the entries the menu owns, and their connections with them, so refilling
    // leaves no stale playlists behind.
    menu.clear();
    // The create entry has an action of its own, so a playlist whose stored
    // id happens to be -1 is still just a playlist.
    addMenuEntry(menu, "ML.Tracks.Menu.CreateNewPlaylist", [chosen] { chosen(std::nullopt); });
    menu.addSeparator();
    if (!playlists)
        return;
    for (const MLPlaylistName& playlist : playlists()) {
        // A name is shown as it is: "&" marks no shortcut letter.
        QString title = playlist.name;
        // "R&B" becomes "R&&B", which the menu draws as "R&B".
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* item = menu.addAction(title);
        // The id is copied because the playlist list is gone by the time the entry is clicked.
        const std::int64_t id = playlist.playlistId;
        // The type is spelled out since std::int64_t can be `long` where qint64 is `long long`,
        // and QVariant tells the two apart.
        item->setData(QVariant::fromValue<qint64>(id));
        connect(item, &QAction::triggered, this, [chosen, id] { chosen(id); });
    }
}

void MLBaseTableView::setupSearchField(QLineEdit& field)
{
    field.setFrame(false);
    field.setClearButtonEnabled(false);
    field.setAutoFillBackground(true);
}

void MLBaseTableView::styleSearchField(QLineEdit& field, const MLStyle& style)
{
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, style.backgroundColor);
    palette.setColor(QPalette::Window, style.backgroundColor);
    palette.setColor(QPalette::Text, style.textColor);
    // Qt keeps the placeholder's colour in a role of its own, so setting Text would not reach it.
    palette.setColor(QPalette::PlaceholderText, style.textColor);
    field.setPalette(palette);
    field.setPlaceholderText(StringTable::text(StringTable::mediaLibrary, QStringLiteral("ML.Tracks.SearchLibrary")));
}

QAction* MLBaseTableView::addMenuEntry(QMenu& menu, const char* key, std::function<void()> action)
{
    QAction* entry = menu.addAction(StringTable::text(StringTable::mediaLibrary, QString::fromLatin1(key)));
    // The key stays the same in every language, so an entry can be found by object name whatever
    // its title.
    entry->setObjectName(QString::fromLatin1(key));
    if (action)
        connect(entry, &QAction::triggered, this, std::move(action));
    return entry;
}

std::optional<QStringList> MLBaseTableView::droppedFiles(const MLTableDrop& drop)
{
    if (drop.source || !drop.mime || !drop.mime->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = drop.mime->urls();
    const QStringList paths = DroppedPaths::of(urls);
    // URLs that yield no path at all mean this is no file drop. An empty URL list instead passes
    // through as an empty result, so callers must expect both.
    if (!urls.isEmpty() && paths.isEmpty())
        return std::nullopt;
    return paths;
}

bool MLBaseTableView::showsDropLine(const MLTableDrop&) const { return false; }

void MLBaseTableView::paintEvent(QPaintEvent*)
{
    // This shows only where the layout leaves gaps; under the base layout the table covers the
    // whole view.
    QPainter painter(this);
    painter.fillRect(rect(), style_.backgroundColor);
}

} // namespace kavio
