// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window: the toolbar and its plug-in tabs, every control
// writing its setting, and the Skins tab listing, switching, installing
// and deleting skins in temporary folders.
#include "PanelDriver.h"
#include "hostapi/SkinPluginPreferences.h"
#include "dialogs/GeneralTab.h"
#include "dialogs/PlaylistTab.h"
#include "dialogs/PreferencesPanel.h"
#include "dialogs/SkinTabView.h"
#include "platform/AutomaticUpdateChecks.h"
#include "platform/UpdateChecker.h"
#include "settings/Config.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QFontDatabase>
#include <QFont>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Missing parent folders are made first, so a nested path such as "pack/Deep/Inner.wsz" can be
// written in one call. ASSERT_TRUE needs a function returning void, and on failure it leaves just
// this helper: the calling test goes on with the failure recorded. The QFile closes as it goes out
// of scope, so the bytes are on disk for the panel to read.
void writeFile(const fs::path& path, const QByteArray& bytes)
{
    fs::create_directories(path.parent_path());
    QFile file(q(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that can't be opened reads as empty, the same as an empty one. The callers therefore
// compare with contents that aren't empty, which fails for a file that was never copied.
QByteArray readFile(const fs::path& path)
{
    QFile file(q(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The smallest pane the panel takes as a tab: a widget that is also a SkinPluginPreferences. It
// leaves loading and storing to the base class. The toolbar test expects its title as the item's
// text and its identifier as the item's object name.
class TestPane : public QWidget, public SkinPluginPreferences {
public:
    using QWidget::QWidget;
    QString title() const override { return QStringLiteral("Classic"); }
    QString imageName() const override { return QStringLiteral("classic"); }
    QString toolBarIdentifier() const override { return QStringLiteral("ClassicPaneIdentifier"); }
};

// Fills in just the extension and the factory. The panel calls the factory with the parent widget
// for the pane; a default-made descriptor leaves it empty and so stands for a type without a pane.
SkinPluginDescriptor typeWithPane(std::function<QWidget*(QWidget*)> pane)
{
    SkinPluginDescriptor d;
    d.skinExtension = QStringLiteral("wsz");
    d.preferencesView = std::move(pane);
    return d;
}

// Each test gets a fresh fixture: its own settings, skins folder and folder for the extracted
// skin. A panel made by open() works on these, and its two callbacks report back into refreshes
// and loads, so a test drives a control and then looks at config, the folders and the two records.
class PreferencesPanelTest : public ::testing::Test {
protected:
    // File choosers have to be Qt's own widgets here, because PanelDriver's callback works on a
    // modal QWidget; the platform's native dialog would not be one.
    static void SetUpTestSuite() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    // The panel works on the fixture's config itself, so a test sees each stored change there, and
    // both handlers capture the fixture. The panel must therefore go before the fixture does,
    // which holds for a local in the test body. The handlers are set once the panel is built, so
    // the two records start from that point.
    std::unique_ptr<PreferencesPanel> open(std::vector<SkinPluginDescriptor> types = {})
    {
        PreferencesPanel::Host host;
        host.skinExtensions = {QStringLiteral("wsz")};
        host.skinsFolder = q(skins);
        host.extractedSkinFolder = q(extracted);
        host.pluginTypes = std::move(types);
        auto panel = std::make_unique<PreferencesPanel>(config, std::move(host));
        panel->needUpdateUiHandler = [this] { ++refreshes; };
        panel->loadSkinHandler = [this](std::optional<QString> name) { loadSkin(name); };
        return panel;
    }
    // What the host does: store the name, then extract the skin (here: its
    // readme, "<name>: readme").
    void loadSkin(const std::optional<QString>& name)
    {
        // The call is recorded before anything else, with nullopt for the built-in skin, so loads
        // keeps both the number and the order of the switches.
        loads.push_back(name);
        config.common.skin = name;
        // Emptying the folder first keeps the former skin's readme from showing for the next one.
        // After a switch to the built-in skin the folder exists but stays empty.
        fs::remove_all(extracted);
        fs::create_directory(extracted);
        if (name)
            writeFile(extracted / "readme.txt", name->toUtf8() + ": readme");
    }
    // Gives the texts in the order shown, with the built-in skin's row in front, so a comparison
    // checks the order as well as the contents.
    static QStringList rows(const PreferencesPanel& panel)
    {
        QStringList out;
        const QListWidget* list = panel.selectSkinTabView()->skinsTableView();
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Asks for the selection, not the current row, since a Qt list keeps the two apart. The result
    // is -1 when nothing is selected, which matches no expected row.
    static int selectedRow(const PreferencesPanel& panel)
    {
        const auto items = panel.selectSkinTabView()->skinsTableView()->selectedItems();
        return items.isEmpty() ? -1 : panel.selectSkinTabView()->skinsTableView()->row(items.front());
    }
    // Moving the current row also selects it, and the list's signals reach the panel before this
    // returns. The skin has then been loaded through loadSkinHandler, and the caller can check
    // loads and the description at once.
    static void selectRow(PreferencesPanel& panel, int row)
    {
        panel.selectSkinTabView()->skinsTableView()->setCurrentRow(row);
    }
    static QString description(const PreferencesPanel& panel)
    {
        return panel.selectSkinTabView()->skinDescriptionTextView()->toPlainText();
    }

    Config config;
    fs::path skins = makeTempDir("skins");
    fs::path extracted = makeTempDir("extracted");
    // Counts the calls of needUpdateUiHandler. It runs on through a whole test, so the tests
    // compare differences or set it back to 0 between steps.
    int refreshes = 0;
    std::vector<std::optional<QString>> loads;
};

TEST_F(PreferencesPanelTest, TheToolbarShowsTheBuiltInTabsThenEveryPluginPane)
{
    {
        // The inner scope destroys this panel before the next one with plug-in panes is built.
        auto panel = open();
        QStringList ids;
        for (QAction* item : panel->toolbarItems())
            ids << item->objectName();
        EXPECT_EQ(ids, (QStringList{PreferencesPanel::generalIdentifier, PreferencesPanel::playlistIdentifier,
                                    PreferencesPanel::skinsIdentifier}));
        EXPECT_EQ(panel->currentTab(), panel->generalTabView());
        EXPECT_EQ(panel->windowTitle(), "Preferences");
    }

    // A type without a pane, one whose pane is no preferences pane, one with.
    bool plainPaneDeleted = false;
    // Three types are offered but one tab is expected from them: the first has no factory, the
    // second makes a plain QWidget, and the third makes a TestPane. With the three built-in tabs
    // that gives four toolbar items.
    auto panel = open({SkinPluginDescriptor{}, typeWithPane([&](QWidget* parent) {
                           auto* plain = new QWidget(parent);
                           // The destroyed signal shows that the panel deletes a widget it can't
                           // use as a tab instead of leaving it as a stray child. The flag is
                           // declared before the panel, so it is still there whenever the signal
                           // comes.
                           QObject::connect(plain, &QObject::destroyed, [&] { plainPaneDeleted = true; });
                           return plain;
                       }),
                       typeWithPane([](QWidget* parent) { return new TestPane(parent); })});
    EXPECT_TRUE(plainPaneDeleted);
    const QList<QAction*> items = panel->toolbarItems();
    // Has to stop the test on failure, as the lines below index up to item 3.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[3]->objectName(), "ClassicPaneIdentifier");
    EXPECT_EQ(items[3]->text(), "Classic");
    EXPECT_EQ(items[2]->text(), "Skins");

    struct Step {
        int item;
        QWidget* tab;
    };
    // General is the tab shown at first, so the order 3, 1, 2, 0 makes each step a real change of
    // tab and ends on General again. Step 3 carries no pointer because the factory made that pane
    // out of the test's sight; it is recognised by its type instead.
    for (const Step& s : {Step{3, nullptr}, Step{1, panel->playlistTabView()}, Step{2, panel->selectSkinTabView()},
                          Step{0, panel->generalTabView()}}) {
        items[s.item]->trigger();
        if (s.tab)
            EXPECT_EQ(panel->currentTab(), s.tab) << s.item;
        else
            EXPECT_NE(dynamic_cast<TestPane*>(panel->currentTab()), nullptr);
        EXPECT_TRUE(items[s.item]->isChecked());
    }
    // An unknown identifier must leave the tab as it was, and the last step above left General in
    // front.
    panel->showTab(QStringLiteral("NoSuchIdentifier"));
    EXPECT_EQ(panel->currentTab(), panel->generalTabView());
}

// A plug-in's pane is a tab like the built-in ones: the panel loads each
// tab once, and the tab stores its changes itself.
class SwitchPane : public QWidget, public SkinPluginPreferences {
public:
    // Holds references to the caller's setting and counter, so both must outlive the pane. The
    // signal is connected in the body, when the box and both references are already set up.
    SwitchPane(QWidget* parent, bool& setting, int& loads)
        : QWidget(parent)
        , box(new QCheckBox(this))
        , setting_(setting)
        , loads_(loads)
    {
        QObject::connect(box, &QCheckBox::toggled, this, [this] { store(); });
    }
    QString title() const override { return QStringLiteral("Switch"); }
    // Names an image that can't be found, so the tab has to be made without one.
    QString imageName() const override { return QStringLiteral(":/no-such-image"); }
    QString toolBarIdentifier() const override { return QStringLiteral("SwitchPaneIdentifier"); }
    void load() override
    {
        ++loads_;
        // setChecked emits toggled when the state changes, which calls store(). With a setting of
        // true and a box still unchecked, that happens in the middle of load(); the flag makes
        // store() return without touching the setting.
        loading_ = true;
        box->setChecked(setting_);
        loading_ = false;
    }
    void store() override
    {
        if (!loading_)
            setting_ = box->isChecked();
    }
    QCheckBox* box;

private:
    bool& setting_;
    int& loads_;
    bool loading_ = false;
};

TEST_F(PreferencesPanelTest, TheToolbarIsMadeFromTheTabsAndEachTabLoadsOnce)
{
    bool setting = true;
    int loads = 0;
    SwitchPane* pane = nullptr;
    // The assignment inside the return keeps a pointer to the pane while handing it to the panel.
    // The factory must have run by the time open() returns, which the next line checks before the
    // pointer is used. The setting and the counter are declared ahead of the panel because the
    // pane refers to them.
    auto panel = open({typeWithPane([&](QWidget* parent) { return pane = new SwitchPane(parent, setting, loads); })});
    ASSERT_NE(pane, nullptr);
    const std::vector<PreferencesTab*>& tabs = panel->tabs();
    const QList<QAction*> items = panel->toolbarItems();
    ASSERT_EQ(tabs.size(), 4u);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(tabs[0]->widget(), panel->generalTabView());
    EXPECT_EQ(tabs[1]->widget(), panel->playlistTabView());
    EXPECT_EQ(tabs[2]->widget(), panel->selectSkinTabView());
    EXPECT_EQ(tabs[3]->widget(), pane);
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // Item i belongs to tab i, for the built-in tabs and the plug-in's alike: identifier, text
        // and the widget shown on a click are all taken from the same tab.
        EXPECT_EQ(items[int(i)]->objectName(), tabs[i]->toolBarIdentifier()) << i;
        EXPECT_EQ(items[int(i)]->text(), tabs[i]->title()) << i;
        items[int(i)]->trigger();
        EXPECT_EQ(panel->currentTab(), tabs[i]->widget()) << i;
    }
    // Read after the loop has triggered the pane's item, so showing a tab does not load it a
    // second time.
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(pane->box->isChecked()) << "loaded from the setting";
    pane->box->click();
    EXPECT_FALSE(setting);
    pane->box->click();
    EXPECT_TRUE(setting);
    EXPECT_EQ(loads, 1);
}

// Loading again shows what the settings hold now and stores nothing.
TEST_F(PreferencesPanelTest, LoadingAgainShowsTheSettingsAndStoresNothing)
{
    auto panel = open();
    // These values are changed behind the open panel's back and differ from what it shows, so a
    // load() that did nothing would fail the checks below.
    config.common.showPlaylistNumbers = !config.common.showPlaylistNumbers;
    config.common.recycleDeletedFiles = !config.common.recycleDeletedFiles;
    config.common.playlistTextSize = 15;
    config.common.updateChannel = UpdateChannelConfig::stable;
    const QString fontName = config.common.fontName;
    for (PreferencesTab* tab : panel->tabs())
        tab->load();
    EXPECT_EQ(panel->playlistTabView()->showPlaylistNumbersCheckBox()->isChecked(), config.common.showPlaylistNumbers);
    EXPECT_EQ(panel->generalTabView()->recycleDeletedFilesCheckBox()->isChecked(), config.common.recycleDeletedFiles);
    EXPECT_EQ(panel->playlistTabView()->fontSizeSlider()->value(), 15);
    EXPECT_EQ(panel->generalTabView()->updateChannelPopup()->currentText(), "Stable");
    // Setting the controls during load() makes them emit their change signals; none of that may
    // reach the settings or the host.
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(config.common.fontName, fontName);
    EXPECT_EQ(config.common.playlistTextSize, 15);
    EXPECT_TRUE(loads.empty()) << "loading the Skins tab loads no skin";
    // Storing with nothing changed writes nothing either.
    config.common.playlistTextSize = 20;
    // The slider still shows 15 from the last load while the setting now holds 20. A store() that
    // wrote whatever the control shows would put 15 back, so it may write just what was changed
    // through the control.
    for (PreferencesTab* tab : panel->tabs())
        tab->store();
    EXPECT_EQ(config.common.playlistTextSize, 20);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(PreferencesPanelTest, EveryCheckBoxWritesItsSetting)
{
    // One row per check box. The box is found through a function because a new panel is built for
    // each starting value, and the name appears in failure messages. The flag says whether a click
    // must also call needUpdateUiHandler: true for numbers, zero padding and skin font, which
    // change how the playlist is drawn.
    struct Box {
        const char* what;
        std::function<QCheckBox*(PreferencesPanel&)> box;
        std::function<bool(const Config&)> value;
        bool refreshes;
    };
    const std::vector<Box> boxes = {
        {"enqueue", [](PreferencesPanel& p) { return p.generalTabView()->enqueueFilesOnDoubleClickCheckBox(); },
         [](const Config& c) { return c.common.enqueueFilesOnDoubleClick; }, false},
        {"close", [](PreferencesPanel& p) { return p.generalTabView()->closeWhenCloseButtonPressedCheckBox(); },
         [](const Config& c) { return c.common.closeOnCloseButtonPressed; }, false},
        {"recycle", [](PreferencesPanel& p) { return p.generalTabView()->recycleDeletedFilesCheckBox(); },
         [](const Config& c) { return c.common.recycleDeletedFiles; }, false},
        {"notify", [](PreferencesPanel& p) { return p.generalTabView()->notificationOnChangeSongCheckBox(); },
         [](const Config& c) { return c.common.notificationOnChangeSong; }, false},
        {"statistics", [](PreferencesPanel& p) { return p.generalTabView()->sendAnonymousStatisticsCheckBox(); },
         [](const Config& c) { return c.common.sendAnonymousStatistics; }, false},
        {"numbers", [](PreferencesPanel& p) { return p.playlistTabView()->showPlaylistNumbersCheckBox(); },
         [](const Config& c) { return c.common.showPlaylistNumbers; }, true},
        {"zero pad", [](PreferencesPanel& p) { return p.playlistTabView()->showZeroPadNumbersCheckBox(); },
         [](const Config& c) { return c.common.showZeroPadNumbers; }, true},
        {"skin font", [](PreferencesPanel& p) { return p.playlistTabView()->useSkinFontCheckBox(); },
         [](const Config& c) { return c.common.useSkinFont; }, true},
        {"manual advance", [](PreferencesPanel& p) { return p.playlistTabView()->manualPlaylistAdvanceCheckBox(); },
         [](const Config& c) { return static_cast<bool>(c.common.playlistManuallyAdvanced); }, false},
    };
    // Both starting values, so a box that shows or writes a constant fails.
    for (const bool start : {false, true}) {
        // Starts over from the defaults and then sets all nine fields before the panel is built,
        // since the panel reads them when it opens.
        config = Config{};
        config.common.enqueueFilesOnDoubleClick = config.common.closeOnCloseButtonPressed = start;
        config.common.recycleDeletedFiles = config.common.notificationOnChangeSong = start;
        config.common.sendAnonymousStatistics = config.common.showPlaylistNumbers = start;
        config.common.showZeroPadNumbers = config.common.useSkinFont = start;
        config.common.playlistManuallyAdvanced = start;
        auto panel = open();
        for (const Box& b : boxes) {
            QCheckBox* box = b.box(*panel);
            EXPECT_EQ(box->isChecked(), start) << b.what;
            // The counter runs on across the boxes, so the difference is what counts. A box that
            // refreshes takes it from 0 to 1 here; the second click raises it again, and the next
            // box starts from that higher number.
            const int before = refreshes;
            // click() acts as a user does and flips the box, so one click must store the opposite
            // of the starting value and the second one must bring it back.
            box->click();
            EXPECT_EQ(b.value(config), !start) << b.what;
            EXPECT_EQ(refreshes - before, b.refreshes ? 1 : 0) << b.what;
            box->click();
            EXPECT_EQ(b.value(config), start) << b.what;
        }
    }
}

TEST_F(PreferencesPanelTest, WithAnUpdateFeedTheAutomaticCheckIsAUserDefaultAndTheChannelIsStored)
{
    QSettings settings;
    settings.setValue(UpdateChecker::feedUrlKey, QStringLiteral("https://127.0.0.1:9/feed.json"));
    // The first check depends on a key that was never written. A value left in the settings would
    // make the box start checked and the failure below misleading, so the test stops here.
    ASSERT_FALSE(settings.contains(AutomaticUpdateChecks::key));
    {
        auto panel = open();
        GeneralTab* tab = panel->generalTabView();
        // isHidden() is asked, not isVisible(): the panel is never shown in this test, so
        // isVisible() would be false whether the note had been hidden or not.
        EXPECT_TRUE(tab->noUpdateFeedNote()->isHidden());
        EXPECT_TRUE(tab->updateChannelPopup()->isEnabled());
        QCheckBox* box = tab->checkUpdatesAutomaticallyCheckBox();
        ASSERT_TRUE(box->isEnabled());
        EXPECT_FALSE(box->isChecked()) << "off while the key was never written";
        box->click();
        // sync() writes out what is pending and reloads what was changed elsewhere, so the next
        // line reads the stored value. The box writes through a QSettings object of its own.
        settings.sync();
        EXPECT_TRUE(settings.value(AutomaticUpdateChecks::key).toBool());
        EXPECT_TRUE(config.common.checkUpdatesAutomatically) << "the settings tree's field is not the switch";
        // Now the field in config says false while the stored key says true. The panel opened
        // below must show the box checked, which proves that it follows the key.
        config.common.checkUpdatesAutomatically = false;
        tab->updateChannelPopup()->setCurrentIndex(tab->updateChannelPopup()->findText("Stable"));
        EXPECT_EQ(config.common.updateChannel, UpdateChannelConfig::stable);
    }
    auto panel = open();
    QCheckBox* box = panel->generalTabView()->checkUpdatesAutomaticallyCheckBox();
    EXPECT_TRUE(box->isChecked());
    box->click();
    settings.sync();
    EXPECT_FALSE(settings.value(AutomaticUpdateChecks::key).toBool());
    // QSettings outlives the fixture, unlike config, so both keys have to be taken out by hand.
    // Otherwise they would be there for later tests, which expect no feed and an unwritten key.
    settings.remove(AutomaticUpdateChecks::key);
    settings.remove(UpdateChecker::feedUrlKey);
}

TEST_F(PreferencesPanelTest, WithoutAnUpdateFeedTheUpdateControlsAreDisabledAndSayWhy)
{
    QSettings().remove(UpdateChecker::feedUrlKey);
    // Removing the key is not enough when the program itself was built with a feed address. The
    // controls are then rightly enabled, and there is nothing to test.
    if (!UpdateChecker::configuredFeedUrl().isEmpty())
        GTEST_SKIP() << "this build names an update feed";
    auto panel = open();
    GeneralTab* tab = panel->generalTabView();
    EXPECT_FALSE(tab->checkUpdatesAutomaticallyCheckBox()->isEnabled());
    EXPECT_FALSE(tab->updateChannelPopup()->isEnabled());
    EXPECT_FALSE(tab->noUpdateFeedNote()->isHidden());
    EXPECT_FALSE(tab->noUpdateFeedNote()->text().isEmpty());
    EXPECT_TRUE(tab->enqueueFilesOnDoubleClickCheckBox()->isEnabled()) << "only the update controls";
    EXPECT_TRUE(tab->dsdPlayModePopUp()->isEnabled());
}

TEST_F(PreferencesPanelTest, PopupsOfferTheRawValuesAndStoreTheChoice)
{
    // Set before opening, and not the first entry, so a popup that just shows its first entry
    // fails the check below.
    config.sound.dsdPlayMode = DsdPlayModeConfig::dopAA;
    auto panel = open();
    QComboBox* channel = panel->generalTabView()->updateChannelPopup();
    QComboBox* dsd = panel->generalTabView()->dsdPlayModePopUp();
    ASSERT_EQ(channel->count(), 2);
    EXPECT_EQ(channel->itemText(0), "Stable");
    EXPECT_EQ(channel->currentText(), "Beta");
    ASSERT_EQ(dsd->count(), 3);
    EXPECT_EQ(dsd->itemText(1), "DSD over PCM 1.0");
    EXPECT_EQ(dsd->currentText(), "DSD over PCM (Audio Adapter mode)");
    EXPECT_TRUE(dsd->isEnabled());

    channel->setCurrentIndex(0);
    EXPECT_EQ(config.common.updateChannel, UpdateChannelConfig::stable);
    dsd->setCurrentIndex(1);
    EXPECT_EQ(config.sound.dsdPlayMode, DsdPlayModeConfig::dop);
    // A title that is no raw value changes nothing.
    dsd->addItem(QStringLiteral("Bitstream"));
    // Entries 0 to 2 are the real modes, so the added title gets index 3. Choosing it runs the
    // same change handling, but no mode has that title, and dop from the step before stays.
    dsd->setCurrentIndex(3);
    EXPECT_EQ(config.sound.dsdPlayMode, DsdPlayModeConfig::dop);
    EXPECT_EQ(refreshes, 0) << "no General change refreshes the skin";
}

TEST_F(PreferencesPanelTest, TheOutputPopupOffersTheHostsOutputsAndSaysWhyDsdIsConvertedOnAServer)
{
    // The output in use follows what was chosen: the server mixes, ALSA doesn't.
    QStringList chosen;
    bool serverInUse = true;
    // The parts in order: the entries as id and title, the callback that switches the output, the
    // one that says whether a sound server is in use, and the one for ReplayGain changes, left
    // empty here. The callbacks hold references to chosen and serverInUse, so the copies given to
    // each tab below share the same state.
    GeneralTab::SoundOutputs outputs{{{QString(), QStringLiteral("Automatic")},
                                      {QStringLiteral("pulse"), QStringLiteral("Sound server (PulseAudio)")},
                                      {QStringLiteral("alsa:hw:0,0"), QStringLiteral("ALSA: Card (hw:0,0)")},
                                      {QStringLiteral("none"), QStringLiteral("No sound")}},
                                     [&](const QString& id) {
                                         chosen << id;
                                         serverInUse = id == QLatin1String("pulse") || id.isEmpty();
                                         return true;
                                     },
                                     [&] { return serverInUse; },
                                     {}};
    struct Case {
        QString stored;
        int shown; // the entry shown at first
        int count; // entries
    };
    // The third device is in none of the four entries. The tab must add it as a fifth at index 4
    // and select it; falling back to another entry would show a choice the user never made.
    for (const Case& c : {Case{QString(), 0, 4}, Case{QStringLiteral("alsa:hw:0,0"), 2, 4},
                          Case{QStringLiteral("alsa:hw:CARD=Gone"), 4, 5}}) {
        config.sound.outputDevice = c.stored;
        // The tab is built without a panel, so nobody else loads it: load() has to be called
        // before its controls show the settings.
        GeneralTab tab(config, outputs);
        tab.load();
        QComboBox* popup = tab.outputPopUp();
        EXPECT_EQ(popup->count(), c.count) << c.stored.toStdString();
        EXPECT_EQ(popup->currentIndex(), c.shown) << "a device the system doesn't list now stays chosen";
        EXPECT_EQ(popup->itemText(0), QStringLiteral("Automatic"));
        EXPECT_EQ(popup->itemText(3), QStringLiteral("No sound"));
        EXPECT_TRUE(chosen.isEmpty()) << "loading chooses nothing";
    }
    config.sound.outputDevice.clear();
    GeneralTab tab(config, outputs);
    tab.load();
    EXPECT_FALSE(tab.dsdOverServerNote()->isHidden()) << "the server in use: DSD is converted, and why";
    EXPECT_TRUE(tab.dsdOverServerNote()->text().contains(QStringLiteral("mixes every stream")));
    // One change of index must do three things in turn: store the id, pass it to the host, and ask
    // again whether a server is in use. The note can go away just when that question comes after
    // the host's switch, because the switch is what sets serverInUse to false.
    tab.outputPopUp()->setCurrentIndex(2);
    EXPECT_EQ(config.sound.outputDevice, QStringLiteral("alsa:hw:0,0"));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("alsa:hw:0,0")}) << "the host plays through it at once";
    EXPECT_TRUE(tab.dsdOverServerNote()->isHidden());
    tab.outputPopUp()->setCurrentIndex(1);
    EXPECT_EQ(config.sound.outputDevice, QStringLiteral("pulse"));
    EXPECT_FALSE(tab.dsdOverServerNote()->isHidden());
}

TEST_F(PreferencesPanelTest, TheReplayGainControlsShowAndStoreTheSettingsAndTellTheHost)
{
    config.sound.replayGain.mode = ReplayGainModeConfig::album;
    config.sound.replayGain.preamp = 3.5;
    config.sound.replayGain.untaggedPreamp = -6;
    config.sound.replayGain.preventClipping = false;
    int told = 0;
    // Just the last of the four parts is given, the callback told of each ReplayGain change. With
    // no outputs and empty callbacks for the rest, the tab must still load.
    GeneralTab tab(config, {{}, {}, {}, [&] { ++told; }});
    tab.load();
    QComboBox* mode = tab.replayGainModePopUp();
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(0), QStringLiteral("Off"));
    EXPECT_EQ(mode->currentIndex(), 2);
    EXPECT_EQ(tab.replayGainPreampBox()->value(), 3.5);
    EXPECT_EQ(tab.replayGainUntaggedPreampBox()->value(), -6.0);
    EXPECT_FALSE(tab.replayGainPreventClippingCheckBox()->isChecked());
    EXPECT_EQ(told, 0) << "showing stores nothing";

    mode->setCurrentIndex(1);
    EXPECT_EQ(config.sound.replayGain.mode, ReplayGainModeConfig::track);
    tab.replayGainPreampBox()->setValue(-2.5);
    EXPECT_EQ(config.sound.replayGain.preamp, -2.5);
    tab.replayGainUntaggedPreampBox()->setValue(1);
    EXPECT_EQ(config.sound.replayGain.untaggedPreamp, 1.0);
    tab.replayGainPreventClippingCheckBox()->setChecked(true);
    EXPECT_TRUE(config.sound.replayGain.preventClipping);
    // Four changes were made since loading: the mode, the two preamps and the clipping box. A
    // count above 4 would mean that one change is reported twice.
    EXPECT_EQ(told, 4) << "each change reaches what plays";
    // Beyond the range, the nearest end.
    tab.replayGainPreampBox()->setValue(40);
    // The spin box limits the value itself: 40 becomes 20, its upper end, and 20 is what gets
    // stored.
    EXPECT_EQ(config.sound.replayGain.preamp, 20.0);
    mode->setCurrentIndex(0);
    EXPECT_EQ(config.sound.replayGain.mode, ReplayGainModeConfig::off);
    EXPECT_EQ(config.sound.outputDevice, QString()) << "the other sound settings stay";
}

TEST_F(PreferencesPanelTest, FontAndTextSizeRefreshTheSkin)
{
    config.common.playlistTextSize = 14;
    auto panel = open();
    QComboBox* font = panel->playlistTabView()->fontPopupButton();
    QSlider* size = panel->playlistTabView()->fontSizeSlider();
    EXPECT_EQ(size->value(), 14);
    EXPECT_EQ(panel->playlistTabView()->findChild<QLabel*>("fontSizeValueLabel")->text(), "14");
    EXPECT_EQ(config.common.playlistTextSize, 14) << "showing the size stores nothing";
    EXPECT_TRUE(font->isEnabled());

    // Relative to the 14 checked above, so 17 is expected along with a single refresh. One move of
    // the slider must not refresh the skin twice.
    size->setValue(size->value() + 3);
    EXPECT_EQ(config.common.playlistTextSize, 17);
    EXPECT_EQ(refreshes, 1);

    // While the skin's own font is used, choosing another has no effect, so the popup is disabled;
    // the second click enables it again.
    panel->playlistTabView()->useSkinFontCheckBox()->click();
    EXPECT_FALSE(font->isEnabled());
    panel->playlistTabView()->useSkinFontCheckBox()->click();
    EXPECT_TRUE(font->isEnabled());
    // The two clicks on the skin font box refreshed the skin as well. Starting again from 0 leaves
    // the two font changes below as the whole count.
    refreshes = 0;

    // The offscreen platform may know no font at all; the list is the
    // system's, so give it one to choose.
    font->addItem(QStringLiteral("Test Sans"));
    font->setCurrentIndex(font->count() - 1);
    EXPECT_EQ(config.common.fontName, "Test Sans");
    // Index -1 means that no entry is chosen. The setting then falls back to "Arial" and does not
    // become empty, and this counts as the second refresh.
    font->setCurrentIndex(-1);
    EXPECT_EQ(config.common.fontName, "Arial");
    EXPECT_EQ(refreshes, 2);

    config.common.fontName = QStringLiteral("Test Sans");
    config.common.useSkinFont = true;
    // A new panel has to take the disabled state from the setting as it loads, without a click on
    // the check box.
    auto again = open();
    EXPECT_FALSE(again->playlistTabView()->fontPopupButton()->isEnabled());
}

// A font setting that names no installed font shows the font the playlist
// draws with instead (the system's choice for "Arial"), and stores nothing;
// an installed one is shown as it is.
TEST_F(PreferencesPanelTest, TheFontBoxShowsTheFontInUse)
{
    config.common.fontName = QStringLiteral("No Such Font Kavio 7");
    auto panel = open();
    QComboBox* font = panel->playlistTabView()->fontPopupButton();
    // QFontInfo tells the family the platform really uses for a request, which need not be "Arial"
    // where that isn't installed. The expected name is therefore worked out at run time.
    const QString used = QFontInfo(QFont(QStringLiteral("Arial"))).family();
    if (used.isEmpty()) {
        EXPECT_EQ(font->currentIndex(), -1); // a platform that knows no font at all
    } else {
        EXPECT_EQ(font->currentText(), used);
        EXPECT_NE(font->findText(used, Qt::MatchFixedString), -1);
    }
    EXPECT_EQ(config.common.fontName, "No Such Font Kavio 7") << "showing the font stores nothing";
    EXPECT_EQ(refreshes, 0);

    // Any installed family other than the fallback (aliases such as "Serif"
    // are listed but are no family of their own).
    const QStringList families = QFontDatabase::families();
    const auto other = std::find_if(families.begin(), families.end(), [&](const QString& family) {
        return family != used && QFontDatabase::hasFamily(family);
    });
    // A system may know no second family. This part is then passed over, with no failure.
    if (other != families.end()) {
        config.common.fontName = *other;
        auto installed = open();
        EXPECT_EQ(installed->playlistTabView()->fontPopupButton()->currentText(), *other);
    }
}

// The skins are listed by the names shown, letter case aside, the built-in
// skin first.
TEST_F(PreferencesPanelTest, SkinsAreListedByNameWhateverTheirCase)
{
    for (const char* name : {"beta.wsz", "Zed.wsz", "Alpha.wsz", "gamma.WSZ", "alpha-2.wsz", "Alpha 2.wsz"})
        writeFile(skins / name, "PK");
    auto panel = open();
    // The order tells several ways of sorting apart. By character code with case respected, "Zed"
    // would come before "alpha-2" and "beta". By file name, "Alpha 2.wsz" would come before
    // "Alpha.wsz", because a space sorts before a dot.
    EXPECT_EQ(rows(*panel), (QStringList{"Default skin", "Alpha", "Alpha 2", "alpha-2", "beta", "gamma", "Zed"}));
    // skinNames() runs parallel to the rows, with entry 0 for the built-in skin, which mid(1)
    // leaves out. Other tests rely on this when they use a name's index as its row. The names keep
    // their extension as spelled on disk, "gamma.WSZ" included.
    EXPECT_EQ(panel->skinNames().mid(1),
              (QStringList{"Alpha.wsz", "Alpha 2.wsz", "alpha-2.wsz", "beta.wsz", "gamma.WSZ", "Zed.wsz"}));
}

TEST_F(PreferencesPanelTest, WithoutSkinsOnlyTheDefaultRowIsListed)
{
    fs::remove_all(skins);
    for (int pass = 0; pass < 2; ++pass) {
        auto panel = open();
        EXPECT_EQ(rows(*panel), QStringList{"Default skin"});
        EXPECT_EQ(selectedRow(*panel), 0);
        EXPECT_FALSE(panel->selectSkinTabView()->uninstallButton()->isEnabled());
        EXPECT_EQ(description(*panel), "The skin built into Kavio.");
        // After the second pass the folder is already there; create_directory then returns false
        // and raises no error.
        fs::create_directory(skins); // the second pass: empty, not missing
    }
    EXPECT_TRUE(loads.empty());
}

TEST_F(PreferencesPanelTest, SelectingASkinLoadsItAndShowsItsReadme)
{
    for (const char* name : {"Blue.wsz", "Red.WSZ", "notes.txt", "Archive.zip", ".Hidden.wsz"})
        writeFile(skins / name, "PK");
    // A folder named like a skin must not be listed. Among the files above, the extension decides
    // whatever its case: "Red.WSZ" and the dot file are skins, the text file and the zip are not.
    fs::create_directory(skins / "Folder.wsz");
    config.common.skin = QStringLiteral("Red.WSZ");
    // Put there by hand because opening a panel does not extract the active skin; it reads what
    // the folder already holds. The name in capitals must be found too.
    writeFile(extracted / "README.TXT", "Red: the readme");

    auto panel = open();
    EXPECT_TRUE(loads.empty()) << "opening reloads no skin";
    QStringList listed = rows(*panel);
    EXPECT_EQ(listed.front(), "Default skin");
    listed.removeFirst();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{".Hidden", "Blue", "Red"}));
    const int red = static_cast<int>(panel->skinNames().indexOf("Red.WSZ"));
    EXPECT_EQ(selectedRow(*panel), red);
    EXPECT_TRUE(panel->selectSkinTabView()->uninstallButton()->isEnabled());
    EXPECT_EQ(description(*panel), "Red: the readme");

    const int blue = static_cast<int>(panel->skinNames().indexOf("Blue.wsz"));
    // The skin must be loaded first and the readme read afterwards. The other way round, the
    // description would still be the red skin's text.
    selectRow(*panel, blue);
    EXPECT_EQ(loads, (std::vector<std::optional<QString>>{QStringLiteral("Blue.wsz")}));
    EXPECT_EQ(description(*panel), "Blue.wsz: readme") << "the readme of the skin just extracted";

    selectRow(*panel, 0);
    EXPECT_EQ(loads.back(), std::nullopt);
    EXPECT_FALSE(panel->selectSkinTabView()->uninstallButton()->isEnabled());
    EXPECT_EQ(description(*panel), "The skin built into Kavio.");
}

TEST(PreferencesReadmeTest, ThePreferredReadmeOrTheFirstOtherTextFile)
{
    struct Case {
        QStringList files;
        std::optional<QString> readme;
    };
    // Names that mark a readme win wherever they stand: "Read Me.txt" is third in its list and is
    // still chosen. Failing those, the first other .txt file is taken, leaving out pledit.txt,
    // viscolor.txt and region.txt, in whatever case. A file with the extension .md does not count,
    // and an empty list gives nullopt.
    const std::vector<Case> cases = {
        {{"README.TXT", "notes.txt"}, "README.TXT"},
        {{"a.txt", "notes.txt", "Read Me.txt"}, "Read Me.txt"},
        {{"notes.txt", "pledit.txt"}, "notes.txt"},
        {{"PLEDIT.TXT", "Notes.TXT"}, "Notes.TXT"},
        {{"pledit.txt", "viscolor.txt", "region.txt"}, std::nullopt},
        {{"file_id.diz", "notes.txt"}, "file_id.diz"},
        {{"main.bmp", "readme.md"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreferencesPanel::chooseReadme(c.files), c.readme) << c.files.join(' ').toStdString();
}

TEST_F(PreferencesPanelTest, TheReadmeIsWindows1251PlainText)
{
    writeFile(skins / "Cyr.wsz", "PK");
    QByteArray upper;
    // In Windows-1251 the bytes 0xC0 to 0xFF are the 64 letters from А to я, in the same order as
    // in Unicode, so the loop below can build the expected text by counting through the same
    // letters.
    for (int b = 0xC0; b <= 0xFF; ++b)
        upper.append(static_cast<char>(b));
    // The tags have to come back as typed, which shows that the text is not taken as HTML.
    writeFile(extracted / "readme.txt", "<b>" + upper + "</b>");
    auto panel = open();
    QString expected = QStringLiteral("<b>");
    for (char16_t c = u'А'; c <= u'я'; ++c)
        expected += QChar(c);
    expected += QStringLiteral("</b>");
    EXPECT_EQ(panel->readmeText(QStringLiteral("Cyr.wsz")), expected);

    // With the folder gone there is no readme to read: the result is an empty text and a line in
    // the log, not a failure.
    fs::remove_all(extracted);
    LogCapture log;
    EXPECT_EQ(panel->readmeText(QStringLiteral("Cyr.wsz")), "");
    EXPECT_TRUE(log.containsError("Error read skin readme: "));
}

TEST_F(PreferencesPanelTest, AReadmeOverOneMebibyteIsRefusedUnread)
{
    writeFile(skins / "Big.wsz", "PK");
    auto panel = open();
    // The limit itself is still allowed and one byte more is not. The last case is far over it, 16
    // shifted left by 20 or 16777216 bytes; the cast comes before the shift so that it is done in
    // 64 bits.
    const struct {
        qint64 size;
        bool shown;
    } cases[] = {{PreferencesPanel::kMaxReadmeBytes, true},
                 {PreferencesPanel::kMaxReadmeBytes + 1, false},
                 {qint64(16) << 20, false}};
    for (const auto& c : cases) {
        writeFile(extracted / "readme.txt", QByteArray(c.size, 'a'));
        // Made anew for each size, so an error logged for one case can't satisfy the check of the
        // next.
        LogCapture log;
        const QString text = panel->readmeText(QStringLiteral("Big.wsz"));
        // The file holds plain "a" characters, each one byte and one character, so the length of
        // the text can be compared with the size of the file.
        EXPECT_EQ(text.size(), c.shown ? c.size : 0) << c.size;
        EXPECT_EQ(log.containsError("is larger than 1048576 bytes"), !c.shown) << c.size;
    }
}

TEST_F(PreferencesPanelTest, InstallingCopiesFilesAndFoldersFlattenedWithoutOverwriting)
{
    writeFile(skins / "Old.wsz", "installed");
    const fs::path incoming = makeTempDir("incoming");
    // Same name as the installed skin but other contents, so the check below can tell which of the
    // two survived.
    writeFile(incoming / "Old.wsz", "newer");
    writeFile(incoming / "New.wsz", "PK new");
    writeFile(incoming / "pack/Deep/Inner.wsz", "PK inner");
    writeFile(incoming / "pack/notes.txt", "notes");
    writeFile(incoming / "pack/.hidden.wsz", "hidden");
    writeFile(incoming / "pack/.git/Secret.wsz", "hidden folder");
    // Points at a real skin outside the folder. If links were followed, a Link.wsz would turn up
    // among the installed skins.
    fs::create_symlink(incoming / "New.wsz", incoming / "pack/Link.wsz");

    auto panel = open();
    LogCapture log;
    // Old.wsz fails first in the list, and the skins after it must still be copied. The folder's
    // files land straight in the skins folder, without "pack" or "Deep".
    panel->installSkins({q(incoming / "Old.wsz"), q(incoming / "New.wsz"), q(incoming / "pack")});
    EXPECT_TRUE(log.containsError("Can't copy skin: "));
    EXPECT_EQ(readFile(skins / "Old.wsz"), "installed");
    EXPECT_EQ(readFile(skins / "New.wsz"), "PK new");
    EXPECT_EQ(readFile(skins / "Inner.wsz"), "PK inner");
    EXPECT_EQ(readFile(skins / "notes.txt"), "notes") << "files from folders are copied whatever they are";
    // symlink_status looks at the entry itself. A plain exists() follows links, so a copied link
    // with a broken target would go unnoticed.
    for (const char* absent : {".hidden.wsz", "Secret.wsz", "Link.wsz", "Deep", "pack"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(skins / absent))) << absent;

    QStringList listed = rows(*panel);
    listed.sort();
    // notes.txt was copied too but has no row, since its extension is not a skin's.
    EXPECT_EQ(listed, (QStringList{"Default skin", "Inner", "New", "Old"}));
    EXPECT_TRUE(loads.empty()) << "installed skins are not loaded";
}

TEST_F(PreferencesPanelTest, TheInstallButtonOffersAFileChooser)
{
    const fs::path incoming = makeTempDir("incoming");
    writeFile(incoming / "Chosen.wsz", "PK");
    auto panel = open();
    QMenu* menu = panel->selectSkinTabView()->installSkinsButton()->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    // Must exist before the menu entry is triggered: the chooser is modal, so trigger() does not
    // return until the driver's callback has picked the file and closed it. One run means that no
    // second dialog came up.
    PanelDriver driver([&](QWidget* modal) { chooseFile(modal, q(incoming / "Chosen.wsz")); });
    menu->actions().front()->trigger();
    EXPECT_EQ(driver.runs(), 1);
    EXPECT_EQ(readFile(skins / "Chosen.wsz"), "PK");
    EXPECT_TRUE(rows(*panel).contains("Chosen"));
}

TEST_F(PreferencesPanelTest, DeletingASkinRemovesItsFileAndTheActiveOneSwitchesFirst)
{
    writeFile(skins / "Blue.wsz", "PK");
    writeFile(skins / "Red.wsz", "PK");
    config.common.skin = QStringLiteral("Red.wsz");
    auto panel = open();
    QPushButton* uninstall = panel->selectSkinTabView()->uninstallButton();

    // Not the active one: only the file goes.
    selectRow(*panel, static_cast<int>(panel->skinNames().indexOf("Blue.wsz")));
    // Selecting Blue has loaded it and made it the active skin. Clearing the record and putting
    // Red back gives the case wanted here, a selected skin that is not the active one.
    loads.clear();
    config.common.skin = QStringLiteral("Red.wsz"); // as if the selection had not loaded it
    uninstall->click();
    EXPECT_TRUE(loads.empty());
    EXPECT_FALSE(fs::exists(skins / "Blue.wsz"));
    EXPECT_EQ(rows(*panel), (QStringList{"Default skin", "Red"}));
    // Rebuilding the list moves the selection to Red, and the next click on the button relies on
    // that to delete the active skin.
    EXPECT_EQ(selectedRow(*panel), 1) << "the active skin's row again";

    // The active one: the default skin is loaded while the file still exists.
    bool existedAtSwitch = false;
    // Takes the place of the fixture's handler to look at the disk at the very moment of the
    // switch, then does the same work. If the file went first, the host would still be using a
    // skin that no longer exists.
    panel->loadSkinHandler = [&](std::optional<QString> name) {
        existedAtSwitch = fs::exists(skins / "Red.wsz");
        loadSkin(name);
    };
    uninstall->click();
    EXPECT_EQ(loads, (std::vector<std::optional<QString>>{std::nullopt}));
    EXPECT_TRUE(existedAtSwitch);
    EXPECT_FALSE(fs::exists(skins / "Red.wsz"));
    EXPECT_EQ(rows(*panel), QStringList{"Default skin"});
    EXPECT_EQ(selectedRow(*panel), 0);
    EXPECT_FALSE(uninstall->isEnabled());

    // The default row is never deleted, even when asked directly.
    panel->deleteSelectedSkin();
    EXPECT_EQ(rows(*panel), QStringList{"Default skin"});
}

TEST_F(PreferencesPanelTest, ASkinThatVanishedIsLoggedAndTheListRebuilt)
{
    writeFile(skins / "Gone.wsz", "PK");
    auto panel = open();
    selectRow(*panel, 1);
    // The file goes after its row was selected, so the list still offers a skin that isn't there,
    // as when another program removes it. Deleting must then log the error and still read the
    // folder again, which drops the stale row.
    fs::remove(skins / "Gone.wsz");
    LogCapture log;
    panel->deleteSelectedSkin();
    EXPECT_TRUE(log.containsError("Error delete skin: "));
    EXPECT_EQ(rows(*panel), QStringList{"Default skin"});
}

TEST_F(PreferencesPanelTest, OnlyOneWindowIsOpen)
{
    // The state belongs to the class, not to a panel, so this also shows that the panels of
    // earlier tests left nothing behind.
    EXPECT_FALSE(PreferencesPanel::isOpen());
    auto panel = open();
    EXPECT_FALSE(PreferencesPanel::isOpen()) << "built but not shown";
    panel->show();
    EXPECT_TRUE(PreferencesPanel::isOpen());
    // The panel object is still owned by the test here, so being open depends on the window being
    // shown and not on the object existing.
    panel->closePanel();
    EXPECT_FALSE(PreferencesPanel::isOpen());
}

TEST_F(PreferencesPanelTest, TheWindowClosesButIsNotResizedAndFitsItsLargestTab)
{
    // A plug-in pane larger than the built-in tabs.
    auto panel = open({typeWithPane([](QWidget* parent) {
        auto* pane = new TestPane(parent);
        // Since the pane asks for 700 by 500, a window sized for the built-in tabs alone would
        // squeeze it.
        pane->setMinimumSize(700, 500);
        return pane;
    })});
    panel->show();
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    for (const Qt::WindowType hint : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        EXPECT_FALSE(flags & hint) << hint;
    // Equal minimum and maximum sizes are what keep the window from being resized; the line below
    // checks that it really has that size.
    EXPECT_EQ(panel->minimumSize(), panel->maximumSize());
    EXPECT_EQ(panel->size(), panel->minimumSize());
    // Plug-in tabs come after the built-in ones, so the last item brings up the large pane. Its
    // size is measured while it is the current tab, when the layout has given it its room.
    panel->toolbarItems().back()->trigger();
    QWidget* pane = panel->currentTab();
    EXPECT_GE(pane->width(), 700);
    EXPECT_GE(pane->height(), 500);
}

} // namespace
} // namespace kavio::test
