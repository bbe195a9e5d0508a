// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsSamples.h"
#include "settings/ConfigCodec.h"
#include "settings/ConfigManager.h"
#include "settings/ConfigMigration.h"
#include "support/TestEnvironment.h"

#include "fixtures/hostile/FileSizeLimit.h"
#include "fixtures/hostile/HostileFiles.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kavio {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::readBytes;
using test::writeBytes;

// Sets the file system's immutable flag on a file or folder while it
// lives: nobody, root included, can then delete the file or create files
// in the folder. Root ignores permission bits, so chmod can't do this.
class Immutable {
public:
    // Null, with the reason in `why`, where the flag can't be set (it needs
    // CAP_LINUX_IMMUTABLE and a file system that has it, such as ext4).
    static std::unique_ptr<Immutable> make(const fs::path& path, std::string& why)
    {
        // Read-only access is enough for the flag calls and also works on a folder. The descriptor
        // stays open for the guard's whole life, because the destructor needs it to put the flags
        // back.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            why = std::strerror(errno);
            return nullptr;
        }
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
            why = std::string("FS_IOC_GETFLAGS: ") + std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
        // The new flag is added to the ones already set, since FS_IOC_SETFLAGS replaces the whole
        // set. The untouched `flags` value goes to the guard for the way back.
        const int set = flags | FS_IMMUTABLE_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &set) != 0) {
            why = std::string("FS_IOC_SETFLAGS: ") + std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
        // The constructor is private, so std::make_unique can't call it. From here on the guard
        // owns the descriptor; the failure paths above close it themselves.
        return std::unique_ptr<Immutable>(new Immutable(fd, flags));
    }
    ~Immutable()
    {
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        ::close(fd_);
    }
    // A copy would restore the flags while the other guard still counts on them, and would close
    // the same descriptor twice.
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

private:
    Immutable(int fd, int flags)
        : fd_(fd)
        , flags_(flags)
    {
    }
    int fd_;
    // The flags as they were before make() changed them. A target that was immutable already
    // therefore stays so after the guard is gone.
    int flags_;
};

