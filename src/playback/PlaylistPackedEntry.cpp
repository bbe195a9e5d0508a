// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistPackedEntry.h"

#include "playback/PlaylistStringPool.h"
#include "playback/PlaylistTagLanding.h"

#include <cstring>

namespace kavio {

// The block: one head byte, the start inside the file (8 bytes) when there
// is one, then the rest of the path and, when there is one, the title, each
// as its length in bytes (7 bits a byte, low bits first) and its bytes.
//
// The head byte: bits 0-1 the name's encoding, bits 2-3 the title's, bit 4
// a title is given, bit 5 it is the path, bit 6 there is a start.

namespace {

// Packs a queue entry into one heap block plus a few fixed fields, and reads it back. pack()
// measures each text first, allocates exactly that size and then writes the parts in the order
// that readBlock() expects; sizes are not checked while writing or reading, so the measuring,
// writing and reading code must change together. Folder, artist and album live in the string pool
// and are held by number, with 0 for none, so the same pool has to be given to every later call.
// The encoding values are stored in two bits of the head byte.
enum Encoding : uint8_t { latin1 = 0, utf8 = 1, utf16 = 2 };

constexpr uint8_t titleShift = 2;
constexpr uint8_t hasTitle = 1u << 4;
constexpr uint8_t titleIsPath = 1u << 5;
constexpr uint8_t hasBegin = 1u << 6;

// The encoding chosen for a text and its byte count in that encoding, without the length prefix.
// writeText() must produce exactly this many bytes, because the block is sized from it.
struct Measure {
    Encoding encoding = latin1;
    size_t bytes = 0;
};

Measure measure(QStringView text)
{
    bool narrow = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x100) {
            narrow = false;
            break;
        }
    }
    // Latin-1 takes one byte for each code unit, so the unit count is the byte count.
    if (narrow)
        return {latin1, size_t(text.size())};
    // Lone surrogates have no UTF-8 form: such a text keeps its code units.
    if (!text.isValidUtf16())
        return {utf16, 2 * size_t(text.size())};
    // Counts what writeText() will write: "é€" takes 2 + 3 = 5 bytes.
    size_t bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(u)) {
            // The check above guarantees that a low surrogate follows, so the pair is counted as
            // one 4-byte character and its second half is skipped.
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return {utf8, bytes};
}

size_t lengthBytes(size_t n)
{
    // Starts at 1 because a length of 0 still takes a byte. 127 fits in one byte, 128 needs two.
    size_t bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

char* writeLength(char* out, size_t n)
{
    // The top bit says that another byte follows. 300 is written as 0xac (0x80 | 44) and then
    // 0x02.
    while (n >= 0x80) {
        *out++ = char(0x80 | (n & 0x7f));
        n >>= 7;
    }
    *out++ = char(n);
    return out;
}

const char* readLength(const char* in, size_t& n)
{
    n = 0;
    // Ends only at a byte with a clear top bit, so the input must be a length that writeLength()
    // wrote. 0xac 0x02 gives 44 + (2 << 7) = 300.
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        n |= size_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return in;
    }
}

char* writeText(char* out, QStringView text, const Measure& m)
{
    out = writeLength(out, m.bytes);
    switch (m.encoding) {
    case latin1:
        for (const QChar c : text)
            *out++ = char(c.unicode());
        break;
    case utf16:
        std::memcpy(out, text.utf16(), m.bytes);
        out += m.bytes;
        break;
    case utf8:
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t u = text[i].unicode();
            if (u < 0x80) {
                *out++ = char(u);
            } else if (u < 0x800) {
                *out++ = char(0xc0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3f));
            } else if (QChar::isHighSurrogate(u)) {
                // Joins both halves of the pair and moves i past the second one, in step with the
                // 4 bytes that measure() counted.
                u = QChar::surrogateToUcs4(char16_t(u), text[++i].unicode());
                *out++ = char(0xf0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3f));
                *out++ = char(0x80 | ((u >> 6) & 0x3f));
                *out++ = char(0x80 | (u & 0x3f));
            } else {
                *out++ = char(0xe0 | (u >> 12));
                *out++ = char(0x80 | ((u >> 6) & 0x3f));
                *out++ = char(0x80 | (u & 0x3f));
            }
        }
        break;
    }
    return out;
}

