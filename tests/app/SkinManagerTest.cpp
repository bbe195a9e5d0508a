// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostTestKit.h"

#include "app/KavioController.h"
#include "app/SkinManager.h"
#include "hostapi/SkinPlugin.h"
#include "classicskin/ClassicSkinCheck.h"
#include "fixtures/hostile/FileSizeLimit.h"
#include "fixtures/hostile/HostileFiles.h"
#include "dialogs/PreferencesPanel.h"
#include "dialogs/SkinTabView.h"
#include "fixtures/skinpeek/ZipWriter.h"
#include "foundation/FileManager.h"
#include "dialogs/PanelDriver.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QMessageBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

// What the fake plug-ins were asked to do, in order: "make A1", "reload A1
// [main.bmp]" (with the names of the files the temporary folder held, at
// any depth, sorted), "start A1", "save A1", "drop A1".
struct Journal {
    // Shared by the plug-ins of a test, so the order of events across two of them shows that the
    // old one is saved and dropped before the new one is made.
    std::vector<std::string> events;
    // While set, each reloadSkin() throws after noting its event. It stays set until a test clears
    // it.
    bool failReload = false;
    // Counts the plug-ins made of all types together, so the numbers run on across letters: A1,
    // T2, A3. The same label twice in the events therefore means the same object.
    int made = 0;
};

// A plug-in that writes what is asked of it into the journal and shows no window. Overrides
// without an event do nothing or return a fixed answer. Making and destroying are events too, so
// the journal has to outlive the plug-in.
class FakePlugin : public SkinPlugin {
public:
    FakePlugin(Journal& journal, std::string id, QString extension)
        : journal_(journal)
        , id_(std::move(id))
        , extension_(std::move(extension))
    {
        journal_.events.push_back("make " + id_);
    }
    ~FakePlugin() override { journal_.events.push_back("drop " + id_); }
    QString name() const override { return QString::fromStdString(id_); }
    // The same value as in fakeType(). The fake types all carry it, so the tests tell them apart
    // by letter and extension.
    QString uuid() const override { return QStringLiteral("5B1D6C55-0000-4000-8000-00000000000A"); }
    QString skinExtension() const override { return extension_; }
    QMenu* menu() override { return &menu_; }
    bool isPlaylistWindowKey() const override { return false; }
    std::optional<QString> equalizer() const override { return std::nullopt; }
    void setEqualizer(std::optional<QString>) override { }
    void reloadSkin() override
    {
        // Reads the temporary folder at the moment of the call, so the event proves that
        // unpacking, or emptying the folder, came before the reload.
        QStringList files;
        QDirIterator it(FileManager::temporaryFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.nextFileInfo().fileName();
        // The order in which a folder is read is not fixed; unsorted names would make the expected
        // event text unreliable.
        files.sort();
        // Noted before the throw below, so a failed reload shows in the journal like any other.
        journal_.events.push_back("reload " + id_ + " [" + files.join(' ').toStdString() + "]");
        if (journal_.failReload)
            throw std::runtime_error("the sheets are broken");
    }
    void start() override { journal_.events.push_back("start " + id_); }
    void saveConfig() override { journal_.events.push_back("save " + id_); }
    void updateAll() override { }
    bool handleReopen(bool) override { return false; }
    void updateTitle() override { }
    void scrollToActiveItem(std::optional<int>) override { }
    void playbackStateChanged() override { }
    void keepWindowsOnScreen() override { }

private:
    Journal& journal_;
    std::string id_;
    QString extension_;
    QMenu menu_;
};

// Describes a plug-in type claiming one extension. It sets no unusableSkinReason; tests that want
// an archive's images checked before the install add that to the descriptor themselves.
SkinPluginDescriptor fakeType(Journal& journal, const std::string& letter, const QString& extension)
{
    SkinPluginDescriptor d;
    d.uuid = QStringLiteral("5B1D6C55-0000-4000-8000-00000000000A");
    d.name = QString::fromStdString(letter);
    d.skinExtension = extension;
    // The letter and the extension are copied, since this function is called after fakeType() has
    // returned. The journal is held by reference, so the counter and the events are shared by the
    // types made with it.
    d.create = [&journal, letter, extension](CoreApiService&, Playlist&, MediaLibraryView*) {
        return std::make_unique<FakePlugin>(journal, letter + std::to_string(++journal.made), extension);
    };
    return d;
}

class SkinManagerTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // Tests of one process share the home folder: start with no skins.
        fs::remove_all(skins());
        // The folder skins are unpacked into, and the one FakePlugin lists. Files left by an
        // earlier test would turn up in the reload events of this one.
        FileManager::clearTemporaryFolder();
        incoming = makeTempDir("incoming");
    }
    void useTypes(std::vector<SkinPluginDescriptor> types)
    {
        // The registry is replaced before the manager, so a test that calls this a second time
        // drops its old manager first; otherwise that one would outlive the registry it was given.
        registry = std::make_unique<Plugins>(std::move(types));
        manager = std::make_unique<SkinManager>(*host, *queue, nullptr, config, *registry);
    }
    // A skin archive holding `file` in a folder, as `name` in `folder`.
    static fs::path archive(const fs::path& folder, const std::string& name, const std::string& file = "main.bmp")
    {
        ZipWriter zip;
        zip.addFolder("Skin/");
        // The data carries the archive's name ("BM-Blue.wsz") and is no readable image. That is
        // enough for types without an unusableSkinReason; tests with one use smallBmp().
        zip.add("Skin/" + file, "BM-" + QByteArray::fromStdString(name));
        const fs::path path = folder / name;
        EXPECT_TRUE(zip.write(path.string()));
        return path;
    }
    static fs::path skins() { return FileManager::skinsFolder().toStdString(); }
    // Hands over the events so far and leaves the list empty, so each comparison covers just what
    // happened since the last call.
    std::vector<std::string> takeEvents() { return std::exchange(journal.events, {}); }

    // Declared ahead of the manager because members are destroyed in reverse order: a plug-in that
    // goes with the manager still finds the journal for its "drop" event.
    Journal journal;
    std::unique_ptr<Plugins> registry;
    std::unique_ptr<SkinManager> manager;
    fs::path incoming;
};

