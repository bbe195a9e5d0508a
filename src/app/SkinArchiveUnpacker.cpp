// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SkinArchiveUnpacker.h"

#include "app/ZipLibrary.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kavio {

namespace {

// Unpacks a skin archive through libzip in two passes: checkEntries() first turns every entry into
// a Plan or throws, and only then does extract() create folders and files. Names go through
// safeRelativePath(), and each path component is opened relative to the descriptor of its parent,
// so a link put in place of a folder is not followed. Failures travel as SkinUnpackError, while
// the small owner types close descriptors and libzip handles on the way out. Files written before
// a failure stay in the destination.
std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string systemError(int code) { return std::strerror(code); }

// libzip, loaded by the extract that uses these helpers.
const ZipLibrary& zip() { return *ZipLibrary::get(); }

// Copies the text, because libzip's string belongs to the error object, which extract() finishes
// right after this call.
std::string archiveError(zip_error_t* error)
{
    const char* text = zip().error_strerror(error);
    return text ? std::string(text) : std::string("unknown archive error");
}

// A descriptor closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : fd_(other.fd_)
    {
        other.fd_ = -1;
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            // The old descriptor is closed only here, after the right-hand side was evaluated;
            // extract() relies on that when it opens a subfolder through the very descriptor it
            // then replaces.
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_;
};

// Read-only, so closing has nothing to write back: discard.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip().discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryFileCloser {
    void operator()(zip_file_t* file) const { zip().fclose(file); }
};
using EntryFilePtr = std::unique_ptr<zip_file_t, EntryFileCloser>;

// One entry as checked before anything is written.
struct Plan {
    zip_uint64_t index = 0;
    std::string storedName;
    std::vector<std::string> folders; // components leading to the entry
    std::string fileName; // empty for a folder entry
    zip_uint64_t size = 0;
};

std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        // Empty components are dropped, so "a//b/" gives "a" and "b".
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Symbolic links, devices, pipes and sockets are refused; archives made on
// Unix (and macOS) keep the file mode in the high half of the attributes.
enum class Kind { file, folder, other };

Kind entryKind(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Without readable attributes the entry counts as a file here; a trailing slash in its name
    // can still make it a folder in checkEntries().
    if (zip().file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return Kind::file;
    if (system != ZIP_OPSYS_UNIX && system != ZIP_OPSYS_OS_X)
        return Kind::file;
    // Attributes of 0xA1FF0000 shift down to mode 0120777, whose type bits 0120000 mean a symbolic
    // link, so the result is Kind::other.
    const mode_t type = (attributes >> 16) & S_IFMT;
    if (type == 0 || type == S_IFREG)
        return Kind::file;
    if (type == S_IFDIR)
        return Kind::folder;
    return Kind::other;
}

std::vector<Plan> checkEntries(zip_t* archive)
{
    const zip_int64_t count = zip().get_num_entries(archive, 0);
    if (count < 0)
        throw SkinUnpackError("The archive's entries can't be listed");
    if (static_cast<std::uint64_t>(count) > SkinArchiveUnpacker::kMaxEntries)
        throw SkinUnpackError("The archive has " + std::to_string(count) + " entries; at most " +
                              std::to_string(SkinArchiveUnpacker::kMaxEntries) + " are unpacked");

    std::vector<Plan> plans;
    plans.reserve(static_cast<std::size_t>(count));
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        Plan plan;
        plan.index = static_cast<zip_uint64_t>(i);
        const char* name = zip().get_name(archive, plan.index, ZIP_FL_ENC_GUESS);
        if (!name)
            throw SkinUnpackError("Entry " + std::to_string(i) + " has no readable name");
        plan.storedName = name;

        std::string reason;
        const std::optional<std::string> path = SkinArchiveUnpacker::safeRelativePath(plan.storedName, &reason);
        if (!path)
            throw SkinUnpackError("Refused entry " + inQuotes(plan.storedName) + ": " + reason);

        const Kind kind = entryKind(archive, plan.index);
        if (kind == Kind::other)
            throw SkinUnpackError("Refused entry " + inQuotes(plan.storedName) +
                                  ": it is a link or another kind of special file");
        // Either sign is enough, since not every archive stores a Unix mode. back() is valid
        // because an accepted path is never empty.
        const bool folder = kind == Kind::folder || path->back() == '/';

        zip_stat_t stat;
        zip().stat_init(&stat);
        if (zip().stat_index(archive, plan.index, 0, &stat) != 0)
            throw SkinUnpackError("Entry " + inQuotes(plan.storedName) + ": " + archiveError(zip().get_error(archive)));
        // libzip fills in only the fields flagged in `valid`; the limits below and the count in
        // unpackFile() both need the size.
        if (!(stat.valid & ZIP_STAT_SIZE))
            throw SkinUnpackError("Entry " + inQuotes(plan.storedName) + " has no size");
        if (folder && stat.size != 0)
            throw SkinUnpackError("Refused entry " + inQuotes(plan.storedName) + ": a folder with contents");
        plan.size = stat.size;
        total += stat.size; // each size is below 2^64 and there are at most kMaxEntries of them
        // The entry's own size is tested as well, which catches one so large that adding it wraps
        // the total round to a small number.
        if (stat.size > SkinArchiveUnpacker::kMaxTotalBytes || total > SkinArchiveUnpacker::kMaxTotalBytes)
            throw SkinUnpackError("The archive unpacks to more than " +
                                  std::to_string(SkinArchiveUnpacker::kMaxTotalBytes / (1024 * 1024)) + " MiB");

        plan.folders = components(*path);
        // "a/b/c.png" becomes folders a and b with file name c.png; the folder entry "a/b/" keeps
        // both components and an empty file name, which extract() takes as nothing to write.
        if (!folder) {
            plan.fileName = plan.folders.back();
            plan.folders.pop_back();
        }
        if (plan.folders.size() > SkinArchiveUnpacker::kMaxFolderDepth)
            throw SkinUnpackError("Refused entry " + inQuotes(plan.storedName) + ": it lies more than " +
                                  std::to_string(SkinArchiveUnpacker::kMaxFolderDepth) + " folders deep");
        plans.push_back(std::move(plan));
    }
    return plans;
}

