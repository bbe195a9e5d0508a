// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLSidebarView.h"

#include "dialogs/SelectorWrapper.h"
#include "medialibrary/MLClipboardCodec.h"
#include "medialibrary/MLSidebarModel.h"
#include "platform/StringTable.h"
#include "skin/MLMapper.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>

namespace kavio {

namespace {

// Shows the library tree and turns what the user does in it into calls of the installed handlers.
// Clicks and keys pass through selectionCommand to selectionChanged, which reports the new row. A
// right-click selects a leaf row first, because the playlist commands look up the selected
// playlist when they run. A drop is matched to a row by dropTarget, then dropEvent sorts its
// payload into track ids and texts. The colours in style_ feed both the palette and drawBranches,
// and quietSelection_ mutes the reports while setPlaylists replaces rows.
QString ml(const char* key) { return StringTable::text(StringTable::mediaLibrary, QString::fromUtf8(key)); }

// Pixels at a row's top and bottom edges that count as "between rows".
constexpr int betweenRowsMargin = 2;

QFont rowFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

} // namespace

MLSidebarView::MLSidebarView()
    : model_(new MLSidebarModel)
    , style_(MLMapper::builtInStyle())
{
    // The view becomes the model's parent, so the model is deleted with it. setModel also creates
    // the selection model that the calls below use.
    model_->setParent(this);
    setModel(model_);
    // Hidden before the font is set: a shown header measures its titles
    // in bold as the font changes, a face loaded only for that.
    setHeaderHidden(true);
    // Starts at 10 pixels; the first applyStyle raises this to 12.
    setFont(rowFont(10));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(false);
    setAnimated(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    applyColours();
    expandAll();
    // selectItemHandler can't be installed yet, so this first selection reaches nobody.
    selectDefaultItem();
}

MLSidebarView::~MLSidebarView() = default;

void MLSidebarView::selectDefaultItem()
{
    // Goes by position: the model's first top-level row must be the local library and its first
    // child Audio. Putting another row there would change what is selected here.
    const QModelIndex first = model_->index(0, 0);
    expand(first);
    const QModelIndex audio = model_->index(0, 0, first);
    if (!audio.isValid())
        return;
    // Passes through selectionChanged, so selectItemHandler hears of it unless Audio was selected
    // already or quietSelection_ is set.
    selectionModel()->setCurrentIndex(audio, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(audio);
}

// The selected playlist is copied out before the model changes and looked up by id afterwards,
// since the item and index it had belong to the old rows.
void MLSidebarView::setPlaylists(const std::vector<MLPlaylistName>& playlists)
{
    const auto kept = selectedPlaylist();
    // Held until the end, so neither the loss of the old row nor its reselection calls
    // selectItemHandler.
    quietSelection_ = true;
    model_->setPlaylists(playlists);
    expand(model_->indexOf(model_->playlistsItem()));
    if (kept) {
        MLSidebarViewItem* section = model_->playlistsItem();
        for (int row = 0; section && row < section->childCount(); ++row) {
            MLSidebarViewItem* child = section->child(row);
            // The id decides, not the name or the row: playlist 7 is found again after a rename or
            // a move from row 0 to row 3. If it is gone, no other row is chosen here.
            if (child->item().playlistId == kept->playlistId) {
                selectionModel()->setCurrentIndex(model_->indexOf(child),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                break;
            }
        }
    }
    quietSelection_ = false;
}

void MLSidebarView::applyStyle(const MLStyle& style)
{
    style_ = style;
    setFont(rowFont(12));
    applyColours();
    viewport()->update();
}

// Works on a copy of the current palette, so roles not named here keep their colours. Highlighted
// text gets the plain text colour, so a selected row stands out by its background.
void MLSidebarView::applyColours()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, style_.backgroundColor);
    palette.setColor(QPalette::Window, style_.backgroundColor);
    palette.setColor(QPalette::Text, style_.textColor);
    palette.setColor(QPalette::WindowText, style_.textColor);
    palette.setColor(QPalette::ButtonText, style_.textColor);
    palette.setColor(QPalette::Highlight, style_.selectedColor);
    palette.setColor(QPalette::HighlightedText, style_.textColor);
    setPalette(palette);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

// Returns a copy of the row's data, so the caller may keep it while the model's rows are replaced.
// setPlaylists and the menu commands depend on this.
std::optional<MLSidebarViewItemType> MLSidebarView::selectedItem() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    MLSidebarViewItem* item = model_->itemAt(rows.front());
    if (!item)
        return std::nullopt;
    return item->item();
}

std::optional<MLPlaylistName> MLSidebarView::selectedPlaylist() const
{
    const auto item = selectedItem();
    if (!item || item->kind != Kind::playlist)
        return std::nullopt;
    return MLPlaylistName{item->playlistId, item->playlistName};
}

void MLSidebarView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // A change that only deselects has no newly selected indexes and is not reported; neither is
    // one made during setPlaylists.
    if (quietSelection_ || selected.indexes().isEmpty())
        return;
    MLSidebarViewItem* item = model_->itemAt(selected.indexes().front());
    if (item && selectItemHandler)
        selectItemHandler(item->item());
}

QItemSelectionModel::SelectionFlags MLSidebarView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (index.isValid() && !(model_->flags(index) & Qt::ItemIsSelectable))
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

// ----------------------------------------------------------------- menus

QMenu* MLSidebarView::menuFor(const QModelIndex& index)
{
    MLSidebarViewItem* item = model_->itemAt(index);
    if (!item)
        return nullptr;
    switch (item->item().kind) {
    case Kind::playlist:
        return playlistActionsMenu();
    case Kind::audio:
        return songsActionsMenu();
    case Kind::section:
        return item->item().sectionId == MLSidebarModel::playlistsSection ? addPlaylistMenu() : nullptr;
    default:
        return nullptr;
    }
}

void MLSidebarView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    MLSidebarViewItem* item = model_->itemAt(index);
    // Accepted in every case: a click outside the rows shows no menu at all
    // (not the window's).
    event->accept();
    if (!item)
        return;
    // The playlist commands act on the selected row, so it is selected before the menu opens. A
    // section with a child list, even an empty one, leaves the earlier selection in place.
    if (!item->hasChildren())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (QMenu* menu = menuFor(index))
        menu->popup(event->globalPos());
}

