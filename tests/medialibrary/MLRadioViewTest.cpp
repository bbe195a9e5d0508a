// SPDX-License-Identifier: GPL-3.0-or-later
// The radio pane against the stand-in directory on 127.0.0.1, under the
// offscreen platform: countries, searches, superseded answers, the loading
// window, playing, queueing, playlists, votes, drags, style and the saved
// column widths.
#include "MLViewTestSupport.h"
#include "RadioTestServer.h"

#include "dialogs/ProgressPanel.h"
#include "medialibrary/MLClipboardCodec.h"
#include "medialibrary/MLRadioView.h"
#include "medialibrary/MLTableHeaderView.h"
#include "medialibrary/MLTableView.h"
#include "platform/StringTable.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kavio {
namespace {

using nlohmann::json;
using test::RadioTestServer;
using test::stationJson;
using test::waitUntil;

// Drives the radio pane through its widgets and methods, and checks both the requests that reach a
// local test server and what the table shows afterwards. A test sets the server's routes, performs
// an action and waits for the stationsShown signal, which also comes when a request fails or is
// cancelled. The server and its growing request log are shared by the whole suite, so requests are
// counted from a mark taken before the action, and the routes are set back before each test.
// Signal spies have to be attached before the action they watch. Modal windows block the calling
// code and are answered by a timer running inside their event loop.
const std::string countriesPath = "/json/countries";
const std::string topPath = "/json/stations/topvote?limit=100";
const std::string searchPath = "/json/stations/search";

// Expected labels come from the string table and not from literals, so the tests do not depend on
// the wording.
QString mlText(const char* key) { return StringTable::text(StringTable::mediaLibrary, QString::fromLatin1(key)); }

// Identifiers and addresses are read from stationJson itself, so expectations follow the data the
// server sends.
std::string uuidOf(int index) { return stationJson(index)["stationuuid"].get<std::string>(); }
QString urlOf(int index) { return QString::fromStdString(stationJson(index)["url"].get<std::string>()); }

json stations(std::initializer_list<int> indexes)
{
    json list = json::array();
    for (int index : indexes)
        list.push_back(stationJson(index));
    return list;
}

// Reads the pane's own station list, which is in table order, without going through the table
// model.
std::vector<QString> namesOf(const MLRadioView& view)
{
    std::vector<QString> names;
    for (const auto& station : view.stations())
        names.push_back(station.name);
    return names;
}

// The first entry has an empty text and stands for all countries, so a list that could not be
// loaded still gives one item.
QStringList popupItems(const MLRadioView& view)
{
    QStringList items;
    for (int i = 0; i < view.countriesButton()->count(); ++i)
        items << view.countriesButton()->itemText(i);
    return items;
}

// One server per test program run; every test sets the routes it uses.
class MLRadioViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new RadioTestServer; }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    // One test also calls this by hand between its cases to undo the routes it changed.
    void SetUp() override
    {
        // Column widths are saved under this key and outlive a pane, so a width left by another
        // test would change the layout here.
        QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio")).remove(MLRadioView::autosaveName);
        server_->setJson(countriesPath, R"([{"name":"Austria","iso_3166_1":"AT","stationcount":412},
                                            {"name":"Germany","iso_3166_1":"DE","stationcount":5000}])");
        server_->setJson(topPath, stations({1, 2}).dump());
        // Searches bring Station 3 and the top list brings Stations 1 and 2, so the names in the
        // table tell which request filled it.
        server_->setJson(searchPath, stations({3}).dump());
    }

    // A pane whose loading window would only show after a long wait, unless
    // a test wants it.
    std::unique_ptr<MLRadioView> makeView(int searchDelayMs = 20, int loadingDelayMs = 20000)
    {
        MLRadioView::Options options;
        options.client = test::clientOptions(*server_);
        options.client.loadingDelayMs = loadingDelayMs;
        options.searchDelayMs = searchDelayMs;
        auto view = std::make_unique<MLRadioView>(std::move(options));
        view->resize(900, 400);
        return view;
    }

    // The pane as the library shows it the first time: countries, then the
    // top-voted stations.
    std::unique_ptr<MLRadioView> shownView(int searchDelayMs = 20, int loadingDelayMs = 20000)
    {
        auto view = makeView(searchDelayMs, loadingDelayMs);
        view->show();
        QSignalSpy shown(view.get(), &MLRadioView::stationsShown);
        view->loadCountriesIfNeeded();
        // ASSERT macros return without a value and do not compile in a function that returns
        // something, hence EXPECT; a pane that never loaded is still handed back.
        EXPECT_TRUE(shown.wait(15000));
        return view;
    }

    // Runs `action` and waits for the answer it brings into the table;
    // gives the requests the server received meanwhile.
    static std::vector<json> answerOf(MLRadioView& view, const std::function<void()>& action)
    {
        // The log also holds requests of earlier tests. With 7 entries before the action and 9
        // after it, the last two are returned.
        const std::size_t before = server_->requests().size();
        QSignalSpy shown(&view, &MLRadioView::stationsShown);
        action();
        // An action may bring its answer before it returns. wait() looks for a further signal, so
        // the count has to be checked first.
        EXPECT_TRUE(shown.count() > 0 || shown.wait(15000));
        const auto all = server_->requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    static void choose(MLRadioView& view, const QString& country)
    {
        const int index = view.countriesButton()->findText(country);
        // A failed assertion leaves this helper but not the test that called it, which goes on and
        // fails at its next check.
        ASSERT_GE(index, 0) << country.toStdString();
        view.countriesButton()->setCurrentIndex(index);
        // Qt emits activated() for a choice made by the user and not for setCurrentIndex(), so the
        // signal is sent by hand to imitate one.
        emit view.countriesButton()->activated(index);
    }

    // A right click on the table at `row` (or below the rows for none),
    // the menu closed again.
    static void rightClick(MLRadioView& view, std::optional<int> row)
    {
        // The point for no row lies two pixels above the lower edge, which is empty as long as the
        // table has few rows.
        const QPoint pos = row ? test::rowPoint(view, *row) : QPoint(10, view.tableView()->viewport()->height() - 2);
        EXPECT_EQ(test::rightClick(view, pos), view.songActionsMenu());
        test::closeMenus();
    }

    static RadioTestServer* server_;
};

