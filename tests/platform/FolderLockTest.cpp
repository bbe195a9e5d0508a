// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderLock.h"

#include "fixtures/hostile/HostileFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(FolderLockTest, OneHolderAtATimeAndTheLockGoesWithItsHolder)
{
    const fs::path folder = makeTempDir("folder-lock");
    {
        FolderLock first(qpath(folder));
        ASSERT_TRUE(first.acquire(0)) << first.error().toStdString();
        // A second lock object in the same process is refused too, so holding belongs to the
        // object and not to the process as a whole.
        FolderLock second(qpath(folder));
        EXPECT_FALSE(second.acquire(0));
        EXPECT_TRUE(second.heldElsewhere());
        // Another process sees the lock held as well.
        const pid_t child = ::fork();
        // The child reports through its exit code: 0 if it got the lock, 3 if it is held
        // elsewhere, 4 for another failure. _exit skips destructors and exit handlers, which
        // belong to the parent's test run.
        if (child == 0) {
            FolderLock other(qpath(folder));
            ::_exit(other.acquire(0) ? 0 : (other.heldElsewhere() ? 3 : 4));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    }
    // A process that dies holding it (SIGKILL) leaves it free.
    const pid_t child = ::fork();
    // SIGKILL gives no destructor a chance to run, so the lock must be freed by the system. Exit
    // code 4 is reached only if the lock wasn't acquired, and then the signal check below fails.
    if (child == 0) {
        FolderLock held(qpath(folder));
        if (held.acquire(0))
            ::raise(SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    FolderLock after(qpath(folder));
    EXPECT_TRUE(after.acquire(0)) << after.error().toStdString();
    // symlink_status doesn't follow links, so a link to a regular file wouldn't pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "lock")));
}

// A lock name that is no regular file: a FIFO, socket or link becomes a
// regular file (what a link led to stays as it was); a folder fails.
TEST(FolderLockTest, ALockNameThatIsNoRegularFile)
{
    const struct {
        HostileKind kind;
        bool locks;
    } cases[] = {
        {HostileKind::Fifo, true},         {HostileKind::LinkToFifo, true},   {HostileKind::Socket, true},
        {HostileKind::DanglingLink, true}, {HostileKind::LinkToFolder, true}, {HostileKind::Folder, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.kind));
        const fs::path folder = makeTempDir(std::string("folder-lock-") + describe(c.kind));
        makeHostileFile(folder / "lock", c.kind);
        FolderLock lock(qpath(folder));
        EXPECT_EQ(lock.acquire(0), c.locks) << lock.error().toStdString();
        // A folder in the way must be reported as an error and not as another holder, which a
        // caller could otherwise wait for in vain.
        EXPECT_FALSE(lock.heldElsewhere());
        if (c.locks) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "lock")));
            // The link was replaced, not followed: the FIFO it pointed to must still be a FIFO.
            if (c.kind == HostileKind::LinkToFifo) {
                EXPECT_EQ(fs::symlink_status(hostileTarget(folder / "lock", c.kind)).type(), fs::file_type::fifo);
            }
        } else {
            EXPECT_FALSE(lock.error().isEmpty());
        }
    }
}

} // namespace
} // namespace kavio::test