// The folder `name` inside `parent`, made when missing; never a link.
Descriptor openFolder(const Descriptor& parent, const std::string& name, const std::string& storedName)
{
    // Entries share folders, so one that exists already is fine. If the existing name is a link or
    // a file, the open below fails instead.
    if (::mkdirat(parent.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
        throw SkinUnpackError("Can't make a folder for " + inQuotes(storedName) + ": " + systemError(errno));
    Descriptor folder(::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        throw SkinUnpackError("Can't open the folder for " + inQuotes(storedName) + ": " + systemError(errno));
    return folder;
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& storedName)
{
    while (size > 0) {
        // write() may take only part of the data, so the loop goes on from where it stopped; a
        // call interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw SkinUnpackError("Can't write " + inQuotes(storedName) + ": " + systemError(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void unpackFile(zip_t* archive, const Plan& plan, const Descriptor& folder)
{
    EntryFilePtr entry(zip().fopen_index(archive, plan.index, 0));
    if (!entry)
        throw SkinUnpackError("Can't read " + inQuotes(plan.storedName) + ": " +
                              archiveError(zip().get_error(archive)));
    // O_EXCL makes a name that already exists an error, so two entries that reduce to the same
    // path, such as "a/b" and "a//b", end the unpacking rather than overwrite each other.
    Descriptor out(
        ::openat(folder.get(), plan.fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid())
        throw SkinUnpackError("Can't create " + inQuotes(plan.storedName) + ": " + systemError(errno));

    // Reading on to the end makes libzip check the CRC; more bytes than the
    // header promises is a lying archive, stopped at once.
    std::vector<char> buffer(64 * 1024);
    zip_uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip().fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0)
            throw SkinUnpackError("Can't read " + inQuotes(plan.storedName) + ": " +
                                  archiveError(zip().file_get_error(entry.get())));
        if (n == 0)
            break;
        written += static_cast<zip_uint64_t>(n);
        // Tested before the write, so no file grows past the size that checkEntries() counted
        // towards the total limit.
        if (written > plan.size)
            throw SkinUnpackError("Entry " + inQuotes(plan.storedName) + " is larger than its header says");
        writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n), plan.storedName);
    }
    if (written != plan.size)
        throw SkinUnpackError("Entry " + inQuotes(plan.storedName) + " is shorter than its header says");
}

} // namespace

// Rebuilds the name from its components: "a\.\b//c.png" comes out as "a/b/c.png". `reason` may be
// null and is written only on a refusal.
std::optional<std::string> SkinArchiveUnpacker::safeRelativePath(std::string_view storedName, std::string* reason)
{
    const auto refuse = [&](const char* why) -> std::optional<std::string> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    std::string name(storedName);
    for (char& c : name) {
        // Backslashes are converted first, so the tests below also see "..\x" as leading out and
        // "\x" as absolute.
        if (c == '\\')
            c = '/';
    }
    if (name.empty())
        return refuse("the name is empty");
    if (name.find('\0') != std::string::npos)
        return refuse("the name holds a NUL character");
    if (name.front() == '/')
        return refuse("the name is an absolute path");
    const auto letter = static_cast<unsigned char>(name[0]);
    if (name.size() >= 2 && name[1] == ':' && ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
        return refuse("the name starts with a drive letter");

    std::string path;
    for (const std::string& part : components(name)) {
        if (part == ".")
            continue;
        // Refused wherever it stands, even in "a/../b", which would stay inside the folder.
        if (part == "..")
            return refuse("the name leads out of the skin folder");
        if (!path.empty())
            path += '/';
        path += part;
    }
    // Reached by names such as "./", whose components were all skipped.
    if (path.empty())
        return refuse("the name names nothing");
    // The slash is put back because checkEntries() recognises a folder entry by it.
    if (name.back() == '/')
        path += '/';
    return path;
}

void SkinArchiveUnpacker::extract(const QString& archivePath, const QString& destination)
{
    // Must come before any use of zip(), which dereferences the same pointer unchecked.
    if (!ZipLibrary::get())
        throw SkinUnpackError("Can't open the skin archive: libzip can't be loaded");
    int code = 0;
    ArchivePtr archive(zip().open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        // A failed open leaves no archive to ask for its error, so one is built from the code
        // alone.
        zip_error_t error;
        zip().error_init_with_code(&error, code);
        std::string text = archiveError(&error);
        zip().error_fini(&error);
        throw SkinUnpackError("Can't open the skin archive: " + text);
    }

    const std::vector<Plan> plans = checkEntries(archive.get());

    // The destination has to exist already, and must not itself be a link.
    Descriptor root(
        ::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.valid())
        throw SkinUnpackError("Can't open the folder to unpack into: " + systemError(errno));

    for (const Plan& plan : plans) {
        Descriptor folder;
        const Descriptor* current = &root;
        for (const std::string& name : plan.folders) {
            // For "a/b/c.png" this opens a inside the root, then b inside a, closing a as b takes
            // its place. An entry without folders leaves `current` at the root.
            folder = openFolder(*current, name, plan.storedName);
            current = &folder;
        }
        // For a folder entry the loop above has done all the work.
        if (!plan.fileName.empty())
            unpackFile(archive.get(), plan, *current);
    }
}

} // namespace kavio