RadioTestServer* MLRadioViewTest::server_ = nullptr;

TEST_F(MLRadioViewTest, ShowingThePaneFillsTheCountriesOnceThenListsTheTopVoted)
{
    struct Case {
        const char* what;
        json countriesRoute;
        QStringList items;
    };
    // A name that comes twice is listed once, at its first place. The other two cases fail in
    // transport and in decoding, and both leave just the empty entry.
    const std::vector<Case> cases = {
        {"countries, one name twice",
         {{"body", R"([{"name":"Austria","iso_3166_1":"AT","stationcount":1},
                       {"name":"Germany","iso_3166_1":"DE","stationcount":2},
                       {"name":"Austria","iso_3166_1":"AT","stationcount":3}])"}},
         {"", "Austria", "Germany"}},
        {"countries request fails", {{"status", 500}, {"body", "oops"}}, {""}},
        {"countries answer is no JSON", {{"body", "<html>"}}, {""}},
    };
    for (const Case& c : cases) {
        server_->setRoute(countriesPath, c.countriesRoute);
        auto view = makeView();
        EXPECT_FALSE(view->hasClient()) << c.what; // nothing asked before the pane is used
        const auto requests = answerOf(*view, [&] { view->loadCountriesIfNeeded(); });
        EXPECT_EQ(popupItems(*view), c.items) << c.what;
        EXPECT_EQ(view->countriesButton()->currentIndex(), 0) << c.what;
        // A countries list that failed must not hold up the stations: in every case the second
        // request is the one for the top list.
        ASSERT_EQ(requests.size(), 2u) << c.what;
        EXPECT_EQ(requests[0]["path"], countriesPath) << c.what;
        EXPECT_EQ(requests[1]["path"], topPath) << c.what;
        EXPECT_EQ(requests[1]["method"], "GET") << c.what;
        EXPECT_EQ(namesOf(*view), (std::vector<QString>{"Station 1", "Station 2"})) << c.what;

        // Once filled, showing the pane again asks for nothing: the next
        // request the server sees is the search that follows.
        view->loadCountriesIfNeeded();
        const auto later = answerOf(*view, [&] { view->search(QStringLiteral("x")); });
        ASSERT_EQ(later.size(), 1u) << c.what;
        // Had the second call to loadCountriesIfNeeded() asked for the countries again, that
        // request would be counted here as well.
        EXPECT_EQ(later[0]["path"], searchPath) << c.what;
        EXPECT_EQ(popupItems(*view), c.items) << c.what;
    }
}