TEST_F(SkinManagerTest, LoadingASkinUnpacksItThenReloadsAndStoresTheName)
{
    useTypes({fakeType(journal, "A", "wsz")});
    archive(skins(), "Blue.wsz");
    LogCapture log;
    manager->loadSkin(QStringLiteral("Blue.wsz"));

    // The archive holds Skin/main.bmp; the event gives the bare file name, as the fake lists files
    // at any depth without their folders.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"make A1", "reload A1 [main.bmp]"}));
    EXPECT_EQ(config.common.skin, QStringLiteral("Blue.wsz"));
    ASSERT_NE(manager->plugin(), nullptr);
    // The errors these tests look for in the log begin with "Can't", so this one search rules them
    // out together.
    EXPECT_FALSE(log.containsError("Can't"));

    // Back to the built-in images: the folder is emptied, the plug-in kept.
    manager->loadSkin(std::nullopt);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload A1 []"}));
    EXPECT_EQ(config.common.skin, std::nullopt);
}

TEST_F(SkinManagerTest, AnArchiveThatCantBeUnpackedShowsTheBuiltInImagesAndKeepsTheName)
{
    useTypes({fakeType(journal, "A", "wsz")});
    archive(skins(), "Blue.wsz");

    ZipWriter hostile;
    hostile.add("main.bmp", "BM");
    hostile.add("../escape.bmp", "BM");
    ASSERT_TRUE(hostile.write((skins() / "Hostile.wsz").string()));
    ZipWriter damaged;
    damaged.add("main.bmp", "BM");
    ZipWriter::Entry bad;
    bad.name = "region.txt";
    bad.data = "[Normal]";
    // This checksum does not fit the data. The entry ahead of it is sound, so main.bmp may be
    // unpacked already when the fault is found; the empty reload event below shows that nothing of
    // it stays.
    bad.declaredCrc = 1;
    damaged.add(std::move(bad));
    ASSERT_TRUE(damaged.write((skins() / "Damaged.wsz").string()));

    struct Case {
        const char* name;
        const char* logged;
    };
    for (const Case& c : {Case{"Missing.wsz", "Can't open the skin archive"}, Case{"Hostile.wsz", "leads out"},
                          Case{"Damaged.wsz", "region.txt"}, Case{"../Blue.wsz", "not the name of an installed skin"},
                          Case{"Sub/Blue.wsz", "not the name of an installed skin"}}) {
        // Each round starts from a good skin, so the temporary folder holds main.bmp. Only then
        // does "reload A1 []" prove that the failure emptied it and did not just find it empty.
        manager->loadSkin(QStringLiteral("Blue.wsz"));
        takeEvents();
        LogCapture log;
        manager->loadSkin(QString::fromUtf8(c.name));
        EXPECT_TRUE(log.containsError("Can't extract skin: ")) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload A1 []"})) << c.name;
        // The name is stored although its archive failed, because the reload with the built-in
        // images went well. A reload that throws keeps the old name, as
        // AFailedReloadKeepsTheSettingAndThePlugin shows.
        EXPECT_EQ(config.common.skin, QString::fromUtf8(c.name));
    }
    EXPECT_FALSE(fs::exists(skins().parent_path() / "escape.bmp"));
}

TEST_F(SkinManagerTest, AFailedReloadKeepsTheSettingAndThePlugin)
{
    useTypes({fakeType(journal, "A", "wsz"), fakeType(journal, "T", "tsk")});
    archive(skins(), "Blue.wsz");
    archive(skins(), "Other.tsk");
    manager->loadSkin(QStringLiteral("Blue.wsz"));
    takeEvents();

    // Set only after Blue.wsz is loaded, so the setting has an earlier value that can be seen to
    // survive.
    journal.failReload = true;
    LogCapture log;
    manager->loadSkin(QStringLiteral("Other.tsk"));
    EXPECT_TRUE(log.containsError("Can't load skin: the sheets are broken"));
    EXPECT_EQ(config.common.skin, QStringLiteral("Blue.wsz"));
    // A1 is saved and dropped before T2 is made, so when T2's reload throws there is no old
    // plug-in to go back to. T2 stays in place, with the setting still naming a skin of the other
    // type.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"save A1", "drop A1", "make T2", "reload T2 [main.bmp]"}));
    ASSERT_NE(manager->plugin(), nullptr);
    EXPECT_EQ(manager->plugin()->skinExtension(), QStringLiteral("tsk"));
}

TEST_F(SkinManagerTest, PluginsArePickedByExtensionIgnoringCase)
{
    useTypes({fakeType(journal, "A", "wsz"), fakeType(journal, "T", "tsk")});
    struct Step {
        const char* name;
        std::vector<std::string> events;
    };
    // Each step starts from the plug-in the step before left, so the order matters: Green.WSZ
    // keeps A1 only because Blue.wsz made it. Again.zip gets A4 although A3 is of the same type,
    // since a name with no claimed extension does not reuse the plug-in.
    const std::vector<Step> steps = {
        {"Blue.wsz", {"make A1", "reload A1 [main.bmp]"}},
        {"Green.WSZ", {"reload A1 [main.bmp]"}}, // same type: kept
        {"Other.TSK", {"save A1", "drop A1", "make T2", "reload T2 [main.bmp]"}}, // switched
        {"Plain.zip", {"save T2", "drop T2", "make A3", "reload A3 [main.bmp]"}}, // unclaimed: default type
        {"Again.zip", {"save A3", "drop A3", "make A4", "reload A4 [main.bmp]"}}, // always a fresh default
        {"NoDot", {"save A4", "drop A4", "make A5", "reload A5 [main.bmp]"}},
    };
    for (const Step& s : steps) {
        archive(skins(), s.name);
        manager->loadSkin(QString::fromUtf8(s.name));
        EXPECT_EQ(takeEvents(), s.events) << s.name;
        EXPECT_EQ(config.common.skin, QString::fromUtf8(s.name));
    }
}

