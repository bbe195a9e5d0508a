// SPDX-License-Identifier: GPL-3.0-or-later
// The presets menu's commands against the real panels and a real engine on
// the no-sound device.
#include "PanelDriver.h"
#include "dialogs/EqualizerPresetsMenu.h"
#include "dialogs/LoadEqPanel.h"
#include "dialogs/SaveEqPanel.h"
#include "platform/StringTable.h"
#include "playback/AudioEngine.h"
#include "playback/PlaylistManager.h"
#include "settings/Config.h"
#include "support/TestEnvironment.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace kavio::test {
namespace {

// The values in use when each test begins: the preamp first, then the ten bands, the same order in
// which engineValues() reads them back.
const std::vector<int> mine{10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5};

AudioEngine::Parts quietParts()
{
    AudioEngine::Parts parts;
    parts.addonFolder = std::string(); // no add-ons
    return parts;
}

// Joins a menu to an equalizer and an engine. Values chosen through the menu arrive at the
// callback set in SetUp(), which records them in updates_ and applies them. A test can therefore
// compare three places: updates_ for what was sent and how often, eq_.current() for what is in
// use, and engineValues() for what the engine holds.
class PresetsMenuTest : public ::testing::Test {
protected:
    // Qt's own dialogs are widgets the tests can search and click, which native file dialogs are
    // not.
    static void SetUpTestSuite() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void SetUp() override
    {
        // What the controller installs: make the values current and apply them.
        eq_.setEqualizerUpdated([this](const std::vector<int>& values) {
            updates_.push_back(values);
            // The order matters: applyCurrent() takes no values and hands on what setCurrent() has
            // just stored.
            eq_.setCurrent(values);
            eq_.applyCurrent();
        });
        // Set directly and not through the callback, so updates_ is still empty when a test
        // begins.
        eq_.setCurrent(mine);
        eq_.applyCurrent();
    }
    std::vector<int> engineValues() const
    {
        const AudioEngineEqualizer e = engine_.equalizer();
        std::vector<int> v{e.preamp};
        v.insert(v.end(), e.bands.begin(), e.bands.end());
        return v;
    }
    static QListWidget* table(QWidget* modal)
    {
        auto* table = modal->findChild<QListWidget*>(QStringLiteral("tableView"));
        EXPECT_NE(table, nullptr);
        return table;
    }
    static void clickRow(QWidget* modal, int row)
    {
        QListWidget* t = table(modal);
        // visualItemRect() is in viewport coordinates, so the click must go to the viewport and
        // not to the list itself.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(row)).center());
    }
    static QPushButton* button(QWidget* modal, const char* name)
    {
        auto* b = modal->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    QString path(const char* name) const { return QString::fromStdString((dir_ / name).string()); }

    // Members are built in this order and destroyed in reverse. The equalizer needs the folder,
    // configuration, engine and playlist before it, and the menu needs the equalizer, so menu_
    // comes after eq_ and goes before it.
    std::filesystem::path dir_ = makeTempDir("menu");
    Config config_;
    AudioEngine engine_{quietParts()};
    PlaylistManager playlist_;
    Equalizer eq_{config_, &playlist_, engine_, QString::fromStdString(dir_.string())};
    EqualizerPresetsMenu menu_{eq_};
    std::vector<std::vector<int>> updates_;
};

TEST_F(PresetsMenuTest, TheMenuHasItsThreeSubmenusWithTheirCommands)
{
    QMenu* top = menu_.equalizerPresetsMenu();
    ASSERT_EQ(top, menu_.equalizerPresetsMenu()) << "built once";
    const auto text = [](const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); };
    ASSERT_EQ(top->actions().size(), 3);
    EXPECT_EQ(top->actions()[0]->text(), text("eq.menu.preset.load"));
    EXPECT_EQ(top->actions()[0]->menu(), menu_.loadMenu());
    // Separators are written as "-", so one comparison checks the texts, their order and the place
    // of the separator.
    const auto titles = [](QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    };
    EXPECT_EQ(titles(menu_.loadMenu()),
              (QStringList{text("eq.menu.preset.preset"), text("eq.menu.preset.autoLoadPreset"),
                           text("eq.menu.preset.default"), "-", text("eq.menu.preset.fromEqf")}));
    EXPECT_EQ(titles(menu_.saveMenu()),
              (QStringList{text("eq.menu.preset.preset"), text("eq.menu.preset.autoLoadPreset"),
                           text("eq.menu.preset.default"), "-", text("eq.menu.preset.toEqf")}));
    EXPECT_EQ(titles(menu_.deleteMenu()),
              (QStringList{text("eq.menu.preset.preset"), text("eq.menu.preset.autoLoadPreset")}));
    for (QAction* a : menu_.loadMenu()->actions())
        EXPECT_TRUE(a->shortcut().isEmpty());
}

TEST_F(PresetsMenuTest, LoadingPreviewsEachRowAndCancelRestoresTheValuesInUse)
{
    // The driver is set up before the command, because the command opens a modal panel and returns
    // only when that closes. The function given here works the panel in the meantime, and runs()
    // tells how many panels were handled.
    PanelDriver driver([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), StringTable::text(StringTable::main, "eq.menu.preset.loadPreset"));
        EXPECT_EQ(table(modal)->count(), 18);
        clickRow(modal, 0);
        clickRow(modal, 9);
        clickRow(modal, 3);
        // Checked while the panel is still open: the engine already plays the selected row before
        // anything is confirmed.
        EXPECT_EQ(engineValues(), EqualizerPreset::builtInPresets()[3].values);
        QTest::mouseClick(button(modal, "cancelButton"), Qt::LeftButton);
    });
    menu_.loadPreset();
    ASSERT_EQ(driver.runs(), 1);
    // Three row clicks and the restore on cancel: the updates are presets 0, 9 and 3, then the
    // values in use before.
    ASSERT_EQ(updates_.size(), 4u);
    EXPECT_EQ(updates_[1], EqualizerPreset::builtInPresets()[9].values);
    EXPECT_EQ(updates_.back(), mine);
    EXPECT_EQ(menu_.initialPreset(), mine);
    EXPECT_EQ(eq_.current(), mine);
    EXPECT_EQ(engineValues(), mine);
}