// Expands to several statements in the caller's scope on purpose: wrapped in a block, the guard
// would be destroyed at once and the flag cleared. GTEST_SKIP returns from the enclosing function,
// so use it directly in a test body, after writing the files the test needs. The guard's name is
// part of the reason string's name, so two guards in one test don't clash.
#define MAKE_IMMUTABLE(guard, target)                                                                                  \
    std::string why_##guard;                                                                                           \
    const auto guard = Immutable::make(target, why_##guard);                                                           \
    if (!guard)                                                                                                        \
        GTEST_SKIP() << "can't make " << fs::path(target).filename() << " immutable here (needs CAP_LINUX_IMMUTABLE "  \
                     << "and a file system with the flag): " << why_##guard;

class ConfigManagerTest : public testing::Test {
protected:
    // Members are initialized in the order they are declared, and the manager and the paths below
    // are built from `folder`, so it has to stay first.
    fs::path folder = test::makeTempDir("settings");
    ConfigManager manager{QString::fromStdString(folder.string())};
    fs::path config = folder / "config";
    fs::path old = folder / "KaVio.config";
    fs::path rejected = folder / "config.rejected";

    // Bare names in a set, so a test can compare the folder's whole content with a literal,
    // whatever order the directory is listed in. A stray temporary file shows up as an extra name.
    std::set<std::string> files() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(ConfigManagerTest, NamesItsFilesInTheApplicationFolder)
{
    EXPECT_EQ(manager.configPath().toStdString(), config.string());
    EXPECT_EQ(manager.oldConfigPath().toStdString(), old.string());
    EXPECT_EQ(manager.rejectedConfigPath().toStdString(), rejected.string());
}

TEST(ConfigManager, UsesTheSettingsFolderByDefault)
{
    // The test HOME's $XDG_CONFIG_HOME, plus the folder name "Kavio".
    const fs::path expected = test::testHome() / ".config/Kavio";
    EXPECT_EQ(ConfigManager().configPath().toStdString(), (expected / "config").string());
    EXPECT_EQ(ConfigManager().oldConfigPath().toStdString(), (expected / "KaVio.config").string());
}

TEST_F(ConfigManagerTest, FirstLaunchGivesDefaultsAndWritesNothing)
{
    LogCapture log;
    EXPECT_EQ(manager.load(), Config{});
    // No settings yet is the normal first launch: said, but not as an error.
    EXPECT_FALSE(log.containsError(""));
    EXPECT_TRUE(log.contains("No config saved yet"));
    // Loading alone must not create "config"; the defaults reach the disk with the first save.
    EXPECT_TRUE(files().empty());
}

TEST_F(ConfigManagerTest, LoadsTheSettingsFile)
{
    // Read whole at any length up to the limit, however many reads it takes.
    const std::string& json = test::fullConfigJson;
    // Trailing spaces are valid JSON whitespace, so padding changes the file's length but not its
    // settings. The last case fills up exactly to maxFileSize, which still has to load; one byte
    // more is refused, as the "huge" case further down checks.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"as saved", json},
        {"spread over several reads", json + std::string(200000, ' ')},
        {"exactly at the limit", json + std::string(ConfigManager::maxFileSize - json.size(), ' ')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeBytes(config, bytes);
        LogCapture log;
        EXPECT_EQ(manager.load(), test::fullConfig());
        EXPECT_TRUE(log.contains("Config loaded"));
        EXPECT_FALSE(log.containsError(""));
    }
}

TEST_F(ConfigManagerTest, SavesAtomicallyAndReadsBack)
{
    ASSERT_TRUE(manager.save(test::fullConfig()));
    EXPECT_EQ(readBytes(config), test::fullConfigJson);
    EXPECT_EQ(files(), std::set<std::string>{"config"}); // no temporary file left behind
    // Saving a second time over an existing file must replace it entirely. If one text were
    // written over the other without cutting the file, leftover bytes of a longer one would fail
    // the comparison.
    ASSERT_TRUE(manager.save(Config{}));
    EXPECT_EQ(readBytes(config), test::defaultConfigJson);
    EXPECT_EQ(manager.load(), Config{});
}

TEST_F(ConfigManagerTest, FailedSaveLogsAndKeepsTheOldFile)
{
    // The folder "missing" is never created, so this manager has nowhere to put its file.
    ConfigManager nowhere(QString::fromStdString((folder / "missing").string()));
    {
        LogCapture log;
        EXPECT_FALSE(nowhere.save(Config{}));
        EXPECT_TRUE(log.containsError("Can't save config: "));
    }
    writeBytes(config, test::fullConfigJson);
    // The file has to be written before this, as the frozen folder accepts no new names. The flag
    // on a folder doesn't stop writes into a file already there, so a save that rewrote "config"
    // in place would succeed here and fail the test.
    MAKE_IMMUTABLE(frozen, folder);
    LogCapture log;
    EXPECT_FALSE(manager.save(Config{}));
    EXPECT_TRUE(log.containsError("Can't save config: "));
    EXPECT_EQ(readBytes(config), test::fullConfigJson);
}

TEST_F(ConfigManagerTest, AFullDiskKeepsTheOldSettingsByteForByte)
{
    writeBytes(config, test::fullConfigJson);
    // Larger than every free space tried, and one that fits in the largest.
    Config large = test::fullConfig();
    QStringList history;
    // Each address is 33 to 36 characters long, 142,890 in all, which puts the encoded settings
    // well above the 100 KiB (102,400 bytes) asserted below.
    for (int i = 0; i < 4000; ++i)
        history << QStringLiteral("http://radio.example/%1/stream.mp3").arg(i);
    large.urlRecentItems = history;
    const Config small;
    ASSERT_GT(ConfigCodec::encode(large).size(), 100u * 1024);
    for (const rlim_t free : test::kFreeSpaces) {
        test::expectWithFileSizeLimit(free, [&] {
            bool held = true;
            // The large settings come first, so the small save also has to work right after a
            // failed one.
            for (const Config* saved : std::initializer_list<const Config*>{&large, &small}) {
                const Config& value = *saved;
                const std::string bytes = ConfigCodec::encode(value);
                // Read again for each save, because an earlier save, or an earlier free space, may
                // have changed the file. The old content is whatever was there just before this
                // attempt.
                const std::string before = readBytes(config);
                LogCapture log;
                const bool written = manager.save(value);
                const std::string expected = written ? bytes : before;
                // The comparison stands to the left of && so that it runs, and reports, even when
                // `held` is already false.
                held = test::sameOrSay("config", readBytes(config), expected) && held;
                // A save must succeed exactly when its bytes fit: with 142,890 or more to write
                // and less than that free, `written` has to be false and the error logged. A false
                // success fails just like a needless refusal.
                if (written != (bytes.size() <= free) || (!written && !log.containsError("Can't save config: "))) {
                    test::say() << bytes.size() << " bytes with " << free << " free: written " << written << std::endl;
                    held = false;
                }
            }
            // A failed save must also remove its partly written temporary file, or the folder
            // would hold a second name.
            return held && files() == std::set<std::string>{"config"};
        });
    }
}

TEST_F(ConfigManagerTest, TheSettingsAndTheirKeptCopyFollowALinkOnlyToARegularFile)
{
    const fs::path dotfiles = test::makeTempDir("dotfiles");
    writeBytes(dotfiles / "config", "{ unreadable");
    fs::create_symlink(dotfiles / "config", config);
    // The unreadable settings are read through the link and kept; the kept
    // copy's own name is a link to a FIFO, which is replaced, not opened.
    test::makeHostileFile(rejected, test::HostileKind::LinkToFifo);
    bool loaded = false;
    // The FIFO behind the link is passed along, as that is what a careless open of the kept copy's
    // name would wait on.
    EXPECT_TRUE(test::returnsWithoutBlocking(test::hostileTarget(rejected, test::HostileKind::LinkToFifo),
                                             [&] { loaded = manager.load() == Config{}; }));
    EXPECT_TRUE(loaded);
    // symlink_status looks at the name itself and doesn't follow it, so this proves that the link
    // was replaced. Plain status would describe the link's target instead.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(rejected)));
    EXPECT_EQ(readBytes(rejected), "{ unreadable");
    // The save goes through the link to the dotfiles' copy.
    ASSERT_TRUE(manager.save(test::fullConfig()));
    EXPECT_TRUE(fs::is_symlink(config));
    EXPECT_EQ(readBytes(dotfiles / "config"), test::fullConfigJson);
    // A link to a FIFO is never opened: the defaults, and the save makes
    // the link a regular file.
    fs::remove(config);
    test::makeHostileFile(config, test::HostileKind::LinkToFifo);
    LogCapture log;
    EXPECT_TRUE(test::returnsWithoutBlocking(test::hostileTarget(config, test::HostileKind::LinkToFifo),
                                             [&] { loaded = manager.load() == Config{}; }));
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(log.containsError("Can't read config: Not a regular file"));
    ASSERT_TRUE(manager.save(test::fullConfig()));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(config)));
    // The save replaced the link and left its target alone, so the FIFO is still there.
    EXPECT_TRUE(fs::is_fifo(test::hostileTarget(config, test::HostileKind::LinkToFifo)));
}