TEST_F(SkinManagerTest, AfterLaunchANewPluginIsStartedAndAnnounced)
{
    useTypes({fakeType(journal, "A", "wsz"), fakeType(journal, "T", "tsk")});
    std::vector<SkinPlugin*> announced;
    manager->setPluginReplacedHandler([&](SkinPlugin* p) { announced.push_back(p); });

    manager->loadSkin(std::nullopt);
    EXPECT_TRUE(announced.empty()) << "before launch the controller hangs the menu itself";
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"make A1", "reload A1 []"}));

    // Called twice on purpose: the second call must do nothing, so just one start event and one
    // announcement follow.
    manager->start();
    manager->start();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"start A1"}));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.back(), manager->plugin());

    archive(skins(), "Other.tsk");
    manager->loadSkin(QStringLiteral("Other.tsk"));
    // Once the manager has started, a new plug-in is started as part of the load, and only after
    // its reload, so it has the unpacked skin before it starts.
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"save A1", "drop A1", "make T2", "reload T2 [main.bmp]", "start T2"}));
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced.back(), manager->plugin());

    // Reloading the same plug-in is no change; a failed reload of a new
    // one still leaves it started, so a window is there.
    archive(skins(), "More.tsk");
    manager->loadSkin(QStringLiteral("More.tsk"));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload T2 [main.bmp]"}));
    EXPECT_EQ(announced.size(), 2u);
    journal.failReload = true;
    // The failing reload is of T2, which is there already, so T2 is kept and nothing is announced.
    manager->loadSkin(std::nullopt);
    // Replaces T2 by a new A3 without a reload, as the events show, and starts and announces it at
    // once because the manager is running. failReload is still set but has nothing to act on.
    manager->switchToDefaultPlugin();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload T2 []", "save T2", "drop T2", "make A3", "start A3"}));
    EXPECT_EQ(announced.size(), 3u);
}

TEST_F(SkinManagerTest, WithoutAnyPluginTypeEverythingRunsAndLogs)
{
    useTypes({});
    std::vector<SkinPlugin*> announced;
    manager->setPluginReplacedHandler([&](SkinPlugin* p) { announced.push_back(p); });
    archive(skins(), "Blue.wsz");
    LogCapture log;
    // Without a type the skin is still unpacked and its name stored; only the plug-in is missing.
    // No event can show that, so the unpacked file itself is looked for below.
    manager->loadSkin(QStringLiteral("Blue.wsz"));
    EXPECT_TRUE(log.containsError("Can't make a skin plug-in"));
    EXPECT_EQ(manager->plugin(), nullptr);
    EXPECT_EQ(config.common.skin, QStringLiteral("Blue.wsz"));
    EXPECT_TRUE(QFile::exists(FileManager::temporaryFolder() + QStringLiteral("/Skin/main.bmp")));

    manager->start();
    // start() announces even when there is no plug-in, so a handler has to accept a null pointer.
    EXPECT_EQ(announced, (std::vector<SkinPlugin*>{nullptr}));
    // No such archive is installed, and there is still no type for it. The plug-in stays null,
    // which is no change to announce.
    manager->loadSkin(QStringLiteral("Other.zip"));
    EXPECT_EQ(announced.size(), 1u) << "nothing changed";

    archive(incoming, "New.wsz");
    manager->installSkins({QString::fromStdString((incoming / "New.wsz").string())});
    EXPECT_FALSE(fs::exists(skins() / "New.wsz")) << "no type claims any extension";
}

