// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLRadioView.h"

#include "dialogs/ProgressPanel.h"
#include "medialibrary/MLClipboardCodec.h"
#include "medialibrary/MLTableHeaderView.h"
#include "medialibrary/MLTableView.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace kavio {

namespace {

// Shows the directory's stations in a table, with a search field, a country pop-up and a notice
// for failures. Loading the countries leads on to the top-voted stations; searches, country
// choices and retries also end in requestStations, whose generation number lets stationsLoaded
// drop answers that came too late. The client stores a failure's reason in listFailure_, which the
// answer callbacks read, so it must report the failure before it delivers the list. Table rows are
// indexes into stations_, and the play, enqueue, playlist, drag and vote actions take their
// station from there.
QString mlText(const char* key) { return StringTable::text(StringTable::mediaLibrary, QString::fromLatin1(key)); }

using ColumnInfo = MLBaseTableViewColumn::Entry;

// The entries must stand in the order of the Column enumeration, because columnId uses the column
// as an index here. A new column also needs its case in cellText.
constexpr std::array<ColumnInfo, MLRadioView::columnCount> columnInfos{{
    {"name", "ML.Radio.Header.Name", 250},
    {"homepage", "ML.Radio.Header.HomePage", 250},
    {"country", "ML.Radio.Header.Country", 150},
    {"language", "ML.Radio.Header.Language", 100},
    {"votes", "ML.Radio.Header.Votes", 100},
    {"codec", "ML.Radio.Header.Codec", 40},
    {"bitrate", "ML.Radio.Header.Bitrate", 60},
}};

} // namespace

MLRadioView::MLRadioView(QWidget* parent)
    : MLRadioView(Options{}, parent)
{
}

// The label and the button are children of the notice bar, so noticeBar_ must be declared before
// them in the class: members are initialised in order of declaration.
MLRadioView::MLRadioView(Options options, QWidget* parent)
    : MLBaseTableView(parent)
    , options_(std::move(options))
    , searchField_(new QLineEdit(this))
    , countriesButton_(new QComboBox(this))
    , noticeBar_(new QWidget(this))
    , noticeLabel_(new QLabel(noticeBar_))
    , retryButton_(new QPushButton(noticeBar_))
{
    // Each edit restarts this one-shot timer, so a search goes out only once typing has paused for
    // searchDelayMs.
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(options_.searchDelayMs);
    // Comes last, because the set-up steps use the widgets created above.
    setup();
}

MLRadioView::~MLRadioView()
{
    // The client goes first: nothing it still has running calls back.
    client_.reset();
    // The panel has no parent widget that would delete it. The guarded pointer is null if the
    // panel is already gone, and deleting null does nothing.
    delete progressPanel_.data();
}

QString MLRadioView::columnId(Column column)
{
    if (column < 0 || column >= columnCount)
        return {};
    return QString::fromLatin1(columnInfos[static_cast<std::size_t>(column)].id);
}

// ----------------------------------------------------------------- building

std::vector<MLBaseTableViewColumn> MLRadioView::columns() const
{
    return MLBaseTableViewColumn::fromEntries(columnInfos);
}

void MLRadioView::setupViews()
{
    setupSearchField(*searchField_);
    // Only the user's edits search; the field cleared by a country choice
    // does not.
    connect(searchField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        pendingSearch_ = text;
        searchTimer_.start();
    });
    connect(&searchTimer_, &QTimer::timeout, this, [this] { search(pendingSearch_); });

    // The stations keep the directory's order: no column sorts.
    headerView()->setSectionsClickable(false);
    headerView()->setSortIndicatorShown(false);
    autosaveColumns(autosaveName);

    // Shown when the directory can't be reached: the reason, and a way to
    // ask again.
    noticeLabel_->setTextFormat(Qt::PlainText);
    noticeLabel_->setWordWrap(true);
    retryButton_->setText(mlText("ML.Radio.TryAgain"));
    connect(retryButton_, &QPushButton::clicked, this, &MLRadioView::tryAgain);
    noticeBar_->hide();

    countriesButton_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    countriesButton_->setMinimumContentsLength(12);
    // activated comes only from the user's choice, so filling the pop-up in countriesLoaded
    // doesn't start a search.
    connect(countriesButton_, &QComboBox::activated, this, &MLRadioView::countryChosen);

    // The clicked row of a context menu is taken before the table shows it.
    tableView()->viewport()->installEventFilter(this);
    tableView()->installEventFilter(this);
}

