// SPDX-License-Identifier: GPL-3.0-or-later
// A new playlist format is one class and one line in the list: a format of
// the test's own, added to the list, is in every place the player names or
// reads playlists, with nothing else told of it.
#include "app/KavioController.h"

#include "app/CoreApi.h"
#include "app/MainApp.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "foundation/FileManager.h"
#include "platform/CommandLine.h"
#include "platform/MprisService.h"
#include "platform/audio/net/NetPlaylist.h"
#include "playback/PlaylistFormats.h"
#include "playback/PlaylistManager.h"
#include "playback/ThrowAwayPlaylistFormat.h"
#include "skin/SkinnedWindowRegistry.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fstream>

namespace kavio::test {
namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

TEST(AddedPlaylistFormat, IsInEveryPlaceThePlayerNamesOrReadsPlaylists)
{
    QDir(FileManager::applicationFolder()).removeRecursively();
    SkinnedWindowRegistry::instance().clear();
    const auto dir = makeTempDir("added-format");
    const std::filesystem::path track = dir / "a.wav";
    std::ofstream(track) << "RIFF";
    std::ofstream(dir / "list.kpl") << "track: " << track.string() << "\n";
    const QString list = q(dir / "list.kpl");

    const auto added = PlaylistFormats::add(std::make_shared<ThrowAwayPlaylistFormat>());
    KavioController::Parts parts;
    parts.engine.addonFolder = std::string();
    parts.plugins = Plugins({ClassicSkinPlugin::descriptor()});
    parts.publishNowPlaying = false;
    auto app = std::make_unique<MainApp>(std::make_unique<KavioController>(std::move(parts)));
    KavioController& controller = app->controller();

    // The desktop's media controls offer its type.
    EXPECT_TRUE(controller.mpris().supportedMimeTypes().contains(ThrowAwayPlaylistFormat::mimeType));
    // The open panels offer its files; the save panel offers it (it writes).
    EXPECT_TRUE(controller.coreApi().playlistFormatExtensions().contains(ThrowAwayPlaylistFormat::extension));
    bool saved = false;
    for (const auto& format : controller.coreApi().playlist().playlistFormats())
        saved = saved || (format->canSave() && format->fileExtensions().contains(ThrowAwayPlaylistFormat::extension));
    EXPECT_TRUE(saved);
    // The command line's check and its usage text know it.
    const CommandLine::Checked checked = app->checkFiles({list});
    EXPECT_EQ(checked.openable, QStringList{list});
    EXPECT_TRUE(CommandLine::usageText(PlaylistFormats::extensions()).contains(".kpl"));
    // The audio library reads a stream that answers with one.
    EXPECT_TRUE(audio::NetPlaylist::isPlaylist(ThrowAwayPlaylistFormat::mimeType.toStdString(), "http://x/a"));
    // Opened, its entries go in through its reader.
    controller.enqueueFiles({list});
    controller.playlist().queue().sync([] {});
    ASSERT_EQ(controller.playlist().count(), 1);
    EXPECT_EQ(controller.playlist().item(0)->path, q(track));
    SkinnedWindowRegistry::instance().clear();
}

} // namespace
} // namespace kavio::test