TEST_F(SkinManagerTest, InstallingCopiesTheArchivesAndLoadsTheFirstNewOne)
{
    useTypes({fakeType(journal, "A", "wsz")});
    archive(skins(), "Old.wsz");
    const auto path = [&](const std::string& name) { return QString::fromStdString((incoming / name).string()); };
    // Named like the installed skin but holding old-copy.bmp and not main.bmp, so an overwritten
    // archive would show in the last reload event.
    archive(incoming, "Old.wsz", "old-copy.bmp");
    archive(incoming, "First.WSZ", "first.bmp");
    archive(incoming, "Second.wsz", "second.bmp");
    QFile notes(path("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    LogCapture log;
    // The order decides which skin is loaded: notes.txt has no skin extension and Old.wsz is
    // taken, so First.WSZ is the first archive newly installed. Second.wsz is copied but not
    // loaded, and missing.wsz does not stop the others.
    manager->installSkins(
        {path("notes.txt"), path("Old.wsz"), path("First.WSZ"), path("Second.wsz"), path("missing.wsz")});
    EXPECT_TRUE(log.containsError("Can't copy skin: "));
    // No replace question is set in this test, so there is nobody to ask about the other Old.wsz:
    // it is not installed, and the log names it.
    EXPECT_TRUE(log.contains("Old.wsz"));
    EXPECT_TRUE(log.contains("missing.wsz"));
    EXPECT_EQ(config.common.skin, QStringLiteral("First.WSZ"));
    // The exact-case type still reads it: extensions match in any case.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"make A1", "reload A1 [first.bmp]"}));
    EXPECT_TRUE(fs::exists(skins() / "Second.wsz"));
    EXPECT_FALSE(fs::exists(skins() / "notes.txt"));
    // The installed archive of the same name was not overwritten.
    manager->loadSkin(QStringLiteral("Old.wsz"));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload A1 [main.bmp]"}));

    // Nothing new: nothing is loaded.
    manager->installSkins({path("Old.wsz")});
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(config.common.skin, QStringLiteral("Old.wsz"));
}

// The preferences window over the real manager: installing, switching
// (the readme shown is the one just unpacked) and deleting the active skin.
TEST_F(SkinManagerTest, ThePreferencesInstallSwitchAndDeleteThroughTheManager)
{
    useTypes({fakeType(journal, "A", "wsz")});
    manager->loadSkin(std::nullopt);
    // Puts the readme into the archive as raw bytes under the given name, so that a test can
    // choose both its encoding and which of the usual readme names is used.
    const auto skinWith = [&](const std::string& name, const std::string& readme, const QByteArray& text) {
        ZipWriter zip;
        zip.add("main.bmp", "BM");
        zip.add(readme, text);
        EXPECT_TRUE(zip.write((incoming / name).string()));
        return QString::fromStdString((incoming / name).string());
    };
    // C0 E1 is not valid UTF-8. In Windows-1251 the two bytes are the Cyrillic letters expected in
    // the text view below, so the readme has to be decoded with that code page.
    const QString blue = skinWith("Blue.wsz", "readme.txt", "Blue \xC0\xE1");
    const QString red = skinWith("Red.wsz", "FILE_ID.DIZ", "Red");

    // The extracted folder is the one the manager unpacks into, so the readme shown comes from the
    // skin loaded last. No installSkin is set here, so the panel's copying does not go through the
    // manager's copySkin().
    PreferencesPanel::Host paneHost;
    paneHost.skinExtensions = registry->skinExtensions();
    paneHost.skinsFolder = FileManager::skinsFolder();
    paneHost.extractedSkinFolder = FileManager::temporaryFolder();
    paneHost.pluginTypes = registry->skinPlugins();
    PreferencesPanel panel(config, std::move(paneHost));
    // Selecting a row and uninstalling both reach the manager through this handler, which is why
    // the journal and the setting can be checked after either.
    panel.loadSkinHandler = [&](std::optional<QString> name) {
        config.common.skin = name;
        manager->loadSkin(name);
    };
    panel.installSkins({blue, red});
    // Three names for two archives: the list has an entry at its front that is no installed
    // archive, and it is still there after the uninstall below.
    ASSERT_EQ(panel.skinNames().size(), 3);
    takeEvents();

    QListWidget* list = panel.selectSkinTabView()->skinsTableView();
    QPlainTextEdit* readme = panel.selectSkinTabView()->skinDescriptionTextView();
    // Changing the row is all it takes to load a skin, and the load is done when the call returns:
    // the next lines check it without running the event loop.
    list->setCurrentRow(static_cast<int>(panel.skinNames().indexOf("Blue.wsz")));
    EXPECT_EQ(config.common.skin, QStringLiteral("Blue.wsz"));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload A1 [main.bmp readme.txt]"}));
    EXPECT_EQ(readme->toPlainText(), QStringLiteral("Blue Аб"));
    list->setCurrentRow(static_cast<int>(panel.skinNames().indexOf("Red.wsz")));
    EXPECT_EQ(readme->toPlainText(), QStringLiteral("Red"));
    takeEvents();

    // Red.wsz is the current row and the loaded skin, so removing it has to fall back to the
    // built-in images before its name goes from the list.
    panel.selectSkinTabView()->uninstallButton()->click();
    EXPECT_EQ(config.common.skin, std::nullopt);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload A1 []"}));
    EXPECT_FALSE(fs::exists(skins() / "Red.wsz"));
    EXPECT_EQ(panel.skinNames(), (QStringList{panel.skinNames().front(), QStringLiteral("Blue.wsz")}));
}

// A sheet any image reader takes: a 4x4 24-bit BMP.
QByteArray smallBmp()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return buffer.data();
}

// What a skin install does with what it is handed: only regular files are
// read (a FIFO or a link to a device named .wsz neither blocks nor
// installs), and an archive is tested before it is installed. Whatever is
// refused leaves the skins folder as it was and is reported to the user.
TEST_F(SkinManagerTest, OnlyArchivesThatTestWellAreInstalled)
{
    SkinPluginDescriptor type = fakeType(journal, "A", "wsz");
    // Adds the check of the skin's images to the install. Without it broken-sheets.wsz and
    // readme-only.wsz would have nothing to refuse them on their images.
    type.unusableSkinReason = &ClassicSkinCheck::unusableReason;
    useTypes({type});
    std::vector<std::pair<QString, QString>> refusals;
    manager->setRefusedHandler([&](const QString& path, const QString& why) { refusals.emplace_back(path, why); });

    const auto zipWith = [&](const std::string& name, const std::vector<std::pair<std::string, QByteArray>>& files) {
        ZipWriter zip;
        for (const auto& [entry, data] : files)
            zip.add(entry, data);
        EXPECT_TRUE(zip.write((incoming / name).string()));
        return incoming / name;
    };
    struct Case {
        std::string name;
        // Creates the case's file at the path it is given. It runs in the loop further down, not
        // while the table is built.
        std::function<void(const fs::path&)> make;
        const char* reason; // in the refusal; null: installed
    };
    // These three helpers take a case's data and return the function that makes the file. The data
    // is captured by value because the helper has returned long before that function is called.
    const auto hostile = [](HostileKind kind) { return [kind](const fs::path& p) { makeHostileFile(p, kind); }; };
    const auto bytes = [](const QByteArray& data) {
        return [data](const fs::path& p) { std::ofstream(p, std::ios::binary).write(data.constData(), data.size()); };
    };
    const auto zip = [&](std::vector<std::pair<std::string, QByteArray>> files) {
        // Only the file name of the path is used: zipWith() writes into the incoming folder
        // itself, which is where the cases lie.
        return [&, files](const fs::path& p) { zipWith(p.filename().string(), files); };
    };
    // The first four fail by file type, the next two while being opened or unpacked, and the two
    // after them unpack well but have no usable image. Good.wsz has one image that decodes and one
    // that doesn't, and one is enough. It must stay last: the checks below expect a refusal for
    // each case but the last and take its path with paths.back().
    const std::vector<Case> cases = {
        {"fifo.wsz", hostile(HostileKind::Fifo), "Not a regular file"},
        {"zero.wsz", hostile(HostileKind::LinkToFifo), "Not a regular file"},
        {"folder.wsz", hostile(HostileKind::Folder), "Not a regular file"},
        {"linked.wsz", hostile(HostileKind::LinkToFolder), "Not a regular file"},
        {"text.wsz", bytes("just some text, no archive"), "Can't open the skin archive"},
        {"escape.wsz", zip({{"main.bmp", smallBmp()}, {"../escape.bmp", smallBmp()}}), "leads out"},
        {"readme-only.wsz", zip({{"readme.txt", "no pictures"}}), "none of the skin's images"},
        {"broken-sheets.wsz", zip({{"Skin/MAIN.BMP", "BM broken"}, {"Skin/cbuttons.bmp", "nope"}}),
         "none of its images can be read"},
        {"Good.wsz", zip({{"Skin/MAIN.BMP", smallBmp()}, {"Skin/cbuttons.bmp", "damaged, shown built in"}}), nullptr},
    };
    QStringList paths;
    for (const Case& c : cases) {
        c.make(incoming / c.name);
        paths << QString::fromStdString((incoming / c.name).string());
    }
    LogCapture log;
    // Opening a FIFO that has no writer blocks, so an install that opened the file before looking
    // at its type would hang here.
    ASSERT_TRUE(returnsWithoutBlocking(incoming / "fifo.wsz", [&] { manager->installSkins(paths); }));

    std::vector<std::string> installed;
    for (const auto& entry : fs::directory_iterator(skins()))
        installed.push_back(entry.path().filename().string());
    EXPECT_EQ(installed, std::vector<std::string>{"Good.wsz"}) << "nothing refused is left, not even a part";
    EXPECT_EQ(config.common.skin, QStringLiteral("Good.wsz"));
    ASSERT_EQ(refusals.size(), cases.size() - 1);
    // Refusals arrive in the order of the paths, which lets the index pair them. The loop stops
    // before the last case, which was installed and whose reason is null.
    for (std::size_t i = 0; i + 1 < cases.size(); ++i) {
        EXPECT_EQ(refusals[i].first, paths[static_cast<qsizetype>(i)]);
        EXPECT_TRUE(refusals[i].second.contains(QString::fromUtf8(cases[i].reason)))
            << cases[i].name << ": " << refusals[i].second.toStdString();
        EXPECT_TRUE(log.contains(cases[i].name)) << cases[i].name;
    }
    EXPECT_TRUE(log.containsError("Can't copy skin: "));
    EXPECT_FALSE(fs::exists(skins().parent_path() / "escape.bmp"));

    // The same archive again is the skin installed already: nothing to
    // copy, nothing refused, its name to switch to.
    refusals.clear();
    EXPECT_EQ(manager->copySkin(paths.back()), QStringLiteral("Good.wsz"));
    EXPECT_TRUE(refusals.empty());
    // An installed name that is no regular file can't be compared: refused.
    makeHostileFile(skins() / "pipe.wsz", HostileKind::Fifo);
    // This archive is a good one, so a refusal can only be due to the FIFO already standing under
    // its name in the skins folder.
    const fs::path pipe = zipWith("pipe.wsz", {{"Skin/MAIN.BMP", smallBmp()}});
    ASSERT_TRUE(returnsWithoutBlocking(skins() / "pipe.wsz", [&] {
        EXPECT_EQ(manager->copySkin(QString::fromStdString(pipe.string())), std::nullopt);
    }));
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_TRUE(refusals[0].second.contains(QStringLiteral("installed already")));
}

// A skin that doesn't fit on the disk (0, 1 KB or 100 KB free) is refused
// and leaves nothing in the skins folder, not even a part.
TEST_F(SkinManagerTest, ACopyThatDoesNotFitOnTheDiskInstallsNothing)
{
    useTypes({fakeType(journal, "A", "wsz")});
    ZipWriter zip;
    zip.add("Skin/main.bmp", smallBmp(), ZipWriter::Method::Stored);
    // 150 * 1024 is 153600 bytes, stored without compression, so the archive is larger than the
    // largest free space tried. A smaller one would fit there and be installed.
    QByteArray filler;
    for (int i = 0; filler.size() < 150 * 1024; ++i)
        filler += static_cast<char>((i * 131) ^ (i >> 7));
    zip.add("Skin/filler.bin", filler, ZipWriter::Method::Stored);
    ASSERT_TRUE(zip.write((incoming / "Large.wsz").string()));
    for (const rlim_t free : kFreeSpaces) {
        // The body tells its outcome by its result and by say(), not by EXPECT macros: true means
        // that the copy was refused as it should be.
        expectWithFileSizeLimit(free, [&] {
            std::optional<QString> reason;
            // Set anew in each round because the handler writes into `reason`, a local of this
            // round.
            manager->setRefusedHandler([&](const QString&, const QString& why) { reason = why; });
            const bool installed =
                manager->copySkin(QString::fromStdString((incoming / "Large.wsz").string())).has_value();
            const std::vector<std::string> left = namesIn(skins());
            // Three things must hold together: no name returned, a reason given and the skins
            // folder empty.
            if (installed || !reason || !left.empty()) {
                say() << "installed " << installed << ", " << left.size() << " names left in the skins folder"
                      << std::endl;
                return false;
            }
            return true;
        });
    }
}

// Random damage to a good archive: each copy is either installed (and then
// unpacks and has a sheet that decodes) or refused with a reason; nothing
// crashes and no staged copy is left. Fixed seed and rounds.
TEST_F(SkinManagerTest, RandomlyDamagedArchivesAreInstalledOrRefusedCleanly)
{
    SkinPluginDescriptor type = fakeType(journal, "A", "wsz");
    type.unusableSkinReason = &ClassicSkinCheck::unusableReason;
    useTypes({type});
    int refusals = 0;
    // Counted so that the total can be checked at the end: a round that neither installs nor
    // reports a refusal, or that does both, would upset it.
    manager->setRefusedHandler([&](const QString&, const QString& why) {
        EXPECT_FALSE(why.isEmpty());
        ++refusals;
    });
    ZipWriter good;
    good.add("Skin/main.bmp", smallBmp(), ZipWriter::Method::Stored);
    good.add("Skin/pledit.txt", "[Text]\nNormal=#00FF00\n");
    const QByteArray original = good.bytes();
    std::mt19937 rng(0x5eed);
    LogCapture quiet;
    int installed = 0;
    for (int round = 0; round < 150; ++round) {
        QByteArray bytes = original;
        // One to six changes a round, each placed within the archive's present length, which an
        // earlier cut may have shortened.
        for (int e = 1 + static_cast<int>(rng() % 6); e > 0; --e) {
            const qsizetype at = static_cast<qsizetype>(rng() % static_cast<unsigned>(bytes.size()));
            // About one change in four cuts the archive off at this point. At least one byte is
            // kept, because the next change takes a remainder by the size, and a size of 0 would
            // be a division by zero.
            if (rng() % 4 == 0)
                bytes.truncate(std::max<qsizetype>(1, at));
            else
                bytes[at] = static_cast<char>(rng());
        }
        const std::string name = "fuzz" + std::to_string(round) + ".wsz";
        std::ofstream(incoming / name, std::ios::binary).write(bytes.constData(), bytes.size());
        const auto result = manager->copySkin(QString::fromStdString((incoming / name).string()));
        if (result) {
            ++installed;
            // Runs the install's own test again on the installed copy, so a copy that differs from
            // what was tested, or was cut short, is found.
            EXPECT_EQ(manager->refusalReason(QString::fromStdString((skins() / name).string()), "wsz"), std::nullopt);
        }
        EXPECT_EQ(fs::exists(skins() / name), result.has_value()) << name;
    }
    // A name with a leading dot is how a staged copy would show; the archives themselves are
    // called fuzz0.wsz and so on.
    for (const auto& entry : fs::directory_iterator(skins()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    // 150 is the number of rounds, so each of them ended in an install or in one refusal. The two
    // numbers have to be changed together.
    EXPECT_EQ(installed + refusals, 150);
    EXPECT_GT(refusals, 0);
}

TEST_F(SkinManagerTest, AnInstalledNameThatIsNoRegularFileIsNotOpened)
{
    useTypes({fakeType(journal, "A", "wsz")});
    makeHostileFile(skins() / "Pipe.wsz", HostileKind::Fifo);
    LogCapture log;
    // "Pipe.wsz" is a proper skin name, so the check of the name lets it through and only the
    // check of the file type keeps the load from blocking on the FIFO.
    ASSERT_TRUE(returnsWithoutBlocking(skins() / "Pipe.wsz", [&] { manager->loadSkin(QStringLiteral("Pipe.wsz")); }));
    EXPECT_TRUE(log.containsError("Can't extract skin: Pipe.wsz: Not a regular file"));
    // It ends like an archive that can't be unpacked: the plug-in is made all the same and
    // reloaded with an empty folder, so the built-in images are shown.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"make A1", "reload A1 []"}));
}

// The preferences install through the manager: the same test, the same
// refusal, and only the skin files of a chosen folder are looked at.
TEST_F(SkinManagerTest, ThePreferencesInstallThroughTheManagersTest)
{
    SkinPluginDescriptor type = fakeType(journal, "A", "wsz");
    type.unusableSkinReason = &ClassicSkinCheck::unusableReason;
    useTypes({type});
    std::vector<QString> refused;
    manager->setRefusedHandler([&](const QString& path, const QString&) { refused.push_back(path); });
    ZipWriter good;
    good.add("main.bmp", smallBmp());
    // The folder holds a good archive, a broken one and a file that is no skin, so one call shows
    // an install, a refusal and a file passed over.
    fs::create_directories(incoming / "pack");
    ASSERT_TRUE(good.write((incoming / "pack/Fine.wsz").string()));
    std::ofstream(incoming / "pack/Broken.wsz") << "not a zip";
    std::ofstream(incoming / "pack/notes.txt") << "notes";
    makeHostileFile(incoming / "Pipe.wsz", HostileKind::Fifo);

    PreferencesPanel::Host paneHost;
    paneHost.skinExtensions = registry->skinExtensions();
    paneHost.skinsFolder = FileManager::skinsFolder();
    paneHost.extractedSkinFolder = FileManager::temporaryFolder();
    // With this set the panel leaves the copying to the manager, so the type's check and the
    // refusal handler apply to skins chosen in the preferences.
    paneHost.installSkin = [&](const QString& path) { return manager->copySkin(path); };
    PreferencesPanel panel(config, std::move(paneHost));
    const QString pipe = QString::fromStdString((incoming / "Pipe.wsz").string());
    ASSERT_TRUE(returnsWithoutBlocking(incoming / "Pipe.wsz", [&] {
        panel.installSkins({QString::fromStdString((incoming / "pack").string()), pipe});
    }));
    // mid(1) leaves out the first entry of the list, which is no installed archive.
    EXPECT_EQ(panel.skinNames().mid(1), QStringList{QStringLiteral("Fine.wsz")});
    QStringList refusedPaths(refused.begin(), refused.end());
    // notes.txt is in neither list: a file in the folder without a skin extension is passed over
    // and not refused.
    QStringList expected{QString::fromStdString((incoming / "pack/Broken.wsz").string()), pipe};
    // Both lists are sorted because only the set of refused files matters here, not the order in
    // which the panel goes through the folder and the pipe.
    refusedPaths.sort();
    expected.sort();
    EXPECT_EQ(refusedPaths.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_FALSE(fs::exists(skins() / "notes.txt"));
}

// From the preferences a yes replaces the installed archive without making
// it current (installing there never switches); only when it is the current
// skin is it reloaded, so the windows show what is installed.
TEST_F(SkinManagerTest, ThePreferencesReplaceAnInstalledSkinWithoutSwitchingToIt)
{
    useTypes({fakeType(journal, "A", "wsz")});
    manager->loadSkin(std::nullopt);
    // Holds the answer callback, so the test decides when the question is answered and can look at
    // the state before.
    std::function<void(bool)> pending;
    manager->setReplaceQuestion(
        [&](const QString&, const QString&, std::function<void(bool)> answered) { pending = std::move(answered); });
    fs::create_directories(skins());
    archive(skins(), "Blue.wsz", "old.bmp");
    PreferencesPanel::Host paneHost;
    paneHost.skinExtensions = registry->skinExtensions();
    paneHost.skinsFolder = FileManager::skinsFolder();
    paneHost.extractedSkinFolder = FileManager::temporaryFolder();
    paneHost.installSkin = [&](const QString& path) {
        // With this argument a yes reloads the skin only if it is the current one. Through
        // installSkins() of the manager a yes loads it in any case, as the next test shows.
        return manager->copySkin(path, SkinManager::AfterReplace::ReloadIfCurrent);
    };
    PreferencesPanel panel(config, std::move(paneHost));
    // The archives offered must both be called Blue.wsz to meet the installed one, so each gets a
    // folder of its own. The name of the image inside makes their bytes differ and shows in the
    // reload event.
    const auto offer = [&](const std::string& folder, const std::string& file) {
        fs::create_directories(incoming / folder);
        return archive(incoming / folder, "Blue.wsz", file);
    };

    // Another skin is current: replaced, nothing loaded.
    takeEvents();
    const fs::path newer = offer("newer", "new.bmp");
    panel.installSkins({QString::fromStdString(newer.string())});
    ASSERT_TRUE(pending);
    // The callback is taken out before it is called, which leaves `pending` empty. The next
    // ASSERT_TRUE(pending) then proves that a new question was asked.
    std::exchange(pending, {})(true);
    EXPECT_EQ(fileBytes(skins() / "Blue.wsz"), fileBytes(newer));
    EXPECT_EQ(config.common.skin, std::nullopt);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(panel.skinNames().mid(1), QStringList{QStringLiteral("Blue.wsz")});

    // It is the current skin: replaced and reloaded, still current.
    manager->loadSkin(QStringLiteral("Blue.wsz"));
    // new.bmp, and not old.bmp, shows that the archive put in place by the yes is the one
    // unpacked.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload A1 [new.bmp]"}));
    const fs::path latest = offer("latest", "latest.bmp");
    panel.installSkins({QString::fromStdString(latest.string())});
    ASSERT_TRUE(pending);
    EXPECT_TRUE(takeEvents().empty()) << "nothing changes before the answer";
    std::exchange(pending, {})(true);
    EXPECT_EQ(fileBytes(skins() / "Blue.wsz"), fileBytes(latest));
    EXPECT_EQ(config.common.skin, QStringLiteral("Blue.wsz"));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload A1 [latest.bmp]"}));

    // A no keeps the current skin's archive and reloads nothing.
    panel.installSkins({QString::fromStdString(newer.string())});
    // The newer archive was installed for a while, but the latest has replaced it since, so its
    // bytes differ from the installed ones and the question comes again.
    ASSERT_TRUE(pending);
    std::exchange(pending, {})(false);
    EXPECT_EQ(fileBytes(skins() / "Blue.wsz"), fileBytes(latest));
    EXPECT_TRUE(takeEvents().empty());
}

// Opening an archive whose name is installed: the same bytes switch to the
// installed skin; different bytes ask, and only a yes replaces it (after
// the new one tested well) and loads it. Nothing is refused by a no.
TEST_F(SkinManagerTest, AnInstalledNameSwitchesForTheSameArchiveAndAsksForAnother)
{
    SkinPluginDescriptor type = fakeType(journal, "A", "wsz");
    type.unusableSkinReason = &ClassicSkinCheck::unusableReason;
    useTypes({type});
    manager->loadSkin(std::nullopt);
    std::vector<QString> refused;
    manager->setRefusedHandler([&](const QString& path, const QString&) { refused.push_back(path); });
    std::vector<std::pair<QString, QString>> asked;
    // The answer given at once, or kept for later when `later` is set.
    bool answer = false;
    bool later = false;
    std::function<void(bool)> pending;
    // Takes the place of the dialog. It answers inside the call, or keeps the callback so that the
    // install returns with the question still open; the manager has to cope with both.
    const auto ask = [&](const QString& name, const QString& path, std::function<void(bool)> answered) {
        asked.emplace_back(name, path);
        if (later)
            pending = std::move(answered);
        else
            answered(answer);
    };
    manager->setReplaceQuestion(ask);
    // The extra file makes the archive's bytes differ and shows in the reload event which archive
    // was loaded. The image is a real BMP because this type's check demands one that decodes.
    const auto make = [&](const fs::path& folder, const std::string& file) {
        ZipWriter zip;
        zip.add("Skin/main.bmp", smallBmp());
        zip.add("Skin/" + file, "x");
        EXPECT_TRUE(zip.write((folder / "Blue.wsz").string()));
        return QString::fromStdString((folder / "Blue.wsz").string());
    };
    fs::create_directories(skins());
    make(skins(), "installed.txt");
    // Reads the file afresh at each call, so it can be compared with copies of the bytes taken
    // earlier.
    const auto installedBytes = [&] { return fileBytes(skins() / "Blue.wsz"); };
    const auto before = installedBytes();

    // The same bytes, from elsewhere: loaded, no question.
    const fs::path same = incoming / "same";
    fs::create_directories(same);
    // Copied and not built again with make(), so the bytes are certain to be the same.
    fs::copy_file(skins() / "Blue.wsz", same / "Blue.wsz");
    takeEvents();
    manager->installSkins({QString::fromStdString((same / "Blue.wsz").string())});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(config.common.skin, QStringLiteral("Blue.wsz"));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload A1 [installed.txt main.bmp]"}));

    // Different bytes, the answer no: asked with the name and the path,
    // the installed one kept and nothing loaded.
    manager->loadSkin(std::nullopt);
    takeEvents();
    const QString other = make(incoming, "newer.txt");
    LogCapture log;
    manager->installSkins({other});
    ASSERT_EQ(asked.size(), 1u);
    // The question gets the name of the installed skin first and then the full path of the archive
    // that was opened.
    EXPECT_EQ(asked[0], std::make_pair(QStringLiteral("Blue.wsz"), other));
    EXPECT_EQ(installedBytes(), before);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(config.common.skin, std::nullopt);
    EXPECT_TRUE(refused.empty());
    EXPECT_FALSE(log.containsError("Can't copy skin: ")) << "keeping it is no error";

    // The answer yes: replaced and loaded; no staged copy left.
    answer = true;
    manager->installSkins({other});
    EXPECT_EQ(asked.size(), 2u);
    // The incoming Blue.wsz was offered before and declined. A no is not remembered: the same
    // archive is asked about again, and this time the answer is yes.
    EXPECT_EQ(installedBytes(), fileBytes(incoming / "Blue.wsz"));
    EXPECT_EQ(config.common.skin, QStringLiteral("Blue.wsz"));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload A1 [main.bmp newer.txt]"}));

    // A yes that comes after the install returned: the skin is replaced and
    // loaded then; until then nothing changed.
    manager->loadSkin(std::nullopt);
    takeEvents();
    const fs::path third = incoming / "third";
    fs::create_directories(third);
    const QString latest = make(third, "latest.txt");
    later = true;
    // Taken before the offer, to show that the installed archive stays untouched while the
    // question is open.
    const auto beforeLatest = installedBytes();
    manager->installSkins({latest});
    ASSERT_TRUE(pending);
    EXPECT_EQ(installedBytes(), beforeLatest);
    EXPECT_TRUE(takeEvents().empty());
    std::exchange(pending, {})(true);
    EXPECT_EQ(installedBytes(), fileBytes(third / "Blue.wsz"));
    EXPECT_EQ(config.common.skin, QStringLiteral("Blue.wsz"));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"reload A1 [latest.txt main.bmp]"}));
    // An answer that comes after the manager is gone does nothing.
    manager->installSkins({other});
    ASSERT_TRUE(pending);
    // The question is still open when the manager goes, and `pending` holds its callback. The yes
    // given next must neither touch the destroyed manager nor replace the archive.
    manager.reset();
    std::exchange(pending, {})(true);
    EXPECT_EQ(installedBytes(), fileBytes(third / "Blue.wsz"));
    // A new manager starts without handlers, so both are set again. `later` goes back to false,
    // while `answer` is still true from above.
    useTypes({type});
    manager->setRefusedHandler([&](const QString& path, const QString&) { refused.push_back(path); });
    manager->setReplaceQuestion(ask);
    later = false;

    // A different archive that doesn't test well replaces nothing even on
    // yes, and is refused as any bad archive is.
    fs::create_directories(incoming / "broken");
    std::ofstream(incoming / "broken" / "Blue.wsz") << "not a zip";
    const auto replaced = installedBytes();
    // A question here would be answered yes at once, so it is the test of the archive that keeps
    // the installed skin and not a no.
    EXPECT_EQ(manager->copySkin(QString::fromStdString((incoming / "broken" / "Blue.wsz").string())), std::nullopt);
    EXPECT_EQ(installedBytes(), replaced);
    // The list has gathered refusals since the start of the test, under both managers, so one
    // entry also means that neither the no nor the late answer counted as a refusal.
    EXPECT_EQ(refused.size(), 1u);
    for (const auto& entry : fs::directory_iterator(skins()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// The program's question names the skin, offers Replace and Cancel (the
// default), returns at once and answers once the user chose: only Replace
// replaces; Cancel, Escape and closing it change nothing.
TEST_F(SkinManagerTest, TheReplaceQuestionKeepsUnlessReplaceIsChosen)
{
    // The button texts come from the string table, so the test finds the buttons whatever the
    // wording is.
    const QString cancel = StringTable::text(StringTable::main, QStringLiteral("skin.install.replace.cancel"));
    const QString replace = StringTable::text(StringTable::main, QStringLiteral("skin.install.replace.replace"));
    // Looks for a visible window, because a box that was closed can remain among the top-level
    // widgets until it is deleted.
    const auto question = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("skinReplaceQuestion") && w->isVisible())
                return qobject_cast<QMessageBox*>(w);
        // The cast gives both returns of the lambda the same type; with a bare nullptr its return
        // type could not be deduced.
        return static_cast<QMessageBox*>(nullptr);
    };
    // The first part is a button's text or one of the words "Escape" and "close", which the loop
    // turns into a key press and a close().
    const std::vector<std::pair<QString, std::optional<bool>>> cases = {
        {replace, true}, {cancel, false}, {QStringLiteral("Escape"), false}, {QStringLiteral("close"), false}};
    for (const auto& [press, expected] : cases) {
        SCOPED_TRACE(press.toStdString());
        std::vector<bool> answers;
        KavioController::askToReplaceSkin(QStringLiteral("Blue.wsz"), QStringLiteral("/x/Blue.wsz"),
                                          [&](bool answer) { answers.push_back(answer); });
        EXPECT_TRUE(answers.empty()) << "it returns before the user answers";
        QMessageBox* box = question();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains(QStringLiteral("Blue.wsz"))) << box->text().toStdString();
        EXPECT_EQ(box->informativeText(), QStringLiteral("/x/Blue.wsz")) << "the file opened is named";
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(box->defaultButton()->text(), cancel);
        if (press == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (press == QLatin1String("close")) {
            box->close();
        } else {
            // Finds the button by its text. If none matched, nothing would be clicked and the
            // comparison of the answers would fail.
            for (QAbstractButton* button : box->buttons())
                if (button->text() == press)
                    button->click();
        }
        // A deleteLater() normally waits for the event loop, which does not run here. Sending
        // these events now keeps this round's box from being there in the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Exactly one answer is expected, so a box that answered both for the key or button and
        // for its closing would fail as well.
        EXPECT_EQ(answers, std::vector<bool>{*expected});
        EXPECT_EQ(question(), nullptr) << "the question is gone";
    }
}

TEST_F(SkinManagerTest, TheRefusalAlertNamesTheFileAndTheReason)
{
    // Returns while the alert is still open, which is why it can be looked up among the top-level
    // windows afterwards.
    KavioController::showSkinRefused(QStringLiteral("/somewhere/Broken Skin.wsz"), QStringLiteral("it is no ZIP file"));
    QMessageBox* alert = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("skinRefusedAlert") && w->isVisible())
            alert = qobject_cast<QMessageBox*>(w);
    }
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    EXPECT_TRUE(alert->text().contains(QStringLiteral("Broken Skin.wsz"))) << alert->text().toStdString();
    EXPECT_TRUE(alert->text().contains(QStringLiteral("it is no ZIP file"))) << alert->text().toStdString();
    // The alert is application-modal, so one left open would block input to the windows of later
    // tests in this process.
    alert->close();
}

