// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CoreFileApi.h"
#include "settings/Config.h"
#include "playback/EngineTestKit.h"
#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// The ASSERT returns only from this helper: a failed open is recorded as a fatal failure, but the
// calling test runs on. The default bytes are no real audio, since these tests look at names and
// existence alone.
void writeFile(const fs::path& p, const QByteArray& bytes = "audio")
{
    QFile f(q(p));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Files in a temporary folder that is also HOME and XDG_DATA_HOME, so the
// trash is <folder>/Trash.
class FileApiTest : public ::testing::Test {
protected:
    // Both variables belong to the whole process, so the old values are read before they are
    // overwritten and TearDown can put them back. Reading them later would save the temporary
    // folder instead.
    void SetUp() override
    {
        dir = makeTempDir("files");
        oldHome = qgetenv("HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QByteArray::fromStdString(dir.string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.string()));
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        qputenv("XDG_DATA_HOME", oldData);
    }

    // Builds an API whose confirmation question always gets the same answer and is noted in
    // `asked`. The callback captures the fixture, so the API must not outlive the test.
    CoreFileApi makeApi(bool answer)
    {
        return CoreFileApi(config, [this, answer](const QStringList& names) {
            asked.push_back(names);
            return answer;
        });
    }

    fs::path dir;
    QByteArray oldHome;
    QByteArray oldData;
    Config config;
    // One entry per confirmation question, holding the names that question listed; its size
    // therefore counts the questions.
    std::vector<QStringList> asked;
};

TEST_F(FileApiTest, ConfirmedTrashingMovesTheLocalFilesAndSkipsInternetAddresses)
{
    writeFile(dir / "a.mp3");
    writeFile(dir / "b.flac");
    config.common.recycleDeletedFiles = true;
    CoreFileApi api = makeApi(true);
    const std::vector<int> gone = api.deleteFiles(
        {{3, q(dir / "a.mp3")}, {7, q(dir / "b.flac")}, {5, "http://radio.example/stream"}});

    // The map runs in key order 3, 5, 7, but the result comes highest first: 7, 3. A caller that
    // removes entries in this order never shifts an index it still has to remove. Key 5, the
    // internet address, is not reported.
    EXPECT_EQ(gone, (std::vector<int>{7, 3}));
    ASSERT_EQ(asked.size(), 1u);
    // One question covers both files, with bare names instead of paths and in ascending key order.
    // The address between them is left out of the question too.
    EXPECT_EQ(asked[0], QStringList({"a.mp3", "b.flac"}));
    EXPECT_FALSE(fs::exists(dir / "a.mp3"));
    EXPECT_FALSE(fs::exists(dir / "b.flac"));
    EXPECT_TRUE(fs::exists(dir / "Trash/files/a.mp3"));
    EXPECT_TRUE(fs::exists(dir / "Trash/files/b.flac"));
    QFile info(q(dir / "Trash/info/a.mp3.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray text = info.readAll();
    EXPECT_TRUE(text.startsWith("[Trash Info]"));
    EXPECT_TRUE(text.contains("Path=")) << text.toStdString();
    EXPECT_TRUE(text.contains("DeletionDate="));
}

TEST_F(FileApiTest, DeletingForGoodReportsOnlyTheFilesThatWentAndLogsTheRest)
{
    writeFile(dir / "a.mp3");
    config.common.recycleDeletedFiles = false;
    CoreFileApi api = makeApi(true);
    LogCapture log;
    // A failure on one file must not hide the success of another: key 3 exists and is reported,
    // key 7 was never written, so it is missing from the result and shows up in the log only.
    const std::vector<int> gone = api.deleteFiles({{3, q(dir / "a.mp3")}, {7, q(dir / "missing.mp3")}});
    EXPECT_EQ(gone, (std::vector<int>{3}));
    EXPECT_FALSE(fs::exists(dir / "a.mp3"));
    EXPECT_FALSE(fs::exists(dir / "Trash"));
    EXPECT_TRUE(log.containsError("Failed to delete file " + (dir / "missing.mp3").string()));
}

TEST_F(FileApiTest, DecliningOrAnEmptyMapTouchesNothing)
{
    writeFile(dir / "a.mp3");
    for (const bool recycle : {true, false}) {
        config.common.recycleDeletedFiles = recycle;
        CoreFileApi no = makeApi(false);
        EXPECT_TRUE(no.deleteFiles({{1, q(dir / "a.mp3")}}).empty());
        EXPECT_TRUE(fs::exists(dir / "a.mp3"));
    }
    // The two declined rounds above each asked once; dropping them lets the final count cover the
    // empty maps alone, one per answer.
    asked.clear();
    for (const bool answer : {true, false}) {
        CoreFileApi api = makeApi(answer);
        EXPECT_TRUE(api.deleteFiles({}).empty());
    }
    EXPECT_EQ(asked.size(), 2u); // an empty map still asks
}

TEST_F(FileApiTest, OnlyRegularFilesGoAndALinkGoesAsALink)
{
    writeFile(dir / "target.mp3");
    fs::create_directory(dir / "folder");
    writeFile(dir / "folder/inside.mp3");
    fs::create_symlink(dir / "target.mp3", dir / "link.mp3");
    fs::create_symlink(dir / "nowhere.mp3", dir / "dangling.mp3");

    for (const bool recycle : {true, false}) {
        SCOPED_TRACE(recycle ? "trash" : "remove");
        // The trash pass took the link away, so the second pass needs a new one. is_symlink looks
        // at the link itself, where exists would follow it to the target.
        if (!fs::is_symlink(dir / "link.mp3"))
            fs::create_symlink(dir / "target.mp3", dir / "link.mp3");
        config.common.recycleDeletedFiles = recycle;
        CoreFileApi api = makeApi(true);
        LogCapture log;
        const std::vector<int> gone = api.deleteFiles({{1, q(dir / "folder")}, {2, q(dir / "link.mp3")}});
        // The folder under key 1 is refused in both modes and its content survives, yet the link
        // under key 2 is still handled after it. Checking the target as well shows that the link
        // was not followed.
        EXPECT_EQ(gone, (std::vector<int>{2}));
        EXPECT_TRUE(fs::is_directory(dir / "folder"));
        EXPECT_TRUE(fs::exists(dir / "folder/inside.mp3"));
        EXPECT_FALSE(fs::is_symlink(dir / "link.mp3"));
        EXPECT_TRUE(fs::exists(dir / "target.mp3"));
        EXPECT_TRUE(log.containsError("Failed to delete file " + (dir / "folder").string()));
    }
    // The trashed link is still a link in the trash, pointing where it did.
    EXPECT_TRUE(fs::is_symlink(dir / "Trash/files/link.mp3"));

    config.common.recycleDeletedFiles = false;
    CoreFileApi api = makeApi(true);
    // A link without a target counts as a file that can go. The check that follows has to use
    // is_symlink, because exists is false for a dangling link even while the link is there.
    EXPECT_EQ(api.deleteFiles({{4, q(dir / "dangling.mp3")}}), (std::vector<int>{4}));
    EXPECT_FALSE(fs::is_symlink(dir / "dangling.mp3"));
}

// A file manager on a private session bus that records ShowItems.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;
public slots:
    // Exported as a D-Bus method, so the name and the parameter types are the contract with the
    // caller. The list is stored before the signal is emitted, so a test woken by the signal finds
    // it.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
        emit showItemsCalled();
    }
signals:
    void showItemsCalled();
};

class RevealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a bus that did not start.
        ASSERT_TRUE(PrivateBus::instance().ok()) << "dbus-daemon could not be started";
        dir = makeTempDir("reveal");
    }
    fs::path dir;
    Config config;
};