// A directory that can't be reached (a closed port, an answer that stops
// coming, an error status) is told in the pane with the error's text and a
// Try Again button; the window keeps answering while it waits.
TEST_F(MLRadioViewTest, AnUnreachableDirectoryIsToldWithItsReasonAndCanBeTriedAgain)
{
    const QString unreachable = mlText("ML.Radio.Unreachable") + ": ";
    struct Case {
        const char* what;
        bool closedPort;
        json topRoute; // for the stand-in server
        QString reason; // a part of the text shown after the words
    };
    // The reasons come from different layers: the connection, the transfer timeout and the HTTP
    // status. The stalled case sends the start of a station and then nothing more.
    const std::vector<Case> cases = {
        {"closed port", true, json(), "refused"},
        {"stalled answer", false, {{"mode", "stall"}, {"body", R"([{"name":"St)"}}, "No data received for 700 ms"},
        {"server error", false, {{"status", 503}, {"body", "busy"}}, "HTTP Error: 503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MLRadioView::Options options;
        options.client = c.closedPort ? test::unreachableDirectory() : test::clientOptions(*server_);
        // This value returns in the text expected for the stalled case, "No data received for 700
        // ms", so the two have to be changed together.
        options.client.transferTimeoutMs = 700;
        // The loading window would come after 20 seconds, later than the 15 seconds waited below,
        // so it cannot get in the way of the notice.
        options.client.loadingDelayMs = 20000;
        if (!c.closedPort)
            server_->setRoute(topPath, c.topRoute);
        MLRadioView view(std::move(options));
        view.resize(900, 400);
        view.show();
        EXPECT_FALSE(view.unreachableNotice()->isVisible());

        // Events keep coming while the directory is waited for.
        int ticks = 0;
        QTimer ticker;
        // The timer can tick only while the event loop runs, so its count shows whether the wait
        // blocked the interface.
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        QSignalSpy shown(&view, &MLRadioView::stationsShown);
        view.loadCountriesIfNeeded();
        ASSERT_TRUE(shown.wait(15000));
        ticker.stop();
        // Only the stalled case lasts long enough to be measured. Its 700 ms allow about 70 ticks
        // of 10 ms, and asking for more than 20 leaves room for a slow machine.
        if (c.topRoute.contains("mode")) {
            EXPECT_GT(ticks, 20) << "the window answered while the directory was waited for";
        }
        // A failure also ends in stationsShown, with an empty table, so the wait above works for
        // both outcomes.
        EXPECT_TRUE(view.stations().empty());
        EXPECT_TRUE(view.unreachableNotice()->isVisible());
        EXPECT_TRUE(view.tryAgainButton()->isVisible());
        EXPECT_TRUE(view.unreachableText().startsWith(unreachable)) << view.unreachableText().toStdString();
        EXPECT_TRUE(view.unreachableText().contains(c.reason, Qt::CaseInsensitive))
            << view.unreachableText().toStdString();

        // Nothing will ever listen on the closed port, so the retry is tried with the other cases.
        if (c.closedPort)
            continue;
        // The directory answers again: Try Again fills the table and the
        // notice goes.
        server_->setJson(topPath, stations({1, 2}).dump());
        QSignalSpy again(&view, &MLRadioView::stationsShown);
        QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
        ASSERT_TRUE(again.wait(15000));
        EXPECT_EQ(namesOf(view), (std::vector<QString>{"Station 1", "Station 2"}));
        EXPECT_FALSE(view.unreachableNotice()->isVisible());
    }
}

// Countries that failed are asked for again by Try Again, before the
// stations.
TEST_F(MLRadioViewTest, TryAgainAsksForCountriesThatFailed)
{
    // Both requests fail here, so the pane still has two things to ask for when Try Again is used.
    server_->setRoute(countriesPath, {{"status", 500}, {"body", "oops"}});
    server_->setRoute(topPath, {{"status", 500}, {"body", "oops"}});
    auto view = shownView();
    EXPECT_TRUE(view->unreachableNotice()->isVisible());
    EXPECT_EQ(popupItems(*view), QStringList{""});
    server_->setJson(countriesPath, R"([{"name":"Norway","iso_3166_1":"NO","stationcount":3}])");
    server_->setJson(topPath, stations({2}).dump());
    const auto requests = answerOf(*view, [&] { view->tryAgain(); });
    // Two requests in this order show that the retry starts with the countries again and does not
    // just repeat the stations.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], countriesPath);
    EXPECT_EQ(requests[1]["path"], topPath);
    EXPECT_EQ(popupItems(*view), (QStringList{"", "Norway"}));
    EXPECT_EQ(namesOf(*view), (std::vector<QString>{"Station 2"}));
    EXPECT_FALSE(view->unreachableNotice()->isVisible());
}

TEST_F(MLRadioViewTest, CellsShowTheDirectorysTextsAsTheyAre)
{
    json odd = stationJson(4);
    // Markup and an entity in a name must reach the cell letter by letter, neither rendered nor
    // decoded.
    odd["name"] = "<b>Jazz</b> &amp; <i>Blues</i>";
    // Negative votes and a bitrate of zero are shown as numbers, not blanked as if they were
    // unknown.
    odd["votes"] = -3;
    odd["bitrate"] = 0;
    json notPlayable = stationJson(5);
    notPlayable["url"] = "file:///etc/passwd";
    // The entry that cannot be played stands in the middle, so a row that was merely left empty
    // would show: Station 6 has to move up to row 1.
    server_->setJson(topPath, json::array({odd, notPlayable, stationJson(6)}).dump());
    auto view = shownView();
    // The station whose stream is no http(s) address is not listed.
    ASSERT_EQ(view->stations().size(), 2u);

    struct Cell {
        MLRadioView::Column column;
        int row;
        QString text;
    };
    const std::vector<Cell> cells = {
        {MLRadioView::name, 0, "<b>Jazz</b> &amp; <i>Blues</i>"},
        {MLRadioView::homepage, 0, "https://station4.example.org/"},
        {MLRadioView::country, 0, "Austria"},
        {MLRadioView::language, 0, "german"},
        {MLRadioView::votes, 0, "-3"},
        {MLRadioView::codec, 0, "MP3"},
        {MLRadioView::bitrate, 0, "0"},
        {MLRadioView::name, 1, "Station 6"},
        {MLRadioView::votes, 1, "994"},
        {MLRadioView::bitrate, 1, "128"},
    };
    QAbstractItemModel* model = view->tableView()->model();
    for (const Cell& cell : cells) {
        // The text is checked through the pane's own accessor and through the model that the table
        // reads, so the two cannot drift apart.
        EXPECT_EQ(view->cellText(cell.column, cell.row), cell.text) << cell.column << "/" << cell.row;
        EXPECT_EQ(model->data(model->index(cell.row, cell.column), Qt::DisplayRole).toString(), cell.text);
    }
    // Row 2 is one past the two listed stations and columnCount is one past the last column; both
    // give no value instead of an empty text.
    EXPECT_EQ(view->cellText(MLRadioView::name, 2), std::nullopt);
    EXPECT_EQ(view->cellText(MLRadioView::columnCount, 0), std::nullopt);

    const std::vector<std::pair<MLRadioView::Column, const char*>> headers = {
        {MLRadioView::name, "ML.Radio.Header.Name"},       {MLRadioView::homepage, "ML.Radio.Header.HomePage"},
        {MLRadioView::country, "ML.Radio.Header.Country"}, {MLRadioView::language, "ML.Radio.Header.Language"},
        {MLRadioView::votes, "ML.Radio.Header.Votes"},     {MLRadioView::codec, "ML.Radio.Header.Codec"},
        {MLRadioView::bitrate, "ML.Radio.Header.Bitrate"},
    };
    ASSERT_EQ(model->columnCount(), static_cast<int>(headers.size()));
    for (const auto& [column, key] : headers) {
        // Both sides of the next check look the key up in the same way, so a key missing from the
        // table could go unnoticed without this line.
        EXPECT_TRUE(StringTable::contains(StringTable::mediaLibrary, QString::fromLatin1(key))) << key;
        EXPECT_EQ(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), mlText(key)) << key;
    }
}

// The steps build on one another: each starts with the text and the country the previous one left,
// so their order is part of the test.
TEST_F(MLRadioViewTest, SearchRequestsFollowTheFieldAndTheCountry)
{
    auto view = shownView();
    QLineEdit* field = view->searchField();
    const auto type = [&](const char* text) { QTest::keyClicks(field, QString::fromLatin1(text)); };
    // Select and Backspace send real key events. Setting the text from code would not count as an
    // edit by the user.
    const auto clearByHand = [&] {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
    };

    struct Step {
        const char* what;
        std::function<void()> action;
        std::string method;
        std::string path;
        // For a GET this stays null and is not compared.
        json body; // for a search: the exact keys sent
        QString fieldAfter;
    };
    // A name key is sent when the user edits the field, even as an empty text if a country is set,
    // and is left out when a country is chosen, which also clears the field. With neither text nor
    // country the pane goes back to the top list.
    const std::vector<Step> steps = {
        {"typing a word letter by letter",
         [&] { type("jazz"); },
         "POST",
         searchPath,
         {{"hidebroken", "true"}, {"name", "jazz"}},
         "jazz"},
        {"clearing the field without a country", clearByHand, "GET", topPath, nullptr, ""},
        {"choosing a country",
         [&] { choose(*view, "Austria"); },
         "POST",
         searchPath,
         {{"hidebroken", "true"}, {"country", "Austria"}},
         ""},
        {"typing with a country",
         [&] { type("rock"); },
         "POST",
         searchPath,
         {{"hidebroken", "true"}, {"name", "rock"}, {"country", "Austria"}},
         "rock"},
        {"clearing the field with a country",
         clearByHand,
         "POST",
         searchPath,
         {{"hidebroken", "true"}, {"name", ""}, {"country", "Austria"}},
         ""},
        {"typing, then choosing another country",
         [&] {
             // The country is chosen within the search delay, so "pop" must never be sent and the
             // field ends up empty.
             type("pop");
             choose(*view, "Germany");
         },
         "POST",
         searchPath,
         {{"hidebroken", "true"}, {"country", "Germany"}},
         ""},
        {"choosing all countries", [&] { choose(*view, ""); }, "GET", topPath, nullptr, ""},
        {"typing and erasing at once",
         [&] {
             // Both keys fall within one delay. The search looks at the field when the delay is
             // over, finds it empty and asks for the top list once.
             type("x");
             QTest::keyClick(field, Qt::Key_Backspace);
         },
         "GET", topPath, nullptr, ""},
    };
    for (const Step& step : steps) {
        const auto requests = answerOf(*view, step.action);
        // One request per step also proves that the letters are gathered: "jazz" takes four key
        // presses but must give one search.
        ASSERT_EQ(requests.size(), 1u) << step.what;
        EXPECT_EQ(requests[0]["method"], step.method) << step.what;
        EXPECT_EQ(requests[0]["path"], step.path) << step.what;
        if (step.method == "POST") {
            EXPECT_EQ(json::parse(requests[0]["body"].get<std::string>()), step.body) << step.what;
        }
        EXPECT_EQ(field->text(), step.fieldAfter) << step.what;
        const auto expected = step.path == topPath ? std::vector<QString>{"Station 1", "Station 2"}
                                                   : std::vector<QString>{"Station 3"};
        EXPECT_EQ(namesOf(*view), expected) << step.what;
        // A search still waiting would send its request during the next step and spoil that step's
        // count.
        EXPECT_FALSE(view->hasPendingSearch()) << step.what;
    }
    EXPECT_EQ(view->selectedCountry(), QString());
}

TEST_F(MLRadioViewTest, ChoosingACountryDropsTheSearchStillBeingTyped)
{
    // The typed search would wait a minute: only the choice can send it.
    auto view = shownView(60000);
    QTest::keyClicks(view->searchField(), QStringLiteral("rock"));
    // Makes sure that a search really is waiting; otherwise the checks after the choice would
    // prove nothing.
    ASSERT_TRUE(view->hasPendingSearch());
    const auto requests = answerOf(*view, [&] { choose(*view, "Germany"); });
    EXPECT_FALSE(view->hasPendingSearch());
    EXPECT_EQ(view->searchField()->text(), QString());
    EXPECT_EQ(view->selectedCountry(), QString("Germany"));
    ASSERT_EQ(requests.size(), 1u);
    // The body has no name key, so the typed "rock" was dropped and not merged into the country
    // search.
    EXPECT_EQ(json::parse(requests[0]["body"].get<std::string>()),
              json({{"hidebroken", "true"}, {"country", "Germany"}}));
}

TEST_F(MLRadioViewTest, SupersededAnswersNeverBlankTheTable)
{
    struct Case {
        const char* what;
        std::string stalledPath; // the request that is superseded never ends by itself
        std::function<void(MLRadioView&)> first;
        std::function<void(MLRadioView&)> second;
        std::vector<QString> shown;
    };
    // In the third case both requests use the same path. The first one is already held by the
    // stalled route when the second action puts a new answer there, so only the second can bring
    // Station 7.
    const std::vector<Case> cases = {
        {"the top-voted list, superseded by a typed search",
         topPath,
         [](MLRadioView& v) { v.loadTopStations(); },
         [](MLRadioView& v) { QTest::keyClicks(v.searchField(), QStringLiteral("b")); },
         {"Station 3"}},
        {"a search, superseded by choosing all countries",
         searchPath,
         [](MLRadioView& v) { v.search(QStringLiteral("slow")); },
         [](MLRadioView& v) { choose(v, ""); },
         {"Station 1", "Station 2"}},
        {"a search, superseded by choosing a country",
         searchPath,
         [](MLRadioView& v) { v.search(QStringLiteral("slow")); },
         [&](MLRadioView& v) {
             server_->setJson(searchPath, stations({7}).dump());
             choose(v, "Austria");
         },
         {"Station 7"}},
    };
    for (const Case& c : cases) {
        // The previous case left a stalled or changed route behind, and the first load of the next
        // pane would run into it.
        SetUp();
        auto view = shownView();
        // The stall is set after the pane has loaded, since a stalled top list would hold up
        // shownView() as well.
        server_->setRoute(c.stalledPath, {{"mode", "stall"}, {"body", "[]"}});
        const std::size_t before = server_->requests().size();
        QSignalSpy shown(view.get(), &MLRadioView::stationsShown);
        c.first(*view);
        // The first request has to reach the server before it is superseded. Otherwise the second
        // action might replace it before it was sent, and no answer would have been abandoned.
        ASSERT_TRUE(waitUntil([&] { return server_->requests().size() > before; })) << c.what;
        c.second(*view);
        ASSERT_TRUE(shown.wait(15000)) << c.what;
        // Whatever the aborted request still brings has been delivered by now.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // A second signal would mean that the abandoned request also reported an end, which could
        // have emptied the table in between.
        EXPECT_EQ(shown.count(), 1) << c.what;
        EXPECT_EQ(namesOf(*view), c.shown) << c.what;
    }
}

TEST_F(MLRadioViewTest, CancellingTheLoadingWindowEmptiesTheTable)
{
    // A delay of 50 ms lets the loading window appear soon after a request stalls.
    auto view = shownView(20, 50);
    ASSERT_EQ(view->stations().size(), 2u);
    server_->setRoute(topPath, {{"mode", "stall"}, {"body", "[]"}});

    // The loading window runs modally: it is answered from inside its own
    // event loop.
    QString title;
    bool pressed = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ProgressPanel* panel = view->progressPanel();
        // The flag allows one press per request, and the state check waits until the window is
        // really up, because the panel may exist before it is shown.
        if (!pressed && panel && panel->state() == ProgressPanel::State::shown && panel->isVisible()) {
            title = panel->windowTitle();
            pressed = true;
            panel->cancelButton()->click();
        }
    });
    watcher.start(10);
    QSignalSpy shown(view.get(), &MLRadioView::stationsShown);
    view->loadTopStations();
    ASSERT_TRUE(shown.wait(15000));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(title, mlText("ML.Radio.FetchRadioData.Title"));
    // Cancelling does not bring back the two stations listed before: the table is left empty.
    EXPECT_TRUE(view->stations().empty());
    ASSERT_NE(view->progressPanel(), nullptr);
    // The panel can still be reached after it has closed, so its state can be read here.
    EXPECT_EQ(view->progressPanel()->state(), ProgressPanel::State::closed);

    // The next slow request gets a loading window of its own.
    pressed = false;
    server_->setRoute(searchPath, {{"mode", "stall"}, {"body", "[]"}});
    QSignalSpy again(view.get(), &MLRadioView::stationsShown);
    view->search(QStringLiteral("slow"));
    ASSERT_TRUE(again.wait(15000));
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(view->stations().empty());
}