TEST(SkinManagerNamesTest, ExtensionsAndSkinNames)
{
    struct ExtensionCase {
        const char* path;
        const char* extension;
    };
    // The extension is what follows the last dot of the file name alone, so "a.tar.gz" gives "gz"
    // and the dot in the folder "/a.b/" doesn't count. "trailing." has an empty one, and ".wsz" is
    // all extension. Case is kept; ignoring it is left to the matching of types.
    for (const ExtensionCase& c :
         {ExtensionCase{"Blue.wsz", "wsz"}, ExtensionCase{"/a.b/Blue.WSZ", "WSZ"}, ExtensionCase{"a.tar.gz", "gz"},
          ExtensionCase{"/a.b/NoDot", ""}, ExtensionCase{"trailing.", ""}, ExtensionCase{".wsz", "wsz"}})
        EXPECT_EQ(SkinManager::pathExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension)) << c.path;

    // A skin name is a single file name: not empty, without a "/" and neither "." nor "..". Three
    // dots are an ordinary name. Names such as "../Blue.wsz" are the ones loadSkin() reports as
    // not the name of an installed skin.
    for (const char* good : {"Blue.wsz", "My skin (v2).wsz", "...", ".hidden.wsz"})
        EXPECT_TRUE(SkinManager::isSkinName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", ".", "..", "a/b.wsz", "/Blue.wsz", "../Blue.wsz"})
        EXPECT_FALSE(SkinManager::isSkinName(QString::fromUtf8(bad))) << bad;
}

} // namespace
} // namespace kavio::test