void MLRadioView::setupConstraints()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 5, 0, 0);
    layout->setSpacing(5);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(5, 0, 5, 0);
    row->setSpacing(5);
    row->addWidget(searchField_, 1, Qt::AlignVCenter);
    row->addWidget(countriesButton_, 0, Qt::AlignVCenter);
    layout->addLayout(row);
    auto* notice = new QHBoxLayout(noticeBar_);
    notice->setContentsMargins(5, 0, 5, 0);
    notice->addWidget(noticeLabel_, 1);
    notice->addWidget(retryButton_, 0, Qt::AlignVCenter);
    // While hidden the bar takes no room in the layout, and the table gets the whole space.
    layout->addWidget(noticeBar_);
    layout->addWidget(tableView(), 1);
}

void MLRadioView::setupBindings()
{
    // The client's loading callbacks are connected when it is made.
}

// Makes the client on first use and sets its callbacks before anyone can send a request through
// it. The callbacks hold a guarded pointer, so a call that comes after the view is gone does
// nothing.
MLRadioClient& MLRadioView::client()
{
    if (!client_) {
        client_ = std::make_unique<MLRadioClient>(options_.client);
        QPointer<MLRadioView> self(this);
        client_->showLoadingWindow = [self] {
            if (self)
                self->showLoadingWindow();
        };
        client_->hideLoadingWindow = [self] {
            if (self)
                self->hideLoadingWindow();
        };
        // Only noted here. The answer's own callback reads it to tell a failed list from one that
        // is really empty.
        client_->listFailed = [self](const QString& reason) {
            if (self)
                self->listFailure_ = reason;
        };
    }
    return *client_;
}

// ----------------------------------------------------------------- loading

void MLRadioView::loadCountriesIfNeeded()
{
    // The count is 0 until the first answer. Even a failed answer leaves the empty item, so after
    // that only tryAgain asks for the countries again.
    if (countriesButton_->count() > 0)
        return;
    requestCountries();
}

void MLRadioView::requestCountries()
{
    QPointer<MLRadioView> self(this);
    MLRadioClient& directory = client();
    // Cleared before the request goes out; clearing afterwards could wipe a failure that was
    // reported at once.
    listFailure_.clear();
    directory.fetchCountries([self](std::vector<MLRadioCountryModel> countries) {
        if (!self)
            return;
        // Must be read before countriesLoaded, which requests the top stations and thereby clears
        // listFailure_.
        self->countriesFailed_ = !self->listFailure_.isEmpty();
        self->countriesLoaded(countries);
    });
}

void MLRadioView::countriesLoaded(const std::vector<MLRadioCountryModel>& countries)
{
    countriesButton_->clear();
    // The empty item stands for all countries; a pop-up holds one item per
    // title, so a name that comes twice (or is empty) adds nothing.
    QSet<QString> titles{QString()};
    countriesButton_->addItem(QString());
    // The names "France", "", "France" give two items: the empty one added above and one "France".
    for (const MLRadioCountryModel& country : countries) {
        if (titles.contains(country.name))
            continue;
        titles.insert(country.name);
        countriesButton_->addItem(country.name);
    }
    countriesButton_->setCurrentIndex(0);
    emit countriesShown();
    loadTopStations();
}

void MLRadioView::loadTopStations()
{
    requestStations(
        [](MLRadioClient& client, MLRadioClient::Stations done) { client.fetchTopVotedStations(std::move(done)); });
}