// A text of the block: where its bytes start and how many there are.
struct Stored {
    Encoding encoding = latin1;
    const char* bytes = nullptr;
    size_t size = 0;
};

const char* readStored(const char* in, Encoding encoding, Stored& text)
{
    text.encoding = encoding;
    in = readLength(in, text.size);
    text.bytes = in;
    return in + text.size;
}

// Gives UTF-16 code units for Latin-1 and UTF-16 texts only. For UTF-8 it is the byte count, so
// callers must handle that encoding before they come here.
qsizetype units(const Stored& text) { return qsizetype(text.encoding == utf16 ? text.size / 2 : text.size); }

QString decoded(const Stored& text)
{
    switch (text.encoding) {
    case latin1:
        return QString::fromLatin1(text.bytes, qsizetype(text.size));
    case utf8:
        return QString::fromUtf8(text.bytes, qsizetype(text.size));
    case utf16:
        break;
    }
    QString out(units(text), Qt::Uninitialized);
    // The bytes can start at an odd address in the block, so they are copied instead of being read
    // through a char16_t pointer.
    std::memcpy(out.data(), text.bytes, text.size);
    return out;
}

// The parts of a block.
struct Block {
    uint8_t head = 0;
    std::optional<int64_t> begin;
    Stored name;
    Stored title;
};

// The name and title returned point into the block and must not outlive it. The input must be a
// block that pack() wrote; a default-made or released entry has none.
Block readBlock(const char* in)
{
    Block b;
    b.head = static_cast<uint8_t>(*in++);
    if ((b.head & hasBegin) != 0) {
        int64_t begin = 0;
        // The start follows the single head byte and so is not aligned for int64_t, which is why
        // it is copied out.
        std::memcpy(&begin, in, sizeof begin);
        b.begin = begin;
        in += sizeof begin;
    }
    in = readStored(in, Encoding(b.head & 3), b.name);
    // A title equal to the path has no bytes of its own in the block; the head bit alone stands
    // for it.
    if ((b.head & hasTitle) != 0 && (b.head & titleIsPath) == 0)
        readStored(in, Encoding((b.head >> titleShift) & 3), b.title);
    return b;
}

} // namespace

PlaylistPackedEntry PlaylistPackedEntry::pack(const PlaylistItem& item, PlaylistStringPool& pool)
{
    PlaylistPackedEntry e;
    // "/music/a.mp3" splits into the folder "/music/" and the name "a.mp3". Without a slash the
    // index is -1, so the name is the whole path and folder_ stays 0.
    const qsizetype slash = item.path.lastIndexOf(u'/');
    const QStringView name = QStringView(item.path).sliced(slash + 1);
    if (slash >= 0)
        e.folder_ = pool.acquire(item.path.left(slash + 1));
    uint8_t head = 0;
    const Measure nameSize = measure(name);
    head |= nameSize.encoding;
    Measure titleSize;
    if (item.title) {
        head |= hasTitle;
        if (*item.title == item.path) {
            head |= titleIsPath;
        } else {
            titleSize = measure(*item.title);
            head |= uint8_t(titleSize.encoding << titleShift);
        }
    }
    if (item.beginOffset)
        head |= hasBegin;
    // The name "a.mp3" alone needs 1 + 1 + 5 = 7 bytes; a start adds 8 and the title "Song" adds 1
    // + 4, which makes 20.
    size_t size = 1 + lengthBytes(nameSize.bytes) + nameSize.bytes;
    if (item.beginOffset)
        size += sizeof(int64_t);
    if ((head & hasTitle) != 0 && (head & titleIsPath) == 0)
        size += lengthBytes(titleSize.bytes) + titleSize.bytes;
    // The memory is not zeroed, as the writes below fill every byte of it.
    e.block_ = std::make_unique_for_overwrite<char[]>(size);
    char* out = e.block_.get();
    *out++ = char(head);
    if (item.beginOffset) {
        std::memcpy(out, &*item.beginOffset, sizeof(int64_t));
        out += sizeof(int64_t);
    }
    out = writeText(out, name, nameSize);
    if ((head & hasTitle) != 0 && (head & titleIsPath) == 0)
        writeText(out, *item.title, titleSize);

    if (item.artist)
        e.artist_ = pool.acquire(*item.artist);
    if (item.album)
        e.album_ = pool.acquire(*item.album);
    uint8_t flags = 0;
    if (item.selected)
        flags |= selectedFlag;
    if (item.active)
        flags |= activeFlag;
    // Worked out once, from the item as it is now; the setters for selected and active leave this
    // bit alone.
    if (PlaylistTagLanding::needsRead(item))
        flags |= unreadFlag;
    // The flag, not the number, says whether there is a duration, so a duration of 0 survives
    // packing. The track number works the same way.
    if (item.duration) {
        flags |= durationFlag;
        e.duration_ = *item.duration;
    }
    if (item.trackNumber) {
        flags |= trackFlag;
        e.trackNumber_ = *item.trackNumber;
    }
    flags |= uint8_t(uint8_t(item.tags) << tagsShift);
    e.flags_ = flags;
    return e;
}