TEST_F(ConfigManagerTest, UnreadableSettingsGiveDefaultsAndAreKept)
{
    // Each case must be refused as a whole: one missing key or one value of the wrong type gives
    // the defaults for everything, not just for that setting. The binary case passes its length
    // because it starts with a null byte, which would otherwise end the string at once. The nested
    // case has balanced brackets, and a parser that recurses without a limit could run out of
    // stack on it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"truncated", test::fullConfigJson.substr(0, test::fullConfigJson.size() - 3)},
        {"not JSON", "volume=50\n"},
        {"binary", std::string("\0\xff\xfe{", 4)},
        {"empty object", "{}"},
        {"unknown keys only", R"j({"settings":{"volume":50}})j"},
        {"a string for a number", test::changed(test::fullConfigJson, "/sound/volume", "50")},
        {"a fraction for an integer", test::changed(test::fullConfigJson, "/sound/volume", 50.5)},
        {"a lower-case enumeration", test::changed(test::fullConfigJson, "/common/updateChannel", "beta")},
        {"missing key", test::changed(test::fullConfigJson, "/common/fontName", test::removed)},
        {"deeply nested", std::string(100000, '[') + std::string(100000, ']')},
        {"huge", std::string(ConfigManager::maxFileSize + 1, ' ')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Without this, a copy left by the case before could hide that the current one wasn't
        // kept.
        fs::remove(rejected);
        writeBytes(config, bytes);
        LogCapture log;
        EXPECT_EQ(manager.load(), Config{});
        EXPECT_TRUE(log.containsError("Can't read config: "));
        EXPECT_TRUE(log.containsError(". Restore default"));
        EXPECT_EQ(readBytes(config), bytes); // untouched until the save at quit
        ASSERT_TRUE(fs::exists(rejected));
        // The copy is complete even for the "huge" case, so the size limit on reading settings
        // doesn't cut what is kept.
        EXPECT_EQ(readBytes(rejected), bytes);
    }
}