// Without a name and without a country there is nothing to search for, so the top-voted list is
// shown. "jazz" with no country, or no name with "France", goes to the directory's search.
void MLRadioView::search(const std::optional<QString>& name)
{
    // Copied into the request, so that a retry repeats the same search even if another country has
    // been chosen since.
    const QString country = selectedCountry_;
    if (!name.value_or(QString()).isEmpty() || !country.isEmpty()) {
        requestStations([name, country](MLRadioClient& client, MLRadioClient::Stations done) {
            client.searchStations(name, country, std::move(done));
        });
        return;
    }
    loadTopStations();
}

// The single way to load stations. The request is a function rather than a finished call, so it
// can be kept and run again by tryAgain.
void MLRadioView::requestStations(const std::function<void(MLRadioClient&, MLRadioClient::Stations)>& request)
{
    // If request 4 is still running when 5 starts, the answer to 4 no longer matches the counter
    // and is dropped, whichever arrives first.
    const std::uint64_t generation = ++requestGeneration_;
    // On a retry the argument is lastRequest_ itself, and the assignment then changes nothing.
    lastRequest_ = request;
    listFailure_.clear();
    QPointer<MLRadioView> self(this);
    request(client(), [self, generation](std::vector<MLRadioStationModel> stations) {
        if (self)
            self->stationsLoaded(generation, std::move(stations));
    });
}

void MLRadioView::stationsLoaded(std::uint64_t generation, std::vector<MLRadioStationModel> stations)
{
    // An answer to a request that a newer one replaced is not shown.
    if (generation != requestGeneration_)
        return;
    // Reached only by the newest request, so a late answer can neither raise nor clear the notice.
    if (listFailure_.isEmpty())
        hideUnreachable();
    else
        showUnreachable(listFailure_);
    // Has to be in place before reloadData, since numberOfRows and cellText read from it.
    stations_ = std::move(stations);
    reloadData();
    emit stationsShown();
}

void MLRadioView::countryChosen(int index)
{
    if (index < 0)
        return;
    // Set before search(), which reads it. The first item's text is empty, so choosing it leads
    // back to the top-voted stations.
    selectedCountry_ = countriesButton_->itemText(index);
    // The country wins over a search still waiting to be typed out.
    searchTimer_.stop();
    searchField_->clear();
    search(std::nullopt);
}

void MLRadioView::showUnreachable(const QString& reason)
{
    noticeLabel_->setText(mlText("ML.Radio.Unreachable") + ": " + reason);
    noticeBar_->show();
}

QString MLRadioView::unreachableText() const { return noticeLabel_->text(); }

// Clearing the text as well keeps unreachableText() empty while no notice is shown.
void MLRadioView::hideUnreachable()
{
    noticeBar_->hide();
    noticeLabel_->clear();
}

void MLRadioView::tryAgain()
{
    // The notice goes away at once; stationsLoaded brings it back if the new attempt fails too.
    hideUnreachable();
    // The countries come first when they failed (their answer lists the
    // top-voted stations next); else the request that failed goes again.
    if (countriesFailed_ || countriesButton_->count() == 0) {
        requestCountries();
        return;
    }
    // Empty until the first station request has been made.
    if (lastRequest_)
        requestStations(lastRequest_);
    else
        loadTopStations();
}

// ----------------------------------------------------------------- loading window

void MLRadioView::showLoadingWindow()
{
    // Several requests may ask for the window; a panel still in the created state serves them all.
    if (progressPanel_ && progressPanel_->state() == ProgressPanel::State::created)
        return;
    // deleteLater waits for the event loop, so code of the old panel that is still on the stack
    // can finish first.
    if (progressPanel_)
        progressPanel_->deleteLater();
    auto* panel = new ProgressPanel;
    panel->setWindowTitle(mlText("ML.Radio.FetchRadioData.Title"));
    QPointer<MLRadioView> self(this);
    // Uses client_ directly, because client() would make a new client just to cancel nothing.
    panel->cancelButtonAction = [self] {
        if (self && self->client_)
            self->client_->cancel();
    };
    // Stored before the panel is shown, so that a hideLoadingWindow arriving meanwhile finds it.
    progressPanel_ = panel;
    panel->performShowModal();
}