TEST_F(MLRadioViewTest, RowsArePlayedQueuedAndAddedToPlaylists)
{
    server_->setJson(topPath, stations({1, 2, 3}).dump());
    auto view = shownView();
    test::showView(*view, 900, 400);

    // Every callback is recorded in this one form, with defaults for what it does not pass. The
    // defaulted comparison lets a whole call be checked at once, so an unexpected index or
    // playlist fails too.
    struct Call {
        std::string what;
        QStringList urls;
        std::optional<int> index;
        std::int64_t playlist = 0;
        std::size_t trackIds = 0;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    view->playSelected = [&](const QStringList& urls, std::optional<int> index) {
        calls.push_back({"play", urls, index});
    };
    view->enqueueSelected = [&](const QStringList& urls) { calls.push_back({"enqueue", urls, {}}); };
    // Only the number of track ids is kept. Stations are passed on as addresses, so the expected
    // number is zero.
    view->createPlaylistWithItems = [&](const std::vector<std::int64_t>& ids, const QStringList& urls) {
        calls.push_back({"create", urls, {}, 0, ids.size()});
    };
    view->addItemsToPlaylist = [&](std::int64_t id, const std::vector<std::int64_t>& ids, const QStringList& urls) {
        calls.push_back({"add", urls, {}, id, ids.size()});
    };
    view->allPlaylists = [] { return std::vector<MLPlaylistName>{{7, "Road & Trip"}, {9, "Jazz"}}; };

    // The context menu, in order.
    QStringList entries;
    for (QAction* action : view->songActionsMenu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(entries, QStringList({"ML.Tracks.PlaySelected", "ML.Tracks.EnqueueSelected", "-",
                                    "ML.Tracks.AddToPlaylist", "-", "ML.Tracks.SelectAll", "-", "ML.Radio.Vote"}));
    // Actions are found by object name, which does not change with the language of their text.
    const auto menuAction = [&](const QString& name) {
        for (QAction* action : view->songActionsMenu()->actions())
            if (action->objectName() == name)
                return action;
        // The cast gives both return statements the same type, which a lambda without a declared
        // return type needs.
        return static_cast<QAction*>(nullptr);
    };
    const auto openPlaylists = [&] {
        // The submenu is filled when it is about to open. Sending the signal by hand fills it
        // without a popup on screen. The actions have to be fetched anew each time, since the
        // contents may be rebuilt.
        emit view->playlistsMenu()->aboutToShow();
        return view->playlistsMenu()->actions();
    };
    MLTableView* table = view->tableView();
    // The old selection is cleared first. The Rows flag extends the selection from the first
    // column over the whole row.
    const auto select = [&](std::vector<int> rows) {
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };

    // A double click plays the station's own stream at once, though the
    // directory does not know the click (its answer is a 404 here).
    const std::size_t before = server_->requests().size();
    test::doubleClick(*view, test::rowPoint(*view, 1));
    // The callback has already run when the double click returns, before anything is known about
    // the request to the directory.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.back(), (Call{"play", {urlOf(2)}, std::nullopt}));
    ASSERT_TRUE(waitUntil([&] { return server_->requests().size() > before; }));
    EXPECT_EQ(server_->requests().back()["path"], "/json/url/" + uuidOf(2));
    // The rows are 0 to 2, so 3 is the first invalid one and must be ignored.
    view->rowDoubleClicked(3); // past the last row
    EXPECT_EQ(calls.size(), 1u);

    struct Case {
        const char* what;
        std::vector<int> selected;
        std::function<void()> action;
        Call expected;
    };
    // Rows selected as 2, 0 are passed on as 0, 2, so the order of selecting has no effect.
    // Playing an empty selection still calls back, with an empty list. In the submenu, index 0
    // creates a playlist, 1 is the separator, and 3 is the second playlist, whose id is 9.
    const std::vector<Case> cases = {
        {"play the selection, in row order",
         {2, 0},
         [&] { menuAction("ML.Tracks.PlaySelected")->trigger(); },
         {"play", {urlOf(1), urlOf(3)}, std::nullopt}},
        {"play with nothing selected",
         {},
         [&] { menuAction("ML.Tracks.PlaySelected")->trigger(); },
         {"play", {}, std::nullopt}},
        {"enqueue the selection",
         {1, 2},
         [&] { menuAction("ML.Tracks.EnqueueSelected")->trigger(); },
         {"enqueue", {urlOf(2), urlOf(3)}, {}}},
        {"a new playlist of the selection",
         {0},
         [&] { openPlaylists().at(0)->trigger(); },
         {"create", {urlOf(1)}, {}, 0, 0}},
        {"a library playlist",
         {0, 2},
         [&] { openPlaylists().at(3)->trigger(); },
         {"add", {urlOf(1), urlOf(3)}, {}, 9, 0}},
    };
    for (const Case& c : cases) {
        select(c.selected);
        // The record is emptied before each case, so a count of one means that the action made
        // exactly one call.
        calls.clear();
        c.action();
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls.back(), c.expected) << c.what;
    }

    // The submenu lists the library's playlists under its create item; a
    // playlist's name is shown as it is.
    const QList<QAction*> submenu = openPlaylists();
    ASSERT_EQ(submenu.size(), 4);
    EXPECT_EQ(submenu[0]->text(), mlText("ML.Tracks.Menu.CreateNewPlaylist"));
    EXPECT_TRUE(submenu[1]->isSeparator());
    // Qt takes a single & in a menu text as the mark of a shortcut letter, so it is doubled to
    // appear as typed.
    EXPECT_EQ(submenu[2]->text(), QString("Road && Trip"));
    EXPECT_EQ(submenu[3]->text(), QString("Jazz"));
    view->allPlaylists = nullptr;
    // Without a callback for the playlists the create item and the separator remain.
    EXPECT_EQ(openPlaylists().size(), 2);

    select({});
    menuAction("ML.Tracks.SelectAll")->trigger();
    EXPECT_EQ(view->selectedRows(), (std::vector<int>{0, 1, 2}));

    // Without callbacks the actions do nothing.
    view->playSelected = nullptr;
    calls.clear();
    view->rowDoubleClicked(0);
    menuAction("ML.Tracks.PlaySelected")->trigger();
    EXPECT_TRUE(calls.empty());
}

TEST_F(MLRadioViewTest, OnlyARefusedVoteShowsTheDirectorysMessage)
{
    auto view = shownView();
    test::showView(*view, 900, 400);
    // The first station accepts the vote and the second refuses it, with markup in the message
    // that must not be interpreted.
    server_->setJson("/json/vote/" + uuidOf(1), R"({"ok":true,"message":"voted for station successfully"})");
    server_->setJson("/json/vote/" + uuidOf(2), R"({"ok":false,"message":"<b>Too often</b> &amp; again"})");

    struct Alert {
        QString text;
        Qt::TextFormat format;
        QStringList buttons;
    };
    std::vector<Alert> alerts;
    QTimer watcher;
    // The message box waits for an answer, so the timer reads its contents and presses its first
    // button from within the box's own event loop.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QStringList buttons;
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            alerts.push_back({box->text(), box->textFormat(), buttons});
            box->buttons().front()->click();
        }
    });
    watcher.start(10);

    // The accepted vote leaves its trace in the log only, so the capture has to be in place before
    // the vote is sent.
    test::LogCapture capture;
    rightClick(*view, 0);
    // The row remains known after the menu has closed, which the vote relies on because it runs
    // afterwards.
    EXPECT_EQ(view->clickedRow(), 0);
    view->voteForClickedRow();
    ASSERT_TRUE(waitUntil([&] { return capture.contains("Radio vote result: voted for station successfully"); }));

    // A right click below the rows: the vote sends nothing.
    rightClick(*view, std::nullopt);
    EXPECT_EQ(view->clickedRow(), std::nullopt);
    // Taken once the first vote has been answered, so that only requests from here on are counted.
    const std::size_t before = server_->requests().size();
    view->voteForClickedRow();

    rightClick(*view, 1);
    view->voteForClickedRow();
    ASSERT_TRUE(waitUntil([&] { return !alerts.empty(); }));
    // One alert in total also proves that the accepted vote did not open a box.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, QString("<b>Too often</b> &amp; again"));
    // Plain text makes the box show the tags and the entity as characters instead of rendering
    // them.
    EXPECT_EQ(alerts[0].format, Qt::PlainText);
    EXPECT_EQ(alerts[0].buttons, QStringList{mlText("ML.Dialog.OK")});
    const auto requests = server_->requests();
    // The difference of one belongs to the vote for the second station, so the vote without a row
    // sent nothing.
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back()["path"], "/json/vote/" + uuidOf(2));
    // The accepted vote changed nothing on screen.
    EXPECT_EQ(view->cellText(MLRadioView::votes, 0), QString("999"));
}