TEST_F(PresetsMenuTest, LoadingAndConfirmingKeepsTheChosenPreset)
{
    PanelDriver driver([&](QWidget* modal) {
        clickRow(modal, 9);
        QTest::mouseClick(button(modal, "confirmButton"), Qt::LeftButton);
    });
    menu_.loadMenu()->actions()[0]->trigger(); // through the menu item
    ASSERT_EQ(driver.runs(), 1);
    EXPECT_EQ(eq_.current(), EqualizerPreset::builtInPresets()[9].values);
    // The one update is the preview from the click. Confirming keeps it and does not send the
    // values again.
    EXPECT_EQ(updates_.size(), 1u);
}

TEST_F(PresetsMenuTest, SavingUnderAnExistingNameReplacesItInPlace)
{
    PanelDriver driver([&](QWidget* modal) {
        auto* field = modal->findChild<QLineEdit*>(QStringLiteral("fileTextField"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Rock"));
        // Return in the name field saves just as the confirm button does.
        QTest::keyClick(field, Qt::Key_Return);
    });
    menu_.savePreset();
    ASSERT_EQ(driver.runs(), 1);
    const auto list = eq_.presets().list;
    ASSERT_EQ(list.size(), 18u);
    // Still 18 entries, with the new values at the old position 9 instead of at the end.
    EXPECT_EQ(list[9], (EqualizerPresetItem{QStringLiteral("Rock"), mine}));

    PanelDriver again([&](QWidget* modal) {
        auto* field = modal->findChild<QLineEdit*>(QStringLiteral("fileTextField"));
        field->setFocus();
        // Names are compared with case, so "rock" does not replace "Rock" but is added at the end
        // as the 19th entry.
        QTest::keyClicks(field, QStringLiteral("rock"));
        QTest::mouseClick(button(modal, "confirmButton"), Qt::LeftButton);
    });
    menu_.savePreset();
    ASSERT_EQ(eq_.presets().list.size(), 19u);
    EXPECT_EQ(eq_.presets().list.back().name, "rock");
}

TEST_F(PresetsMenuTest, TypingANameAndPressingCancelSavesNothing)
{
    PanelDriver driver([&](QWidget* modal) {
        auto* field = modal->findChild<QLineEdit*>(QStringLiteral("fileTextField"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Unwanted"));
        QTest::mouseClick(button(modal, "cancelButton"), Qt::LeftButton);
    });
    menu_.savePreset();
    ASSERT_EQ(driver.runs(), 1);
    // Compares the whole list, so neither a new entry nor a changed built-in one goes unnoticed.
    EXPECT_EQ(eq_.presets().list, EqualizerPreset::builtInPresets());
}

TEST_F(PresetsMenuTest, AnAutomaticPresetIsSavedUnderThePlayingFilesName)
{
    {
        // Were a panel to open, closing it would keep the test from hanging, and runs() would
        // report it.
        PanelDriver none([](QWidget* modal) { modal->close(); });
        menu_.saveAutoloadPreset();
        EXPECT_EQ(none.runs(), 0) << "no active item: no panel";
    }

    playlist_.setSupportedExtensions({QStringLiteral("mp3")});
    playlist_.add({QStringLiteral("/music/Song.mp3"), QStringLiteral("http://radio.example/live.mp3")});
    for (int index : {0, 1}) {
        playlist_.setActiveIndex(index);
        QString proposed;
        PanelDriver driver([&](QWidget* modal) {
            proposed = modal->findChild<QLineEdit*>(QStringLiteral("fileTextField"))->text();
            // Confirmed without typing, so the proposed name is the one saved.
            QTest::mouseClick(button(modal, "confirmButton"), Qt::LeftButton);
        });
        menu_.saveAutoloadPreset();
        ASSERT_EQ(driver.runs(), 1);
        // A local file is proposed by its name without the folder, a stream by its whole address.
        EXPECT_EQ(proposed, index == 0 ? "Song.mp3" : "http://radio.example/live.mp3");
    }
    const auto autoload = eq_.presets().autoload;
    ASSERT_EQ(autoload.size(), 2u);
    EXPECT_EQ(autoload[0], (EqualizerPresetItem{QStringLiteral("Song.mp3"), mine}));
    // The folder plays no part in the lookup, so a file of the same name elsewhere gets the
    // preset. Case does count, and a name that isn't found gives no values.
    EXPECT_EQ(eq_.autoloadValues(QStringLiteral("/elsewhere/Song.mp3")), mine);
    EXPECT_FALSE(eq_.autoloadValues(QStringLiteral("/elsewhere/song.mp3")));
}

TEST_F(PresetsMenuTest, SavedDefaultValuesLoadBack)
{
    menu_.saveDefault();
    // Other values in between, so that the final check can pass only if loadDefault() brings the
    // saved ones back. This call bypasses the callback, which leaves the single update to
    // loadDefault().
    eq_.setCurrent(std::vector<int>(11, 0));
    menu_.loadDefault();
    ASSERT_EQ(updates_.size(), 1u);
    EXPECT_EQ(eq_.current(), mine);
    EXPECT_EQ(engineValues(), mine);
}

TEST_F(PresetsMenuTest, DeletingNeedsTheConfirmButtonOrADoubleClick)
{
    PanelDriver driver([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), StringTable::text(StringTable::main, "eq.menu.preset.deletePreset"));
        clickRow(modal, 0);
        // The second click moves the selection from row 0 to row 1, so confirming deletes only row
        // 1 and 18 entries become 17.
        clickRow(modal, 1);
        EXPECT_EQ(eq_.presets().list.size(), 18u) << "selecting deletes nothing";
        QTest::mouseClick(button(modal, "confirmButton"), Qt::LeftButton);
    });
    menu_.deletePreset();
    ASSERT_EQ(driver.runs(), 1);
    auto list = eq_.presets().list;
    ASSERT_EQ(list.size(), 17u);
    EXPECT_EQ(list[0].name, "Classical");
    EXPECT_EQ(list[1].name, "Dance");

    PanelDriver twice([&](QWidget* modal) {
        QListWidget* t = table(modal);
        // A double click deletes and closes the panel in one go, with no confirm button. Row 0,
        // "Classical", goes and "Dance" moves up to the front.
        doubleClick(t->viewport(), t->visualItemRect(t->item(0)).center());
    });
    menu_.deletePreset();
    ASSERT_EQ(twice.runs(), 1);
    list = eq_.presets().list;
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(list[0].name, "Dance");
    EXPECT_TRUE(updates_.empty()) << "deleting changes no values";
}

TEST_F(PresetsMenuTest, AnEqfFileLoadsIntoTheEqualizer)
{
    const std::vector<int> fromFile{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Written by the equalizer's own format, so the test needs no stored file. The capital
    // extension checks that such a file can be chosen and loaded too.
    eq_.formats().front()->write(fromFile, path("Upper.EQF"));
    PanelDriver driver([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), StringTable::text(StringTable::main, "eq.menu.panel.title.fromEqf"));
        chooseFile(modal, path("Upper.EQF"));
    });
    menu_.loadFromEqf();
    ASSERT_EQ(driver.runs(), 1);
    ASSERT_EQ(updates_.size(), 1u);
    EXPECT_EQ(eq_.current(), fromFile);
    EXPECT_EQ(engineValues(), fromFile);
}

TEST_F(PresetsMenuTest, AnEqfFileOfTheWrongSizeChangesNothing)
{
    // One byte too few and one too many around the required 299, so both a short and an overlong
    // file must be refused.
    for (const qsizetype size : {298, 300}) {
        const QString p = path(size == 298 ? "short.eqf" : "long.eqf");
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, '\x05'));
        f.close();
        // A new capture for each size, so the error logged for the first file can't satisfy the
        // check for the second.
        LogCapture capture;
        PanelDriver driver([&](QWidget* modal) { chooseFile(modal, p); });
        menu_.loadFromEqf();
        ASSERT_EQ(driver.runs(), 1);
        EXPECT_TRUE(capture.containsError("Invalid file size. Expected 299 bytes"));
    }
    EXPECT_TRUE(updates_.empty());
    EXPECT_EQ(eq_.current(), mine);
}

