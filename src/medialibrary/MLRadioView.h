// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ProgressPanel.h"
#include "medialibrary/MLBaseTableView.h"
#include "medialibrary/MLPlaylistName.h"
#include "medialibrary/MLRadioClient.h"
#include "medialibrary/MLRadioCountryModel.h"
#include "medialibrary/MLRadioStationModel.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kavio {

// The internet-radio pane of the library window: a search field and a
// countries pop-up above a table of the directory's stations. Typing
// searches by name 0.5 s after the last key, choosing a country lists that
// country's stations (and drops a search still waiting to be typed out);
// the rows can be played, queued, added to a library playlist, dragged out
// (as their stream URLs only) and voted for. A list request that runs for a
// second shows a loading window whose Cancel ends it. When the directory
// can't be reached, a line above the table tells why ("Can't reach the
// radio directory" and the error's text) beside a Try Again button; no
// request ever waits on the main thread, so a hanging directory leaves the
// window answering.
//
// Every text from the directory (station names, countries, the message of a
// refused vote) is shown as plain text; the client hands on only stations
// whose stream is http or https. Only the answer of the newest request
// reaches the table: one that a newer request superseded never blanks it.
//
// The pane talks to the directory through its own client, made the first
// time the pane needs the directory, so a library window that never shows
// the pane asks no name server for the directory. Requests leave the pane
// through the callbacks its owner installs; an unset callback makes its
// action do nothing.
//
// Main thread only; callbacks are called synchronously on it.
class MLRadioView : public MLBaseTableView {
    Q_OBJECT
public:
    struct Options {
        MLRadioClient::Options client; // how to reach the directory
        int searchDelayMs = 500; // debounce of the search field
    };

    // The columns, in order.
    enum Column { name, homepage, country, language, votes, codec, bitrate, columnCount };

    explicit MLRadioView(QWidget* parent = nullptr);
    explicit MLRadioView(Options options, QWidget* parent = nullptr);
    ~MLRadioView() override;

    // The user defaults key under which the table's column widths are kept.
    static inline const QString autosaveName = QStringLiteral("MLRadioViewAutoSave");
    static QString columnId(Column column);

    // What the pane asks of its owner.
    std::function<void(const std::vector<std::int64_t>& trackIds, const QStringList& urls)> createPlaylistWithItems;
    std::function<void(std::int64_t playlistId, const std::vector<std::int64_t>& trackIds, const QStringList& urls)>
        addItemsToPlaylist;
    std::function<std::vector<MLPlaylistName>()> allPlaylists;
    std::function<void(const QStringList& urls, std::optional<int> startIndex)> playSelected;
    std::function<void(const QStringList& urls)> enqueueSelected;

    // The directory client; made (and its server discovery started) on the
    // first call.
    MLRadioClient& client();
    bool hasClient() const { return client_ != nullptr; }

    // The pane was brought into the window: while the countries pop-up has
    // no items, the countries are requested (then the top-voted stations).
    void loadCountriesIfNeeded();
    // Fills the countries pop-up (an empty item for all countries, then one
    // item per country name), then loads the top-voted stations.
    void countriesLoaded(const std::vector<MLRadioCountryModel>& countries);
    void loadTopStations();
    // Searches by name within the chosen country; without a name (or with
    // an empty one and no country) it lists the top-voted stations.
    void search(const std::optional<QString>& name);

    // The context menu's actions.
    void playSelectedRows();
    void enqueueSelectedRows();
    void voteForClickedRow();
    // The row of the last context-menu click; none when it was below the
    // rows or the menu came from the keyboard.
    std::optional<int> clickedRow() const { return clickedRow_; }

    const std::vector<MLRadioStationModel>& stations() const { return stations_; }
    const QString& selectedCountry() const { return selectedCountry_; }
    QLineEdit* searchField() const { return searchField_; }
    QComboBox* countriesButton() const { return countriesButton_; }
    // The line that tells the directory can't be reached, its text and its
    // Try Again button (which asks again for what failed).
    QWidget* unreachableNotice() const { return noticeBar_; }
    QString unreachableText() const;
    QPushButton* tryAgainButton() const { return retryButton_; }
    void tryAgain();
    // Whether typed text is still waiting for its search.
    bool hasPendingSearch() const { return searchTimer_.isActive(); }
    // The loading window shown or last asked for; none before the first.
    ProgressPanel* progressPanel() const { return progressPanel_; }
    // The context menu and its playlists submenu (built on first use).
    QMenu* songActionsMenu();
    QMenu* playlistsMenu();

    // MLBaseTableView
    void applyStyle(const MLStyle& style) override;
    int numberOfRows() const override;
    std::optional<QString> cellText(int column, int row) const override;
    void rowDoubleClicked(int row) override;
    QMimeData* mimeDataForRows(const std::vector<int>& rows) override;
    Qt::DropAction validateDrop(const MLTableDrop& drop) override;

signals:
    // The table's rows were replaced by an answer of the directory.
    void stationsShown();
    // The countries pop-up was filled.
    void countriesShown();

protected:
    std::vector<MLBaseTableViewColumn> columns() const override;
    QMenu* actionsMenu() override;
    void setupViews() override;
    void setupConstraints() override;
    void setupBindings() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void countryChosen(int index);
    void requestCountries();
    void requestStations(const std::function<void(MLRadioClient&, MLRadioClient::Stations)>& request);
    void stationsLoaded(std::uint64_t generation, std::vector<MLRadioStationModel> stations);
    QStringList selectedUrls() const;
    void rebuildPlaylistsMenu();
    void showLoadingWindow();
    void hideLoadingWindow();
    void showVoteRefused(const QString& message);
    void showUnreachable(const QString& reason);
    void hideUnreachable();

    Options options_;
    std::unique_ptr<MLRadioClient> client_;
    QLineEdit* searchField_;
    QComboBox* countriesButton_;
    QWidget* noticeBar_;
    QLabel* noticeLabel_;
    QPushButton* retryButton_;
    QPointer<ProgressPanel> progressPanel_;
    // The reason of the last failed list request since the newest one
    // started; empty when it succeeded.
    QString listFailure_;
    bool countriesFailed_ = false;
    std::function<void(MLRadioClient&, MLRadioClient::Stations)> lastRequest_;
    QTimer searchTimer_;
    QString pendingSearch_;
    QString selectedCountry_;
    std::vector<MLRadioStationModel> stations_;
    QMenu* songActionsMenu_ = nullptr;
    QMenu* playlistsMenu_ = nullptr;
    std::optional<int> clickedRow_;
    // Every stations request gets the next number; only the newest one's
    // answer is shown.
    std::uint64_t requestGeneration_ = 0;
};

} // namespace kavio
