// SPDX-License-Identifier: GPL-3.0-or-later
// A tag save keeps what the file had besides its bytes: its extended
// attributes and ACL, its mode and owner, and its other names (a hard link
// sees the new tags too); and it clears what killed saves left beside it.
#include "TagTestSupport.h"

#include "support/TestEnvironment.h"
#include "tags/TagLibWrapper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kavio {
namespace {

using test::AudioFixtures;
using test::qpath;
namespace fs = std::filesystem;

// Saves new tags into copies of a FLAC fixture and compares what the file system reports before
// and after. The first test runs one save for each kind of file: with no second name the edited
// copy takes the file's place under a new inode, with a hard link the same inode is written.
// Attributes, ACL, mode and owner must match in both. The second test plants old partial copies
// beside the file and checks which of them a save removes.
std::optional<std::string> attribute(const fs::path& file, const char* name)
{
    // Large enough for the values used here: the ACL takes 4 + 5 * 8 = 44 bytes. A value that
    // didn't fit would make getxattr fail and read as missing.
    char value[256];
    const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
    if (n < 0)
        return std::nullopt;
    // Built from the returned length, since the ACL is binary with zero bytes in it and would be
    // cut short as a C string.
    return std::string(value, static_cast<size_t>(n));
}

// An access ACL giving user 65534 read and write, in the kernel's form.
std::string aclForNobody()
{
    std::string acl;
    const auto put16 = [&](uint16_t v) { acl.append(reinterpret_cast<const char*>(&v), 2); };
    const auto put32 = [&](uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
    put32(2); // version
    // The kernel accepts the entries only in this order. Just the second one names a user, so the
    // others carry 0xffffffff in place of an id.
    const struct {
        uint16_t tag, perm;
        uint32_t id;
    } entries[] = {
        {0x01, 6, 0xffffffff}, {0x02, 6, 65534}, {0x04, 4, 0xffffffff}, {0x10, 6, 0xffffffff}, {0x20, 0, 0xffffffff}};
    for (const auto& e : entries) {
        put16(e.tag);
        put16(e.perm);
        put32(e.id);
    }
    return acl;
}

// The parts of a file's status that a save may or may not change, taken once before and once after
// it.
struct Stat {
    ino_t inode;
    mode_t mode;
    uid_t owner;
    nlink_t links;
};
Stat statOf(const fs::path& file)
{
    // The word struct is needed because the function stat hides the type of the same name. Zeroing
    // it makes a failed call give zeros, not leftovers from the stack.
    struct stat st { };
    ::stat(file.c_str(), &st);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
    return {st.st_ino, st.st_mode & 07777, st.st_uid, st.st_nlink};
}

std::string titleOf(const fs::path& file)
{
    // Reads through a wrapper of its own, apart from the one that saved. A file without a title
    // gives an empty string.
    return TagLibWrapper().getItemInfo(qpath(file)).title.value_or(QString()).toStdString();
}

TEST(TagSaveKeepsFile, AttributesAclModeOwnerAndOtherNamesStay)
{
    const fs::path dir = test::makeTempDir("keeps");
    {
        const fs::path probe = dir / "probe";
        std::ofstream(probe) << "x";
        // Some file systems refuse user attributes, and then nothing below could be checked. The
        // probe lies outside the case folders, so their listing at the end doesn't meet it.
        if (::setxattr(probe.c_str(), "user.kavio.probe", "1", 1, 0) != 0)
            GTEST_SKIP() << "the test folder " << dir << " takes no user extended attributes: " << std::strerror(errno);
    }
    // Giving a file to another user takes root, so that case is passed over for other users.
    const bool asRoot = ::geteuid() == 0;
    const struct {
        const char* name;
        bool secondName; // a hard link beside it: written in place
        bool acl;
        bool otherOwner; // root only: the file is another user's
    } cases[] = {
        {"replaced", false, false, false}, {"linked", true, false, false},        {"acl", false, true, false},
        {"linked-acl", true, true, false}, {"another-users", false, false, true},
    };
    TagLibWrapper wrapper;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && !asRoot)
            continue;
        // Each case has its own folder, so a stray file found there can only come from that case.
        const fs::path folder = dir / c.name;
        fs::create_directories(folder);
        const fs::path file = AudioFixtures::copy("tagged.flac", folder);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        ASSERT_EQ(::setxattr(file.c_str(), "user.origin", "shop", 4, 0), 0);
        const std::string acl = aclForNobody();
        if (c.acl && ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
            // Recorded as a failure, but the loop goes on so that the remaining cases still run.
            ADD_FAILURE() << "no ACLs in " << folder << ": " << std::strerror(errno);
            continue;
        }
        if (c.otherOwner) {
            ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        }
        const fs::path other = folder / "other-name.flac";
        if (c.secondName)
            fs::create_hard_link(file, other);
        // Taken after all the setup, because setting the ACL changes the mode: its mask shows as
        // the group bits, turning 0640 into 0660. The hard link has also raised the link count to
        // 2 by now.
        const Stat before = statOf(file);

        TagLibItem item = wrapper.getItemInfo(qpath(file));
        item.title = QStringLiteral("Edited %1").arg(QLatin1String(c.name));
        ASSERT_TRUE(wrapper.saveItem(item));

        const std::string expected = item.title->toStdString();
        EXPECT_EQ(titleOf(file), expected);
        const Stat after = statOf(file);
        EXPECT_EQ(attribute(file, "user.origin"), std::optional<std::string>("shop"));
        if (c.acl) {
            EXPECT_EQ(attribute(file, "system.posix_acl_access"), std::optional<std::string>(acl));
        }
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.owner, before.owner);
        if (c.secondName) {
            // Written in place: one file, both names see the new tags.
            EXPECT_EQ(after.inode, before.inode);
            EXPECT_EQ(after.links, 2u);
            EXPECT_EQ(titleOf(other), expected);
        } else {
            // Replaced by the edited copy.
            EXPECT_NE(after.inode, before.inode);
        }
        // No temporary copy may remain once the save is done.
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_TRUE(entry.path() == file || entry.path() == other) << entry.path();
    }
}

TEST(TagSaveKeepsFile, ASaveClearsWhatAKilledSaveLeftBesideIt)
{
    const fs::path dir = test::makeTempDir("leftover");
    const fs::path file = AudioFixtures::copy("tagged.flac", dir);
    // The two names differ only in the case of their last eight characters. Content and age are
    // the same, so the name alone decides that the first is removed and the second is kept.
    const fs::path leftover = dir / ".tagged.flac.k1ll3d00";
    const fs::path lookAlike = dir / ".tagged.flac.K1LL3D00";
    for (const fs::path& p : {leftover, lookAlike}) {
        // The unnamed stream closes at the end of this statement, so no later write can undo the
        // time set below.
        std::ofstream(p) << "a partial copy";
        timespec old[2];
        ::clock_gettime(CLOCK_REALTIME, &old[0]);
        // Access and modification time both go back two minutes, so that neither file looks as if
        // a save were still writing it.
        old[0].tv_sec -= 120;
        old[1] = old[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old, 0), 0);
    }
    TagLibWrapper wrapper;
    TagLibItem item = wrapper.getItemInfo(qpath(file));
    item.title = QStringLiteral("After a kill");
    ASSERT_TRUE(wrapper.saveItem(item));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(lookAlike));
    EXPECT_EQ(titleOf(file), "After a kill");
}

} // namespace
} // namespace kavio