QMenu* MLSidebarView::addPlaylistMenu()
{
    if (!addPlaylistMenu_) {
        addPlaylistMenu_ = new QMenu(this);
        // A QPointer turns null when the view is deleted, so a command that runs after that does
        // nothing.
        QPointer<MLSidebarView> self(this);
        SelectorWrapper::attach(addPlaylistMenu_->addAction(ml("ML.Tracks.Menu.CreateNewPlaylist")), [self](QAction*) {
            if (self && self->createNewPlaylistHandler)
                self->createNewPlaylistHandler({}, {});
        });
    }
    return addPlaylistMenu_;
}

QMenu* MLSidebarView::playlistActionsMenu()
{
    if (playlistActionsMenu_)
        return playlistActionsMenu_;
    playlistActionsMenu_ = new QMenu(this);
    QMenu* menu = playlistActionsMenu_;
    QPointer<MLSidebarView> self(this);
    // Each command works on the selected playlist (the right-clicked row);
    // without one it does nothing.
    const auto withPlaylist = [self](auto body) {
        // The playlist is looked up when the command runs, not when the menu is built, so one
        // cached menu serves whichever playlist is selected. It is a copy, which stays valid if a
        // handler replaces the rows.
        return [self, body](QAction*) {
            if (!self)
                return;
            if (const auto playlist = self->selectedPlaylist())
                body(*self, *playlist);
        };
    };
    SelectorWrapper::attach(menu->addAction(ml("ML.Sidebar.Menu.Play")),
                            withPlaylist([](MLSidebarView& view, const MLPlaylistName& playlist) {
                                if (view.playPlaylist)
                                    view.playPlaylist(playlist.playlistId);
                            }));
    SelectorWrapper::attach(menu->addAction(ml("ML.Sidebar.Menu.Enqueue")),
                            withPlaylist([](MLSidebarView& view, const MLPlaylistName& playlist) {
                                if (view.enqueuePlaylist)
                                    view.enqueuePlaylist(playlist.playlistId);
                            }));
    menu->addSeparator();
    SelectorWrapper::attach(menu->addAction(ml("ML.Sidebar.Menu.RenamePlaylist")),
                            withPlaylist([](MLSidebarView& view, const MLPlaylistName& playlist) {
                                if (view.renamePlaylistHandler)
                                    view.renamePlaylistHandler(playlist.playlistId, playlist.name);
                            }));
    SelectorWrapper::attach(menu->addAction(ml("ML.Sidebar.Menu.AddNewPlaylist")),
                            withPlaylist([](MLSidebarView& view, const MLPlaylistName&) {
                                if (view.createNewPlaylistHandler)
                                    view.createNewPlaylistHandler({}, {});
                            }));
    menu->addSeparator();
    SelectorWrapper::attach(menu->addAction(ml("ML.Sidebar.Menu.DeletePlaylist")),
                            withPlaylist([](MLSidebarView& view, const MLPlaylistName& playlist) {
                                if (view.deletePlaylistHandler)
                                    view.deletePlaylistHandler(playlist.playlistId);
                                // Moves off the playlist's row to Audio, which selectionChanged
                                // reports to selectItemHandler.
                                view.selectDefaultItem();
                            }));
    return menu;
}