void MLRadioView::hideLoadingWindow()
{
    // The pointer is kept after closing: the next showLoadingWindow replaces the panel if its
    // state has moved on, and the destructor deletes the last one.
    if (progressPanel_)
        progressPanel_->performCloseModal();
}

// ----------------------------------------------------------------- table

int MLRadioView::numberOfRows() const { return static_cast<int>(stations_.size()); }

// Gives none outside the table, which differs from a station's empty text. Votes and bitrate are
// written as plain decimal numbers.
std::optional<QString> MLRadioView::cellText(int column, int row) const
{
    if (row < 0 || row >= numberOfRows() || column < 0 || column >= columnCount)
        return std::nullopt;
    const MLRadioStationModel& station = stations_[static_cast<std::size_t>(row)];
    switch (static_cast<Column>(column)) {
    case name:
        return station.name;
    case homepage:
        return station.homepage;
    case country:
        return station.country;
    case language:
        return station.language;
    case votes:
        return QString::number(station.votes);
    case codec:
        return station.codec;
    case bitrate:
        return QString::number(station.bitrate);
    // Can't be reached after the range check; it is listed so that the switch names every
    // enumerator.
    case columnCount:
        break;
    }
    return QString();
}

// A row outside the list does nothing. The play is reported even when no playSelected handler is
// set.
void MLRadioView::rowDoubleClicked(int row)
{
    if (row < 0 || row >= numberOfRows())
        return;
    const MLRadioStationModel& station = stations_[static_cast<std::size_t>(row)];
    // The directory counts the play; the stream played is the station's own
    // URL, whatever that answer says (or whether it comes at all).
    client().click(station.stationuuid);
    if (playSelected)
        playSelected(QStringList{station.url}, std::nullopt);
}

// Only the stream URLs travel, marked with the radio source; the other fields of each item stay
// empty. Rows outside the list are skipped.
QMimeData* MLRadioView::mimeDataForRows(const std::vector<int>& rows)
{
    MLClipboardCodec::Payload payload;
    payload.source = MLClipboardCodec::Source::radio;
    for (int row : rows) {
        if (row >= 0 && row < numberOfRows())
            payload.items.push_back({std::nullopt, QString(), stations_[static_cast<std::size_t>(row)].url});
    }
    return MLClipboardCodec::toMimeData(payload);
}

Qt::DropAction MLRadioView::validateDrop(const MLTableDrop&)
{
    // The directory's list takes nothing dropped on it.
    return Qt::IgnoreAction;
}

// Remembers the row under the mouse for voteForClickedRow. It only looks at the event, and the
// result is the base class's.
bool MLRadioView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // Mouse positions are relative to the viewport, as rowAt expects. Below the last row rowAt
        // gives -1, which is stored as none.
        if (watched == tableView()->viewport() && menuEvent->reason() == QContextMenuEvent::Mouse) {
            const int row = tableView()->rowAt(menuEvent->pos().y());
            clickedRow_ = row >= 0 && row < numberOfRows() ? std::optional<int>(row) : std::nullopt;
        } else if (watched == tableView()) {
            // A menu event sent to the table itself, as from the keyboard, has no clicked row, so
            // an earlier one must not linger.
            clickedRow_.reset();
        }
    }
    return MLBaseTableView::eventFilter(watched, event);
}

// ----------------------------------------------------------------- actions

QStringList MLRadioView::selectedUrls() const
{
    QStringList urls;
    for (int row : selectedRows()) {
        if (row >= 0 && row < numberOfRows())
            urls << stations_[static_cast<std::size_t>(row)].url;
    }
    return urls;
}

// With nothing selected the handler is still called, with an empty list.
void MLRadioView::playSelectedRows()
{
    if (playSelected)
        playSelected(selectedUrls(), std::nullopt);
}

void MLRadioView::enqueueSelectedRows()
{
    if (enqueueSelected)
        enqueueSelected(selectedUrls());
}

