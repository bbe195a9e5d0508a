// SPDX-License-Identifier: GPL-3.0-or-later
// Playing a station from the library window's radio pane reaches the play
// queue and the engine: the library controller over the real host, the
// real engine on the "no sound" device, the stand-in directory on
// 127.0.0.1 and a local ICY stream.
#include "MLViewTestSupport.h"
#include "RadioTestServer.h"

#include "app/HostTestKit.h"
#include "medialibrary/MLController.h"
#include "medialibrary/MLRadioView.h"
#include "medialibrary/MLSidebarViewItemType.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

namespace kavio::test {
namespace {

class RadioPlayTest : public HostTest {
protected:
    static void SetUpTestSuite() { directory_ = new RadioTestServer; }
    static void TearDownTestSuite()
    {
        delete directory_;
        directory_ = nullptr;
    }

    static RadioTestServer* directory_;
};

RadioTestServer* RadioPlayTest::directory_ = nullptr;

TEST_F(RadioPlayTest, ADoubleClickedStationPlaysItsStream)
{
    // The stream sends its audio in real time, so it still plays when the
    // test looks.
    const ConfigScope paced(KA_CONFIG_NOSOUND_SPEED, 1);
    const auto audio = fileBytes(AudioFixtures::lavfi("radio-8s.mp3", "sine=frequency=440:duration=8:sample_rate=44100",
                                                      "-ac 2 -c:a libmp3lame -b:a 128k"));
    StreamServer stream([&](const std::string&) {
        StreamServer::Reply r;
        r.head = "ICY 200 OK\r\nicy-name: Test Radio\r\nicy-metaint: 8192\r\nContent-Type: audio/mpeg\r\n\r\n";
        r.body = StreamServer::icyBody(audio, 8192, 4);
        return r;
    });
    const QString url = QString::fromStdString(stream.url("/live"));

    nlohmann::json station = stationJson(1);
    station["url"] = url.toStdString();
    nlohmann::json other = stationJson(2);
    directory_->setJson("/json/countries", R"([{"name":"Austria","iso_3166_1":"AT","stationcount":1}])");
    directory_->setJson("/json/stations/topvote?limit=100", nlohmann::json::array({other, station}).dump());

    MLRadioView::Options options;
    options.client = clientOptions(*directory_);
    auto* radio = new MLRadioView(options);
    MLController library(*host, config, MLController::Panes{nullptr, nullptr, radio, {}});
    ASSERT_TRUE(library.openDatabase(QString::fromStdString((makeTempDir("radio-play") / "library.kmldb").string())));
    library.view()->resize(900, 500);
    library.view()->show();

    // Choosing internet radio in the sidebar brings the countries, then the
    // top-voted stations.
    QSignalSpy shown(radio, &MLRadioView::stationsShown);
    library.selectSidebarItem(MLSidebarViewItemType::of(MLSidebarViewItemType::Kind::internetRadio));
    ASSERT_EQ(library.currentPane(), radio);
    ASSERT_TRUE(shown.wait(15000));
    ASSERT_EQ(radio->stations().size(), 2u);
    EXPECT_EQ(radio->countriesButton()->count(), 2);

    ASSERT_TRUE(QTest::qWaitForWindowExposed(library.view()));
    doubleClick(*radio, rowPoint(*radio, 1));

    ASSERT_TRUE(waitUntil(
        [&] {
            const auto started = delegate->started();
            return std::find(started.begin(), started.end(), url.toStdString()) != started.end();
        },
        std::chrono::seconds(20)));
    ASSERT_EQ(queue->count(), 1);
    ASSERT_TRUE(queue->item(0).has_value());
    EXPECT_EQ(queue->item(0)->path, url);
    EXPECT_EQ(queue->activeIndex(), std::optional<int>(0));
    EXPECT_EQ(streamFile(), url.toStdString());
    EXPECT_EQ(engine->playbackState().kind, State::Kind::playing);
    ASSERT_FALSE(stream.requests().empty());
    EXPECT_NE(stream.requests().front().find("Icy-MetaData: 1"), std::string::npos);
    // The directory was told of the play.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& request : directory_->requests())
                if (request["path"] == "/json/url/" + stationJson(1)["stationuuid"].get<std::string>())
                    return true;
            return false;
        },
        std::chrono::seconds(20)));
    host->stop();
    host->waitForPlayWorker();
}

} // namespace
} // namespace kavio::test