TEST_F(ConfigManagerTest, ANewerRejectedFileReplacesAnOlderOne)
{
    writeBytes(rejected, "older");
    writeBytes(config, "{");
    manager.load();
    EXPECT_EQ(readBytes(rejected), "{");
}

TEST_F(ConfigManagerTest, AFolderNamedConfigIsNotCopied)
{
    fs::create_directory(config);
    LogCapture log;
    EXPECT_EQ(manager.load(), Config{});
    EXPECT_TRUE(log.containsError("Can't read config: "));
    // A folder has no bytes to keep, so the load reports the error and creates no
    // "config.rejected".
    EXPECT_FALSE(fs::exists(rejected));
}

TEST_F(ConfigManagerTest, OldFileWinsIsMigratedAndDeleted)
{
    // Two values that the migration changes visibly: 33.3 is cut to 33, and "Bento" gets its
    // archive extension.
    const auto oldJson = test::oldConfig({{"volume", 33.3}, {"skinFileName", "Bento"}});
    writeBytes(old, oldJson.dump(2));
    // Perfectly good new settings lie beside the old file, and still the old file wins, because it
    // can be deleted afterwards. UndeletableOldFileDoesNotHideANewerConfig has the opposite
    // result.
    writeBytes(config, test::fullConfigJson);
    LogCapture log;
    const Config loaded = manager.load();
    const Config expected = ConfigMigration::migrate(ConfigCodec::decodeOld(oldJson.dump()));
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(loaded.sound.volume, 33);
    EXPECT_EQ(loaded.common.skin, "Bento.wsz");
    EXPECT_TRUE(log.contains("Old config migrated"));
    EXPECT_FALSE(log.containsError(""));
    EXPECT_FALSE(fs::exists(old));
    // The migrated settings overwrite the new file during the load itself, since the old file is
    // gone by the time load() returns.
    EXPECT_EQ(readBytes(config), ConfigCodec::encode(expected));
    // The next launch reads what the migration wrote.
    EXPECT_EQ(manager.load(), expected);
}

TEST_F(ConfigManagerTest, OldFileThatDoesNotDecodeStaysAndIsIgnored)
{
    auto missingKey = test::oldConfig();
    missingKey.erase("eqPreset");
    // The sixth case is one byte over the limit, and the fifth is a valid file in the new format,
    // which must not pass for an old one.
    const std::vector<std::string> bad = {
        "",
        "{",
        missingKey.dump(),
        test::oldConfig({{"visualizerType", "off"}}).dump(),
        test::fullConfigJson,
        std::string(ConfigManager::maxFileSize + 1, ' '),
    };
    writeBytes(config, test::fullConfigJson);
    for (const auto& bytes : bad) {
        writeBytes(old, bytes);
        LogCapture log;
        EXPECT_EQ(manager.load(), test::fullConfig());
        // An old file that can't be decoded is passed over without an error, and both files keep
        // their bytes, so each launch takes the same path.
        EXPECT_FALSE(log.containsError(""));
        EXPECT_FALSE(log.contains("Old config migrated"));
        EXPECT_EQ(readBytes(old), bytes);
        EXPECT_EQ(readBytes(config), test::fullConfigJson);
    }
}

