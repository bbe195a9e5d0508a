// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistSortKeys.h"

#include "foundation/TextCollator.h"
#include "foundation/UrlUtil.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kavio {

namespace {

// Builds byte strings that compare bytewise in the order a sort wants, so that a single comparison
// serves text, number and mixed criteria alike. Texts become the collator's keys, numbers a marker
// byte with a fixed-width value behind it, and a track number is joined to its album's key. A
// caller makes one key per entry, with the same collator for the whole list, and hands the vector
// to ascending(), which returns indexes and leaves the keys where they are.
QByteArray textKey(const std::optional<QString>& text, const TextCollator& collator)
{
    return text ? collator.sortKey(*text) : QByteArray();
}

// No number first, then the numbers in value order (negative ones too).
QByteArray numberKey(std::optional<int64_t> number)
{
    QByteArray key(1, number ? '\x01' : '\x00');
    if (number) {
        // Flipping the top bit puts negative numbers below the others when read as unsigned: -1
        // becomes 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000. The bytes are appended
        // highest first, so the first differing byte decides, as it does for the numbers
        // themselves.
        const uint64_t biased = static_cast<uint64_t>(*number) ^ (uint64_t(1) << 63);
        for (int shift = 56; shift >= 0; shift -= 8)
            key.append(static_cast<char>((biased >> shift) & 0xFF));
    }
    return key;
}

} // namespace

QByteArray PlaylistSortKeys::ofName(QStringView name, const TextCollator& collator) { return collator.sortKey(name); }

std::vector<size_t> PlaylistSortKeys::ascending(const std::vector<QByteArray>& keys)
{
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    return order;
}

std::unique_ptr<TextCollator> PlaylistSortKeys::collator()
{
    return std::make_unique<TextCollator>(TextCollator::environmentLocale(), true);
}

QByteArray PlaylistSortKeys::of(Playlist::SortKey key, const PlaylistItem& item, const TextCollator& collator)
{
    switch (key) {
    case Playlist::SortKey::title:
        return textKey(item.title, collator);
    case Playlist::SortKey::fileName:
        return ofName(lastPathComponent(item.path), collator);
    case Playlist::SortKey::path:
        return collator.sortKey(item.path);
    case Playlist::SortKey::artist:
        return textKey(item.artist, collator);
    case Playlist::SortKey::album:
        return textKey(item.album, collator);
    case Playlist::SortKey::trackNumber: {
        // A collation key holds no zero byte: the one between them ends the
        // album's key, so a shorter album name sorts first.
        QByteArray both = textKey(item.album, collator);
        both.append('\0');
        both.append(numberKey(item.trackNumber ? std::optional<int64_t>(*item.trackNumber) : std::nullopt));
        return both;
    }
    case Playlist::SortKey::length:
        return numberKey(item.duration);
    }
    return {};
}

} // namespace kavio