TEST_F(RevealTest, TheFileManagerGetsTheExistingLocalFilesInOrder)
{
    QDBusConnection fm = QDBusConnection::connectToBus(PrivateBus::instance().address, "fake-file-manager");
    ASSERT_TRUE(fm.isConnected());
    FakeFileManager manager;
    // The object goes onto the connection before the well-known name is claimed, so a caller that
    // sees the name also finds the object behind it.
    ASSERT_TRUE(fm.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(fm.registerService("org.freedesktop.FileManager1"));

    writeFile(dir / "b.mp3");
    writeFile(dir / "a b.mp3");
    std::vector<QUrl> opened;
    CoreFileApi api(config, {}, [&](const QUrl& folder) { opened.push_back(folder); });
    QSignalSpy spy(&manager, &FakeFileManager::showItemsCalled);
    // Of four entries only the first and the last qualify: the second is an internet address and
    // the third does not exist. The last has a space in its name, which must arrive as %20 in the
    // file URI.
    api.showInFinder({q(dir / "b.mp3"), "https://radio.example/x", q(dir / "missing.mp3"), q(dir / "a b.mp3")});
    ASSERT_TRUE(spy.wait(10000));
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(manager.shown[0], QStringList({QUrl::fromLocalFile(q(dir / "b.mp3")).toString(QUrl::FullyEncoded),
                                             QUrl::fromLocalFile(q(dir / "a b.mp3")).toString(QUrl::FullyEncoded)}));

    // Nothing to show (only internet addresses, or nothing): no call at all.
    // Calls on one connection arrive in order, so the next call shows
    // whether these sent anything.
    api.showInFinder({"http://radio.example/only"});
    api.showInFinder({});
    api.showInFinder({q(dir / "a b.mp3")});
    ASSERT_TRUE(spy.wait(10000));
    ASSERT_EQ(manager.shown.size(), 2);
    EXPECT_EQ(manager.shown[1], QStringList({QUrl::fromLocalFile(q(dir / "a b.mp3")).toString(QUrl::FullyEncoded)}));
    EXPECT_TRUE(opened.empty());

    // The bus is one shared instance, so the name has to be given up here; otherwise the test
    // below would still find a file manager. It also ends the calls to `manager`, which is local
    // to this test.
    fm.unregisterService("org.freedesktop.FileManager1");
    fm.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("fake-file-manager");
}

TEST_F(RevealTest, WithoutAFileManagerTheFirstFilesFolderIsOpened)
{
    writeFile(dir / "c.mp3");
    std::optional<QUrl> opened;
    CoreFileApi api(config, {}, [&](const QUrl& folder) { opened = folder; });
    api.showInFinder({q(dir / "c.mp3")});
    // The result is waited for instead of read at once, because the fallback may come only after
    // the call to the missing service has failed. What opens is the folder that holds c.mp3, not
    // the file.
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(*opened, QUrl::fromLocalFile(q(dir)));
}

} // namespace
} // namespace kavio::test

#include "CoreFileApiTest.moc"
