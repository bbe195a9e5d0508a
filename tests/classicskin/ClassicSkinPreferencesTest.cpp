// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/ClassicSkinPreferences.h"

#include "platform/NotificationHub.h"
#include "skin/ClassicSkinConfig.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QSlider>

#include <functional>

namespace kavio {
namespace {

// The tests here drive the settings pane against the one shared ClassicSkinConfig. Some fill the
// config first and read the widgets, others move a widget and read the config back, usually with a
// signal spy counting the notifications sent through NotificationHub. Because the config outlives
// each test, the fixture puts a default one back before and after every case. A pane takes its
// values when it is built, so a test that changes the config later has to call load() before the
// widgets follow.
class ClassicSkinPreferencesTest : public ::testing::Test {
protected:
    // Assigning through the reference resets the shared object in place. Doing it here as well as
    // in TearDown means a test starts from defaults even if other code in the same process touched
    // the config first.
    void SetUp() override { ClassicSkinConfig::shared() = ClassicSkinConfig(); }
    void TearDown() override { ClassicSkinConfig::shared() = ClassicSkinConfig(); }
};

TEST_F(ClassicSkinPreferencesTest, AFreshPaneShowsTheDefaults)
{
    ClassicSkinPreferences pane;
    EXPECT_EQ(pane.title(), "Classic skin");
    EXPECT_EQ(pane.imageName(), "classicSkinPreferencesIcon");
    EXPECT_EQ(pane.toolBarIdentifier(), "ClassicSkinPreferencesIdentifier");
    // An assertion rather than an expectation, because the next check reads item 2 and means
    // nothing if the list is shorter.
    ASSERT_EQ(pane.visualizationStyle()->count(), 3);
    EXPECT_EQ(pane.visualizationStyle()->itemText(2), "Off");
    EXPECT_EQ(pane.analyzerBandWidth()->count(), 2);
    EXPECT_EQ(pane.visualizationStyle()->currentIndex(), 0);
    EXPECT_EQ(pane.spectrumAnalyzerStyle()->currentIndex(), 0);
    // This is the one pop-up here whose default is not its first entry, so a pane that never
    // loaded its settings would fail on this line.
    EXPECT_EQ(pane.oscilliscopeStyle()->currentIndex(), 1);
    EXPECT_EQ(pane.analyzerBandWidth()->currentIndex(), 0);
    EXPECT_TRUE(pane.showPeaks()->isChecked());
    EXPECT_EQ(pane.falloffSpeed()->value(), 2);
    EXPECT_EQ(pane.peaksFalloffSpeed()->value(), 1);
    // Both states occur in the list, three boxes off and five on, so a pane that left every box in
    // one state can't pass.
    const std::vector<std::pair<QCheckBox*, bool>> switches{
        {pane.enableSmoothWindowResizing(), false}, {pane.dimWindowTitleBars(), true},
        {pane.useSkinnedMouseCursors(), true},      {pane.enableFontAntialiasing(), true},
        {pane.displayPlaylistPosition(), true},     {pane.alwaysShowClutterbar(), true},
        {pane.useSkinneFontForMainWindow(), false}, {pane.oldSchoolPlaylistButtonBehavior(), false}};
    for (const auto& [box, on] : switches)
        EXPECT_EQ(box->isChecked(), on) << box->objectName().toStdString();
}

TEST_F(ClassicSkinPreferencesTest, ThePaneShowsStoredSettings)
{
    // The fields are set before the pane exists and load() is not called, so the constructor alone
    // has to bring them into the widgets. The values set differ from the defaults.
    ClassicSkinConfig& config = ClassicSkinConfig::shared();
    config.visualizer.type = ClassicSkinVisStyle::off;
    config.visualizer.oscilloscopeStyle = ClassicSkinVisOscilloscope::solid;
    config.visualizer.isThick = false;
    config.visualizer.barsFalloff = 4;
    config.common.dimWindowTitleBars = false;
    config.common.oldSchoolPlaylistButtonBehavior = true;
    ClassicSkinPreferences pane;
    EXPECT_EQ(pane.visualizationStyle()->currentIndex(), 2);
    EXPECT_EQ(pane.oscilliscopeStyle()->currentIndex(), 2);
    // The pop-up runs opposite to the flag: index 0 is thick, index 1 is thin.
    EXPECT_EQ(pane.analyzerBandWidth()->currentIndex(), 1);
    EXPECT_EQ(pane.falloffSpeed()->value(), 4);
    EXPECT_FALSE(pane.dimWindowTitleBars()->isChecked());
    EXPECT_TRUE(pane.oldSchoolPlaylistButtonBehavior()->isChecked());
}

TEST_F(ClassicSkinPreferencesTest, LoadingAgainShowsTheSettingsAndPostsNothing)
{
    ClassicSkinConfig& config = ClassicSkinConfig::shared();
    // The pane is built while the config still has its defaults. The changes below happen behind
    // its back, and only load() can make them visible.
    ClassicSkinPreferences pane;
    config.visualizer.type = ClassicSkinVisStyle::oscilloscope;
    config.visualizer.peaksFalloff = 3;
    config.common.enableSmoothWindowResizing = true;
    // A copy, not a reference, so it keeps the values from before load(). Qt widgets signal
    // programmatic changes too, and a load that let those through would write to the config and
    // post.
    const ClassicSkinConfig expected = config;
    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::pluginPreferencesUpdated);
    PreferencesTab& tab = pane;
    tab.load();
    EXPECT_EQ(tab.widget(), &pane);
    EXPECT_EQ(pane.visualizationStyle()->currentIndex(), 1);
    EXPECT_EQ(pane.peaksFalloffSpeed()->value(), 3);
    EXPECT_TRUE(pane.enableSmoothWindowResizing()->isChecked());
    EXPECT_EQ(posted.count(), 0);
    EXPECT_EQ(config, expected);
    // Stored with nothing changed: nothing written, nothing posted.
    config.visualizer.barsFalloff = 0;
    // The config now says 0 while the slider still shows its loaded 2. A store() that copied the
    // widgets back would turn the 0 into 2 and fail the next check.
    tab.store();
    EXPECT_EQ(config.visualizer.barsFalloff, 0);
    EXPECT_EQ(posted.count(), 0);
    // A change after loading is stored as before.
    pane.visualizationStyle()->setCurrentIndex(2);
    // Index 1 was loaded and 2 is picked, which is a real change, so the pane must react again
    // once loading is over.
    EXPECT_EQ(config.visualizer.type, ClassicSkinVisStyle::off);
    EXPECT_EQ(posted.count(), 1);
}

TEST_F(ClassicSkinPreferencesTest, EverySwitchWritesItsSettingAndPostsOnce)
{
    using Getter = std::function<bool()>;
    ClassicSkinConfig& c = ClassicSkinConfig::shared();
    ClassicSkinPreferences pane;
    // The getters capture the config by reference and read it at each call, so they see the value
    // after the click and not the one at the time the list was built.
    const std::vector<std::pair<QCheckBox*, Getter>> cases{
        {pane.enableSmoothWindowResizing(), [&] { return c.common.enableSmoothWindowResizing; }},
        {pane.dimWindowTitleBars(), [&] { return c.common.dimWindowTitleBars; }},
        {pane.useSkinnedMouseCursors(), [&] { return c.common.useSkinnedMouseCursors; }},
        {pane.enableFontAntialiasing(), [&] { return c.common.enableFontAntialiasing; }},
        {pane.displayPlaylistPosition(), [&] { return c.common.displayPlaylistPosition; }},
        {pane.alwaysShowClutterbar(), [&] { return c.common.alwaysShowClutterbar; }},
        {pane.useSkinneFontForMainWindow(), [&] { return c.common.useSkinneFontForMainWindow; }},
        {pane.oldSchoolPlaylistButtonBehavior(), [&] { return c.common.oldSchoolPlaylistButtonBehavior; }},
        {pane.showPeaks(), [&] { return c.visualizer.showPeaksBars; }},
    };
    for (const auto& [box, setting] : cases) {
        const std::string name = box->objectName().toStdString();
        // Two rounds flip each setting away from its default and back, which tests both directions
        // and leaves the config as it was for the next box.
        for (int round = 0; round < 2; ++round) {
            // A new spy for every click keeps the expected count at 1 instead of a running total.
            QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::pluginPreferencesUpdated);
            const bool before = setting();
            box->click();
            EXPECT_EQ(setting(), !before) << name;
            EXPECT_EQ(posted.count(), 1) << name;
        }
    }
    // A partly ticked switch counts as off.
    pane.dimWindowTitleBars()->setTristate(true);
    // The two clicks above left this setting at its default of on, so ending up off proves that
    // the partial state was written.
    pane.dimWindowTitleBars()->setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(c.common.dimWindowTitleBars);
}