PlaylistItem PlaylistPackedEntry::unpack(const PlaylistStringPool& pool) const
{
    PlaylistItem item(path(pool));
    const Block b = readBlock(block_.get());
    // Tested before hasTitle because pack() sets both bits in this case and stores no title text
    // to decode.
    if ((b.head & titleIsPath) != 0)
        item.title = item.path;
    else if ((b.head & hasTitle) != 0)
        item.title = decoded(b.title);
    item.beginOffset = b.begin;
    item.selected = selected();
    item.active = active();
    item.duration = duration();
    if (artist_ != 0)
        item.artist = pool.text(artist_);
    if (album_ != 0)
        item.album = pool.text(album_);
    if ((flags_ & trackFlag) != 0)
        item.trackNumber = trackNumber_;
    item.tags = PlaylistItem::Tags((flags_ >> tagsShift) & 3);
    return item;
}

void PlaylistPackedEntry::release(PlaylistStringPool& pool)
{
    // A moved-from entry keeps its pool numbers, as a defaulted move only copies integers, so
    // release the entry moved to and not the source.
    pool.release(folder_);
    pool.release(artist_);
    pool.release(album_);
    // Cleared so that a second call can't let go of the same texts again.
    folder_ = artist_ = album_ = 0;
    block_.reset();
}

QString PlaylistPackedEntry::path(const PlaylistStringPool& pool) const
{
    const Block b = readBlock(block_.get());
    if (folder_ == 0)
        return decoded(b.name);
    const QString& folder = pool.text(folder_);
    // The number of code units in a UTF-8 name isn't known before decoding. For the other two
    // encodings it is, so the result below is allocated once at its full size.
    if (b.name.encoding == utf8)
        return folder + decoded(b.name);
    QString out(folder.size() + units(b.name), Qt::Uninitialized);
    QChar* to = out.data();
    std::memcpy(to, folder.constData(), sizeof(QChar) * size_t(folder.size()));
    to += folder.size();
    if (b.name.encoding == utf16) {
        std::memcpy(to, b.name.bytes, b.name.size);
    } else {
        for (size_t i = 0; i < b.name.size; ++i)
            to[i] = QChar(static_cast<unsigned char>(b.name.bytes[i]));
    }
    return out;
}

bool PlaylistPackedEntry::hasPath(QStringView path, const PlaylistStringPool& pool) const
{
    if (folder_ != 0) {
        const QString& folder = pool.text(folder_);
        if (!path.startsWith(folder))
            return false;
        // A file in a subfolder also passes the prefix test, but its rest, such as "sub/a.mp3",
        // still holds a slash, which a stored name never does.
        path = path.sliced(folder.size());
    }
    const Block b = readBlock(block_.get());
    switch (b.name.encoding) {
    case latin1:
        if (size_t(path.size()) != b.name.size)
            return false;
        for (size_t i = 0; i < b.name.size; ++i) {
            if (path[qsizetype(i)].unicode() != static_cast<unsigned char>(b.name.bytes[i]))
                return false;
        }
        return true;
    case utf16:
        return size_t(path.size()) * 2 == b.name.size && std::memcmp(path.utf16(), b.name.bytes, b.name.size) == 0;
    case utf8:
        break;
    }
    // Only the name is decoded here, not the whole path.
    return decoded(b.name) == path;
}

} // namespace kavio