TEST_F(ConfigManagerTest, MigratedSettingsAreUsedWhenTheyCannotBeSaved)
{
    writeBytes(old, test::oldConfig().dump());
    fs::create_directory(config); // "config" can't be written
    LogCapture log;
    const Config loaded = manager.load();
    EXPECT_EQ(loaded, ConfigMigration::migrate(ConfigCodec::decodeOld(test::oldConfig().dump())));
    EXPECT_TRUE(log.containsError("Can't save config: "));
    EXPECT_TRUE(log.contains("Old config migrated"));
    // Deleting the old file doesn't wait for a successful save. Until one succeeds, the returned
    // Config carries the settings.
    EXPECT_FALSE(fs::exists(old));
}

TEST_F(ConfigManagerTest, UndeletableOldFileDoesNotHideANewerConfig)
{
    writeBytes(old, test::oldConfig().dump());
    writeBytes(config, test::fullConfigJson);
    // Here the flag is on the file itself, which stops its deletion. It must come after the file
    // is written, as an immutable file can't be opened for writing either.
    MAKE_IMMUTABLE(stuck, old);
    LogCapture log;
    // An old file that stays would win again at each launch and undo whatever was saved since.
    // When it can't be deleted, an existing "config" therefore takes precedence.
    EXPECT_EQ(manager.load(), test::fullConfig());
    EXPECT_TRUE(log.containsError("Can't delete old config: "));
    EXPECT_TRUE(log.contains("Config loaded"));
    EXPECT_FALSE(log.contains("Old config migrated"));
    EXPECT_TRUE(fs::exists(old));
    EXPECT_EQ(readBytes(config), test::fullConfigJson);
}

TEST_F(ConfigManagerTest, UndeletableOldFileIsMigratedOnceWhenThereIsNoConfig)
{
    writeBytes(old, test::oldConfig().dump());
    const Config migrated = ConfigMigration::migrate(ConfigCodec::decodeOld(test::oldConfig().dump()));
    MAKE_IMMUTABLE(stuck, old);
    {
        LogCapture log;
        // With no "config" to fall back on, the old file is used although it can't be deleted.
        // This load writes "config", so the next one finds it and leaves the old file alone.
        EXPECT_EQ(manager.load(), migrated);
        EXPECT_TRUE(log.containsError("Can't delete old config: "));
        EXPECT_TRUE(log.contains("Old config migrated"));
        EXPECT_EQ(readBytes(config), ConfigCodec::encode(migrated));
    }
    // Settings changed and saved since then survive the next launch.
    Config changed = migrated;
    // The sample's old volume migrates to 75, so reading back 5 shows that the old file wasn't
    // migrated a second time.
    changed.sound.volume = 5;
    ASSERT_TRUE(manager.save(changed));
    EXPECT_EQ(manager.load(), changed);
    EXPECT_TRUE(fs::exists(old));
}

TEST_F(ConfigManagerTest, FoldersDoNotShareSettings)
{
    const auto otherFolder = test::makeTempDir("other-build");
    ConfigManager other(QString::fromStdString(otherFolder.string()));
    ASSERT_TRUE(manager.save(test::fullConfig()));
    // Both managers use the same file names, so nothing but the folder passed to the constructor
    // keeps them apart.
    EXPECT_EQ(other.load(), Config{});
    EXPECT_FALSE(fs::exists(otherFolder / "config"));
}

} // namespace
} // namespace kavio