TEST_F(ClassicSkinPreferencesTest, PopUpsSetTheirCaseAndIgnoreNoSelection)
{
    ClassicSkinConfig& c = ClassicSkinConfig::shared();
    ClassicSkinPreferences pane;
    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::pluginPreferencesUpdated);

    // Qt signals an index only when it changes, so every step picks a different one: 0 to 2, 0 to
    // 1, 1 to 0, then 0 to 1 and back. That makes the five posts counted below.
    pane.visualizationStyle()->setCurrentIndex(2);
    EXPECT_EQ(c.visualizer.type, ClassicSkinVisStyle::off);
    pane.spectrumAnalyzerStyle()->setCurrentIndex(1);
    EXPECT_EQ(c.visualizer.spectrumStyle, ClassicSkinVisSpectrum::fire);
    pane.oscilliscopeStyle()->setCurrentIndex(0);
    EXPECT_EQ(c.visualizer.oscilloscopeStyle, ClassicSkinVisOscilloscope::dot);
    pane.analyzerBandWidth()->setCurrentIndex(1);
    EXPECT_FALSE(c.visualizer.isThick);
    pane.analyzerBandWidth()->setCurrentIndex(0);
    EXPECT_TRUE(c.visualizer.isThick);
    EXPECT_EQ(posted.count(), 5);

    // No selection: nothing changes, nothing is posted.
    posted.clear();
    pane.visualizationStyle()->setCurrentIndex(-1);
    pane.spectrumAnalyzerStyle()->setCurrentIndex(-1);
    pane.oscilliscopeStyle()->setCurrentIndex(-1);
    EXPECT_EQ(c.visualizer.type, ClassicSkinVisStyle::off);
    EXPECT_EQ(c.visualizer.spectrumStyle, ClassicSkinVisSpectrum::fire);
    EXPECT_EQ(c.visualizer.oscilloscopeStyle, ClassicSkinVisOscilloscope::dot);
    EXPECT_EQ(posted.count(), 0);
    // An item beyond the third is ignored too.
    pane.visualizationStyle()->addItem("extra");
    // The list starts with three items, so the added one gets index 3, which has no matching
    // style.
    pane.visualizationStyle()->setCurrentIndex(3);
    EXPECT_EQ(c.visualizer.type, ClassicSkinVisStyle::off);
    EXPECT_EQ(posted.count(), 0);
    // The band width reads no selection as thin.
    pane.analyzerBandWidth()->setCurrentIndex(-1);
    // The flag was true after the band width went back to index 0, so this is a visible change and
    // accounts for the single post.
    EXPECT_FALSE(c.visualizer.isThick);
    EXPECT_EQ(posted.count(), 1);
}

TEST_F(ClassicSkinPreferencesTest, SlidersStoreTheirValueAtOnce)
{
    ClassicSkinConfig& c = ClassicSkinConfig::shared();
    ClassicSkinPreferences pane;
    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::pluginPreferencesUpdated);
    // Each value differs from the one before it (2 to 3, 1 to 4, 4 to 0), since a slider stays
    // silent when set to the value it already has. Three changes give three posts.
    pane.falloffSpeed()->setValue(3);
    EXPECT_EQ(c.visualizer.barsFalloff, 3);
    pane.peaksFalloffSpeed()->setValue(4);
    EXPECT_EQ(c.visualizer.peaksFalloff, 4);
    pane.peaksFalloffSpeed()->setValue(0);
    EXPECT_EQ(c.visualizer.peaksFalloff, 0);
    EXPECT_EQ(posted.count(), 3);
}

} // namespace
} // namespace kavio