TEST_F(MLRadioViewTest, DraggedStationsCarryTheirStreamUrlOnly)
{
    server_->setJson(topPath, stations({1, 2, 3}).dump());
    auto view = shownView();
    // The caller owns the returned object, hence the unique_ptr around it.
    std::unique_ptr<QMimeData> mime(view->mimeDataForRows({0, 2}));
    ASSERT_NE(mime, nullptr);
    const auto payload = MLClipboardCodec::read(*mime);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->source, MLClipboardCodec::Source::radio);
    // A station has no library id and no local path to offer, so those parts stay empty and the
    // address alone identifies it.
    EXPECT_EQ(payload->items,
              (std::vector<MLPasteboardItem>{{std::nullopt, "", urlOf(1)}, {std::nullopt, "", urlOf(3)}}));
    EXPECT_EQ(MLClipboardCodec::dropPaths(*payload), QStringList({urlOf(1), urlOf(3)}));
    // Row 5 does not exist. With no valid row there is no drag object at all, not an empty one.
    EXPECT_EQ(view->mimeDataForRows({5}), nullptr);

    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.mp3"))});
    // The pane is a source of drags and not a target: even an ordinary music file is turned away.
    EXPECT_EQ(view->validateDrop(MLTableDrop{&dropped, 0, MLTableDrop::Position::on, nullptr}), Qt::IgnoreAction);
}