// Votes for the row the menu was opened on, which need not be selected. The upper bound is tested
// again because the list may have become shorter since; eventFilter already refused negative rows.
void MLRadioView::voteForClickedRow()
{
    if (!clickedRow_ || *clickedRow_ >= numberOfRows())
        return;
    QPointer<MLRadioView> self(this);
    client().vote(stations_[static_cast<std::size_t>(*clickedRow_)].stationuuid,
                  [self](bool, std::optional<QString> message) {
                      // The success flag is ignored: the box appears only when the client passes a
                      // message.
                      if (self && message)
                          self->showVoteRefused(*message);
                  });
}

void MLRadioView::showVoteRefused(const QString& message)
{
    QMessageBox alert(QMessageBox::Information, QString(), message, QMessageBox::NoButton, this);
    // The directory's text, never markup.
    alert.setTextFormat(Qt::PlainText);
    // The box was made without standard buttons so that its one button can carry the text from the
    // string table.
    alert.addButton(mlText("ML.Dialog.OK"), QMessageBox::AcceptRole);
    // Blocks here until the box is closed, while other events are still handled.
    alert.exec();
}

QMenu* MLRadioView::actionsMenu() { return songActionsMenu(); }

// Built on first use and then reused; the view owns it as its parent. Entries read the selection
// or the clicked row when triggered, so the menu needs no rebuilding when the list changes.
QMenu* MLRadioView::songActionsMenu()
{
    if (songActionsMenu_)
        return songActionsMenu_;
    auto* menu = new QMenu(this);
    addMenuEntry(*menu, "ML.Tracks.PlaySelected", [this] { playSelectedRows(); });
    addMenuEntry(*menu, "ML.Tracks.EnqueueSelected", [this] { enqueueSelectedRows(); });
    menu->addSeparator();
    // The entry has no action of its own; it only opens the submenu.
    addMenuEntry(*menu, "ML.Tracks.AddToPlaylist", {})->setMenu(playlistsMenu());
    menu->addSeparator();
    addMenuEntry(*menu, "ML.Tracks.SelectAll", [this] { selectAllRows(); });
    menu->addSeparator();
    addMenuEntry(*menu, "ML.Radio.Vote", [this] { voteForClickedRow(); });
    songActionsMenu_ = menu;
    return menu;
}

QMenu* MLRadioView::playlistsMenu()
{
    if (playlistsMenu_)
        return playlistsMenu_;
    playlistsMenu_ = new QMenu(this);
    playlistsMenu_->setObjectName(QStringLiteral("SubMenu"));
    // Filled anew each time it opens.
    connect(playlistsMenu_, &QMenu::aboutToShow, this, &MLRadioView::rebuildPlaylistsMenu);
    return playlistsMenu_;
}

void MLRadioView::rebuildPlaylistsMenu()
{
    // No id means that a new playlist was chosen. The URLs are gathered at the moment of the
    // choice, not when the menu opens, and either handler may be unset, in which case nothing
    // happens.
    fillPlaylistsMenu(*playlistsMenu(), allPlaylists, [this](std::optional<std::int64_t> id) {
        if (!id) {
            if (createPlaylistWithItems)
                createPlaylistWithItems({}, selectedUrls());
        } else if (addItemsToPlaylist) {
            addItemsToPlaylist(*id, {}, selectedUrls());
        }
    });
}

// ----------------------------------------------------------------- style

void MLRadioView::applyStyle(const MLStyle& style)
{
    MLBaseTableView::applyStyle(style);
    styleSearchField(*searchField_, style);
    // The notice stands on the pane's background: it takes the skin's text
    // colour, or it would be dark on dark with most skins.
    QPalette palette = noticeLabel_->palette();
    // Changes one role in a copy of the label's palette, so the other colours stay and the copy
    // must be set back.
    palette.setColor(QPalette::WindowText, style.textColor);
    noticeLabel_->setPalette(palette);
}

} // namespace kavio
