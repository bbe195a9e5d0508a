// SPDX-License-Identifier: GPL-3.0-or-later
#include "skinpreview/SkinArchiveReader.h"

#include <zip.h>

#include <sys/stat.h>

#include <utility>

namespace kavio {

namespace {

// Opens a ZIP file through libzip, lists its entries once and then inflates single entries into
// memory on request. open() fills entries_ in archive order, so a position in that list is also
// libzip's index, and read() depends on the two agreeing. The object owns the libzip handle: a
// move hands it on and leaves null behind, and the destructor discards whatever is still held.
// Failures reported by libzip and those found by the checks here both leave as
// SkinArchiveReadError.
std::string errorText(zip_error_t* error)
{
    const char* text = zip_error_strerror(error);
    return text ? std::string(text) : std::string("Unknown archive error");
}

// Tells a link by its stored file mode. Mode 0120777 is 0xA1FF in the high half; masked with
// S_IFMT it leaves 0xA000, which is S_IFLNK. Other systems give those bits no such meaning, hence
// the test of the system as well.
bool isSymlink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // Unix keeps the file mode in the high 16 bits of the external attributes.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Closes a libzip file handle on every path out of read().
struct FileCloser {
    zip_file_t* file;
    ~FileCloser() { zip_fclose(file); }
};

} // namespace

SkinArchiveReader SkinArchiveReader::open(const std::string& path)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The text is copied into a string first, because the library's message belongs to the
        // error object that is released next.
        std::string text = errorText(&error);
        zip_error_fini(&error);
        throw SkinArchiveReadError(text);
    }
    // From here the handle has an owner, so an exception while the names are collected still
    // discards it.
    SkinArchiveReader result(archive);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    result.entries_.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        // An entry without a name is kept with an empty path; skipping it would shift every later
        // index away from libzip's.
        result.entries_.push_back({name ? std::string(name) : std::string(), isSymlink(archive, index)});
    }
    return result;
}

SkinArchiveReader::SkinArchiveReader(zip* archive)
    : archive_(archive)
{
}

SkinArchiveReader::SkinArchiveReader(SkinArchiveReader&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr))
    , entries_(std::move(other.entries_))
{
}

SkinArchiveReader& SkinArchiveReader::operator=(SkinArchiveReader&& other) noexcept
{
    // Without this test, a self-assignment would discard the very archive it is meant to keep.
    if (this != &other) {
        if (archive_)
            zip_discard(archive_);
        archive_ = std::exchange(other.archive_, nullptr);
        entries_ = std::move(other.entries_);
    }
    return *this;
}

SkinArchiveReader::~SkinArchiveReader()
{
    // Read-only: nothing to write back, so discard rather than close.
    if (archive_)
        zip_discard(archive_);
}

QByteArray SkinArchiveReader::read(std::size_t index, std::size_t maxBytes) const
{
    if (index >= entries_.size())
        throw SkinArchiveReadError("No such entry");
    const Entry& entry = entries_[index];
    if (entry.symlink)
        throw SkinArchiveReadError("Entry is a symbolic link: " + entry.path);

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) != 0)
        throw SkinArchiveReadError(errorText(zip_get_error(archive_)));
    // stat.size means something only when this flag is set, and both the limit and the buffer
    // below are based on it.
    if (!(stat.valid & ZIP_STAT_SIZE))
        throw SkinArchiveReadError("Entry has no size: " + entry.path);
    // An entry of exactly maxBytes is accepted. The test comes before the buffer is allocated, so
    // a huge stated size costs no memory.
    if (stat.size > maxBytes)
        throw SkinArchiveReadError("Entry is too large: " + entry.path);

    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (!file)
        throw SkinArchiveReadError(errorText(zip_get_error(archive_)));
    FileCloser closer{file};

    // One byte more than the header promises shows an entry that inflates
    // beyond its stated size; reading on to the end makes libzip check the CRC.
    const auto expected = static_cast<std::size_t>(stat.size);
    QByteArray data(static_cast<qsizetype>(expected + 1), Qt::Uninitialized);
    std::size_t total = 0;
    for (;;) {
        // At least one byte of room is left on each pass, since the loop throws once total exceeds
        // expected. A result of 0 therefore means the end of the entry, not a full buffer.
        const zip_int64_t n = zip_fread(file, data.data() + total, data.size() - total);
        if (n < 0)
            throw SkinArchiveReadError(errorText(zip_file_get_error(file)));
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
        if (total > expected)
            throw SkinArchiveReadError("Entry is larger than its header says: " + entry.path);
    }
    if (total != expected)
        throw SkinArchiveReadError("Entry is shorter than its header says: " + entry.path);
    // Drops the extra byte. An empty entry gets a one-byte buffer, reads 0 at once and comes back
    // as an empty array.
    data.resize(static_cast<qsizetype>(total));
    return data;
}

} // namespace kavio