TEST_F(MLRadioViewTest, TheSkinsColoursReachTheSearchFieldAndTheNotice)
{
    auto view = makeView();
    // The placeholder is still empty here and appears with the first style applied, as the check
    // further down shows.
    EXPECT_EQ(view->searchField()->placeholderText(), QString());
    MLStyle style;
    style.backgroundColor = QColor(10, 20, 30);
    style.textColor = QColor(200, 210, 220);
    style.selectedColor = QColor(0, 0, 255);
    // The colours differ from one another, so a mix-up between two of them would be noticed.
    style.listviewHeaderBackgroundColor = QColor(1, 2, 3);
    style.listviewHeaderTextColor = QColor(4, 5, 6);
    view->applyStyle(style);
    const QPalette palette = view->searchField()->palette();
    EXPECT_EQ(palette.color(QPalette::Base), style.backgroundColor);
    EXPECT_EQ(palette.color(QPalette::Text), style.textColor);
    // The placeholder takes the full text colour and not a paler shade of it.
    EXPECT_EQ(palette.color(QPalette::PlaceholderText), style.textColor);
    EXPECT_EQ(view->searchField()->placeholderText(), mlText("ML.Tracks.SearchLibrary"));
    EXPECT_EQ(view->style().backgroundColor, style.backgroundColor);
    const auto* notice = view->unreachableNotice()->findChild<QLabel*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->palette().color(QPalette::WindowText), style.textColor);
}