TEST_F(PresetsMenuTest, TheCurrentValuesSaveToAnEqfFileWithItsExtension)
{
    PanelDriver driver([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), StringTable::text(StringTable::main, "eq.menu.panel.title.toEqf"));
        auto* check = modal->findChild<QCheckBox*>();
        ASSERT_NE(check, nullptr);
        EXPECT_TRUE(check->isHidden());
        // Chosen without an extension; the file must appear as "mine.eqf".
        chooseFile(modal, path("mine"));
    });
    menu_.saveToEqf();
    ASSERT_EQ(driver.runs(), 1);
    ASSERT_TRUE(QFile::exists(path("mine.eqf")));
    // Reading the file back must give all eleven values unchanged.
    EXPECT_EQ(eq_.formats().front()->read(path("mine.eqf")), mine);
}

TEST_F(PresetsMenuTest, CommandsDoNothingOnceTheEqualizerIsGone)
{
    // A separate equalizer on the heap, so that it can be destroyed while its menu lives on. The
    // fixture's eq_ lasts as long as menu_ does.
    auto eq = std::make_unique<Equalizer>(config_, &playlist_, engine_, QString::fromStdString(dir_.string()));
    EqualizerPresetsMenu menu(*eq);
    // Built while the equalizer still exists, so there are actions left to trigger afterwards.
    QMenu* top = menu.equalizerPresetsMenu();
    eq.reset();
    PanelDriver driver([](QWidget* modal) { modal->close(); });
    // Goes through 12 actions, 5 to load, 5 to save and 2 to delete, of which two are separators.
    // None of them may open a panel or touch the destroyed equalizer.
    for (QMenu* sub : {menu.loadMenu(), menu.saveMenu(), menu.deleteMenu()})
        for (QAction* a : sub->actions())
            a->trigger();
    EXPECT_EQ(driver.runs(), 0);
    EXPECT_EQ(top->actions().size(), 3);
}

} // namespace
} // namespace kavio::test
