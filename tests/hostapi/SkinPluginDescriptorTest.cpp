// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Plugins.h"
#include "hostapi/SkinPlugin.h"
#include "hostapi/SkinPluginDescriptor.h"
#include "hostapi/SkinPluginPreferences.h"

#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

namespace kavio {
namespace {

// A plug-in type as a skin module would declare it: the plug-in keeps the
// services it was made with, the pane adopts the preferences interface.
class TestPlugin : public SkinPlugin {
public:
    // The library is a pointer because it may be null, as in the factory test. Host and playlist
    // are bound as references, so the objects behind them have to outlive any use the plug-in
    // makes of them.
    TestPlugin(CoreApiService& host, Playlist& playlist, MediaLibraryView* library)
        : host_(host)
        , playlist_(playlist)
        , library_(library)
    {
    }
    QString name() const override { return QStringLiteral("Test skin"); }
    QString uuid() const override { return QStringLiteral("0E0B7E38-0000-4000-8000-000000000001"); }
    QString skinExtension() const override { return QStringLiteral("tsk"); }
    // Hands out the address of a member: the menu lives exactly as long as the plug-in, and the
    // caller must not delete it.
    QMenu* menu() override { return &menu_; }
    bool isPlaylistWindowKey() const override { return false; }
    std::optional<QString> equalizer() const override { return equalizer_; }
    void setEqualizer(std::optional<QString> e) override { equalizer_ = std::move(e); }
    void reloadSkin() override { }
    void start() override { }
    void saveConfig() override { }
    void updateAll() override { }
    bool handleReopen(bool) override { return true; }
    void updateTitle() override { }
    void scrollToActiveItem(std::optional<int>) override { }
    void playbackStateChanged() override { }
    void keepWindowsOnScreen() override { }

    // The members are public so that the factory test can compare their addresses with the ones it
    // passed in.
    CoreApiService& host_;
    Playlist& playlist_;
    MediaLibraryView* library_;
    // A QMenu is a widget, so a QApplication has to exist before a TestPlugin is made.
    QMenu menu_;
    std::optional<QString> equalizer_;
};

// Derives from both the widget and the interface, so it can travel as a plain QWidget pointer and
// still be recognised as a preferences pane by a cast.
class TestPane : public QWidget, public SkinPluginPreferences {
public:
    using QWidget::QWidget;
    QString title() const override { return QStringLiteral("TS.Title"); }
    QString imageName() const override { return QStringLiteral("testIcon"); }
    QString toolBarIdentifier() const override { return QStringLiteral("TestIdentifier"); }
};

// Builds a descriptor whose uuid and name match what TestPlugin reports. Without a pane,
// preferencesView stays an empty function, which callers have to test for before calling it.
SkinPluginDescriptor testDescriptor(const QString& extension, bool withPane)
{
    SkinPluginDescriptor d;
    d.uuid = QStringLiteral("0E0B7E38-0000-4000-8000-000000000001");
    d.name = QStringLiteral("Test skin");
    d.skinExtension = extension;
    // The lambda captures nothing, so the descriptor can be copied and can outlive this function.
    // Ownership of the new plug-in passes to the caller.
    d.create = [](CoreApiService& host, Playlist& playlist, MediaLibraryView* library) {
        return std::make_unique<TestPlugin>(host, playlist, library);
    };
    if (withPane)
        d.preferencesView = [](QWidget* parent) -> QWidget* { return new TestPane(parent); };
    return d;
}

TEST(SkinPluginDescriptorTest, TheFactoryHandsThePluginItsServices)
{
    const SkinPluginDescriptor d = testDescriptor("tsk", false);
    // The plug-in only keeps references; nothing is called through them.
    auto* host = reinterpret_cast<CoreApiService*>(0x1000);
    auto* playlist = reinterpret_cast<Playlist*>(0x2000);
    std::unique_ptr<SkinPlugin> plugin = d.create(*host, *playlist, nullptr);
    // The cast reaches the members that only the test type has. It gives null if the factory made
    // another type, so the assertion has to come before they are read.
    auto* test = dynamic_cast<TestPlugin*>(plugin.get());
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(&test->host_, host);
    EXPECT_EQ(&test->playlist_, playlist);
    EXPECT_EQ(test->library_, nullptr);
    EXPECT_EQ(plugin->skinExtension(), d.skinExtension);
    EXPECT_EQ(plugin->uuid(), d.uuid);
}

TEST(SkinPluginDescriptorTest, APaneThatAdoptsThePreferencesInterfaceIsFoundAsATab)
{
    QWidget window;
    const SkinPluginDescriptor withPane = testDescriptor("tsk", true);
    // The window owns the pane as its parent and deletes it at the end of the test, so the raw
    // pointer needs no delete.
    QWidget* pane = withPane.preferencesView(&window);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->parent(), &window);
    // QWidget and SkinPluginPreferences are unrelated bases of TestPane. Only dynamic_cast can
    // step sideways between them, by way of the complete object, and it gives null for a pane
    // without the interface.
    auto* prefs = dynamic_cast<SkinPluginPreferences*>(pane);
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->title(), "TS.Title");
    EXPECT_EQ(prefs->imageName(), "testIcon");
    EXPECT_EQ(prefs->toolBarIdentifier(), "TestIdentifier");

    EXPECT_FALSE(testDescriptor("tsk", false).preferencesView);
}

TEST(PluginsTest, ExtensionsFollowRegistryOrderAndTheFirstMatchWins)
{
    SkinPluginDescriptor second = testDescriptor("wsz", false);
    // The first two entries share an extension, so the name is what tells which of them was found.
    second.name = QStringLiteral("Second");
    const Plugins plugins({testDescriptor("wsz", false), second, testDescriptor("tsk", false)});
    // A duplicate extension is listed twice; the list mirrors the registry and is not reduced to
    // distinct values.
    EXPECT_EQ(plugins.skinExtensions(), QStringList({"wsz", "wsz", "tsk"}));
    ASSERT_NE(plugins.pluginForExtension("wsz"), nullptr);
    EXPECT_EQ(plugins.pluginForExtension("wsz")->name, "Test skin");
    // The result points into the registry instead of at a copy, so it is valid only while plugins
    // exists.
    EXPECT_EQ(plugins.pluginForExtension("tsk"), &plugins.skinPlugins()[2]);
    // Compared exactly.
    EXPECT_EQ(plugins.pluginForExtension("WSZ"), nullptr);
    EXPECT_EQ(plugins.pluginForExtension(""), nullptr);
}

TEST(PluginsTest, AnEmptyRegistryHandlesNoArchive)
{
    // A default-made registry is usable as it is: an empty list and a null result, with no error
    // raised.
    const Plugins plugins;
    EXPECT_TRUE(plugins.skinExtensions().isEmpty());
    EXPECT_EQ(plugins.pluginForExtension("wsz"), nullptr);
}

} // namespace
} // namespace kavio
