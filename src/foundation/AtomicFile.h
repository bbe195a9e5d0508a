// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

#include <sys/types.h>

namespace kavio {

// The one way the program saves a file: the bytes go to a new file beside
// the one they replace, which takes its place by a rename only once every
// write, the flush to the disk and the close succeeded. A save that fails at
// any step leaves the old file as it was, byte for byte, and no temporary
// file behind.
//
// What is replaced, for the name `path`:
// - a regular file, or a link (through any chain of links) that leads to a
//   regular file: that regular file, in its own folder, keeping its mode
//   (and its owner where the system allows it);
// - nothing yet: a new file (the usual mode, 0666 less the umask);
// - a link to anything else (a device, a FIFO, a socket, a folder) or a
//   link that leads nowhere, and a FIFO or a socket itself: the name itself
//   becomes a regular file, the thing it named is never opened, written or
//   renamed, and the log says so;
// - a folder or a device node itself: nothing, the save fails.
// Nothing is created or renamed outside the folder of the file replaced.
//
//   AtomicFile file(path);
//   if (!file.open(error) || !file.write(bytes, error) || !file.commit(error)) ...
//
// One object per save, on one thread; different objects on any threads.
class AtomicFile {
public:
    // What a save of a name replaces (see above).
    struct Target {
        QString path; // the name renamed over, absolute
        std::optional<mode_t> mode; // of the regular file replaced; none for a new file
        std::optional<uid_t> owner;
        std::optional<gid_t> group;
        // Set when the name is not followed: why it becomes a regular file.
        QString replacedNote;
    };
    // The target of a save of `path`; nullopt with `error` set when it can't
    // be saved (a folder, a device, an unreadable folder on the way).
    static std::optional<Target> resolve(const QString& path, QString& error);

    // How the temporary file starts.
    enum class Start {
        empty,
        // A copy of the regular file it replaces (which must exist and be
        // regular, also through a link: anything else fails the open), for
        // saves that change a file in place, such as tag edits. The copy
        // also gets the file's extended attributes (its ACLs among them);
        // notKept() tells what of the file the rename would still lose.
        copyOfCurrent,
    };

    explicit AtomicFile(QString path);
    // Removes the temporary file of a save that was not committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Resolves the target and makes the temporary file beside it.
    bool open(QString& error, Start start = Start::empty);
    // Appends bytes to the temporary file (all of them, or it fails).
    bool write(const char* data, qint64 size, QString& error);
    bool write(const QByteArray& bytes, QString& error) { return write(bytes.constData(), bytes.size(), error); }
    // Whether the commit may replace a file of the target's name.
    enum class Replace {
        always,
        // Fails ("File exists") when anything - also a link - has the name.
        never,
    };
    // Flushes the temporary file to the disk, closes it and renames it over
    // the target. After a failure the target is untouched and the temporary
    // file gone.
    bool commit(QString& error, Replace replace = Replace::always);
    // Gives up the save: the temporary file goes, the target stays.
    void discard();

    // The temporary file while open (for a writer that reopens it by name or
    // works on the descriptor); empty otherwise.
    const QString& temporaryPath() const { return temporaryPath_; }
    int descriptor() const { return fd_; }
    // The resolved target (valid after a successful open).
    const Target& target() const { return target_; }
    // After an open from a copy: what replacing the file would lose, one
    // reason each (the owner or group the process may not give, an extended
    // attribute it may not set, a second name of the file, which would keep
    // the old content); empty when the copy has all of it.
    const QStringList& notKept() const { return notKept_; }

    // The whole save of `bytes` to `path` in one call.
    static bool write(const QString& path, const QByteArray& bytes, QString& error);
    // `source` (a regular file, read through RegularFile, at most `maxBytes`)
    // saved as `destination`.
    static bool copy(const QString& source, const QString& destination, qint64 maxBytes, QString& error,
                     Replace replace = Replace::always);
    // Copies the rest of the regular file open at `descriptor` into the
    // temporary file, failing past `maxBytes` bytes in all.
    bool copyFrom(int descriptor, qint64 maxBytes, QString& error);

    // Removes what saves that never ended (a kill, a power loss) left in
    // `folder` (not below it): regular files of ours, named exactly as our
    // temporary files (".NAME.xxxxxxxx", eight of a-z and 0-9) beside a
    // NAME that exists, last changed before this process started. Links,
    // other users' files and anything else stay. Each removal is logged;
    // returns how many went. Any thread.
    static int removeLeftovers(const QString& folder);
    // Whether `fileName` has the form of a temporary name and, if so, the
    // name of the file it was saved for.
    static std::optional<QString> leftoverOf(const QString& fileName);

    // The steps of a save, for tests that make one of them fail.
    enum class Step { create, write, sync, close, rename };

private:
    friend class AtomicFileTestPeer;
    // The step made to fail and the errno it fails with (-1: none).
    static inline std::atomic<int> failingStep_{-1};
    static inline std::atomic<int> failingErrno_{0};
    static bool failsForTest(Step step);

    QString path_;
    Target target_;
    QString temporaryPath_;
    int fd_ = -1;
    QStringList notKept_;
};

} // namespace kavio