QMenu* MLSidebarView::songsActionsMenu()
{
    if (songsActionsMenu_)
        return songsActionsMenu_;
    songsActionsMenu_ = new QMenu(this);
    QMenu* menu = songsActionsMenu_;
    QPointer<MLSidebarView> self(this);
    // Takes a pointer to the member, not the handler's value, so a handler installed or replaced
    // after the menu is built is the one called.
    const auto call = [self](std::function<void()> MLSidebarView::*handler) {
        return [self, handler](QAction*) {
            if (self && (*self).*handler)
                ((*self).*handler)();
        };
    };
    SelectorWrapper::attach(menu->addAction(ml("ML.Sidebar.Menu.PlayAll")), call(&MLSidebarView::playAll));
    SelectorWrapper::attach(menu->addAction(ml("ML.Sidebar.Menu.EnqueueAll")), call(&MLSidebarView::enqueueAll));
    menu->addSeparator();
    SelectorWrapper::attach(menu->addAction(ml("ML.Tracks.RemoveAllDead")), call(&MLSidebarView::removeDeadItems));
    return menu;
}

// ----------------------------------------------------------------- drops

MLSidebarViewItem* MLSidebarView::dropTarget(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    MLSidebarViewItem* item = model_->itemAt(index);
    if (!item || item->item().kind != Kind::playlist)
        return nullptr;
    const QRect rect = visualRect(index);
    // QRect::bottom is top + height - 1. A row with top 40 and height 20 ends at 59, so y from 42
    // to 57 hits it, while 40, 41, 58 and 59 count as between rows.
    if (pos.y() < rect.top() + betweenRowsMargin || pos.y() > rect.bottom() - betweenRowsMargin)
        return nullptr;
    return item;
}

void MLSidebarView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(MLClipboardCodec::mimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MLSidebarView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(MLClipboardCodec::mimeType()) &&
        dropTarget(event->position().toPoint())) {
        // Forced to copy whatever the source proposed, so the source isn't told that its rows have
        // moved away.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MLSidebarView::dragLeaveEvent(QDragLeaveEvent* event) { event->accept(); }

// Checks row and payload afresh rather than relying on the last move event. One payload has one
// source, so at most one of trackIds and texts is filled.
void MLSidebarView::dropEvent(QDropEvent* event)
{
    MLSidebarViewItem* target = dropTarget(event->position().toPoint());
    const auto payload = event->mimeData() ? MLClipboardCodec::read(*event->mimeData()) : std::nullopt;
    if (!target || !payload) {
        event->ignore();
        return;
    }
    std::vector<std::int64_t> trackIds;
    QStringList texts;
    for (const auto& item : payload->items) {
        switch (payload->source) {
        case MLClipboardCodec::Source::songs:
            if (item.id)
                trackIds.push_back(*item.id);
            break;
        case MLClipboardCodec::Source::playlist:
            // Its ids are row numbers of that pane, not tracks.
            if (!item.path.isEmpty())
                texts << item.path;
            else if (!item.url.isEmpty())
                texts << item.url;
            break;
        case MLClipboardCodec::Source::radio:
            if (!item.url.isEmpty())
                texts << item.url;
            break;
        }
    }
    if (addToPlaylistHandler)
        addToPlaylistHandler(target->item().playlistId, trackIds, texts);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// ----------------------------------------------------------------- painting

void MLSidebarView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const bool selected = selectionModel()->isSelected(index);
    // Fills the indentation area as well, so the selection colour covers the space before the
    // row's text.
    painter->fillRect(rect, selected ? style_.selectedColor : style_.backgroundColor);
    if (!model_->hasChildren(index))
        return;
    // The disclosure triangle in the text colour, in the last indentation
    // step before the row's text.
    const int size = qMax(4, qMin(rect.height(), indentation()) / 3);
    // Centred half an indentation step before the right edge. With a rect 18 high and an
    // indentation of 20, size is 18 / 3 = 6; when the smaller of the two is below 12, the minimum
    // of 4 applies.
    const QPoint centre(rect.right() - indentation() / 2, rect.center().y());
    QPolygon triangle;
    // Points down when expanded, right when collapsed. For size 6 the expanded one runs from x - 6
    // to x + 6 at y - 3, with its tip at y + 4.
    if (isExpanded(index))
        triangle << QPoint(centre.x() - size, centre.y() - size / 2) << QPoint(centre.x() + size, centre.y() - size / 2)
                 << QPoint(centre.x(), centre.y() + size / 2 + 1);
    else
        triangle << QPoint(centre.x() - size / 2, centre.y() - size) << QPoint(centre.x() - size / 2, centre.y() + size)
                 << QPoint(centre.x() + size / 2 + 1, centre.y());
    // Keeps the hint, pen and brush from leaking into what the caller paints next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(style_.textColor);
    painter->drawPolygon(triangle);
    painter->restore();
}

} // namespace kavio