TEST_F(MLRadioViewTest, ColumnWidthsAreKeptInTheUserDefaults)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int nameWidth;
        int codecWidth;
    };
    // 250 and 40 are the widths without saved settings. In the second case a temporary pane is
    // resized and destroyed within one statement, and the next pane has to find the 321 it left,
    // while the codec column keeps its 40.
    const std::vector<Case> cases = {
        {"nothing saved", [] {}, 250, 40},
        {"a width changed by the user", [&] { makeView()->headerView()->resizeSection(MLRadioView::name, 321); }, 321,
         40},
        {"a damaged saved value",
         [] {
             // The length is given because the data starts with a zero byte, at which a plain C
             // string would end: two control bytes and seven letters make 9.
             QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio"))
                 .setValue(MLRadioView::autosaveName, QByteArray("\x00\x01garbage", 9));
         },
         250, 40},
    };
    for (const Case& c : cases) {
        // The second case leaves a saved width behind, so the key is removed before each case and
        // not just once per test.
        QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio")).remove(MLRadioView::autosaveName);
        c.prepare();
        // The pane is created after the preparation because the saved widths have to be in place
        // by then; nothing is called afterwards to load them.
        auto view = makeView();
        EXPECT_EQ(view->headerView()->sectionSize(MLRadioView::name), c.nameWidth) << c.what;
        EXPECT_EQ(view->headerView()->sectionSize(MLRadioView::codec), c.codecWidth) << c.what;
        // A damaged value must not change the number of columns either.
        EXPECT_EQ(view->headerView()->count(), MLRadioView::columnCount) << c.what;
    }
}

} // namespace
} // namespace kavio
