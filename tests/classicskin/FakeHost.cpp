// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeHost.h"

#include <algorithm>

// g++ 12 wrongly warns that the copied optional<QString> title may be
// uninitialised when the entry copies are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace kavio::test {

// These are the longer bodies of the two test doubles, a host and a play queue. Commands append a
// line of text to `calls`, with their arguments written into it, and tests match that whole line.
// Some commands also change the state that later queries return, such as the position, the plug-in
// records, the active index or a selection flag. Others, such as swapping, inserting and sorting,
// are only recorded and leave the entries as they were.
FakeHost::FakeHost() = default;
FakeHost::~FakeHost() = default;

bool FakeHost::called(const std::string& name) const { return count(name) > 0; }

int FakeHost::count(const std::string& name) const
{
    // Compares the full text, so "seek" does not match an entry "seek 12".
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

void FakeHost::setPosition(std::optional<double> s)
{
    // The entry drops the fraction while the stored position keeps it: 12.9 is recorded as "seek
    // 12".
    calls.push_back(s ? "seek " + std::to_string(static_cast<long long>(*s)) : "seek none");
    // A host without a position stays without one, so a seek can't make a stopped player look as
    // if it were playing.
    if (s && position_)
        position_ = s;
}

std::optional<PluginConfig::Common> FakeHost::pluginConfig(const QString& uuid) const
{
    for (const PluginConfig::Common& r : records)
        if (r.uuid == uuid)
            return r;
    return std::nullopt;
}

void FakeHost::setPluginConfig(const PluginConfig::Common& record)
{
    calls.push_back("setPluginConfig");
    // A record with a known uuid is replaced where it stands and keeps its place in the list. Only
    // an unknown one is appended.
    for (PluginConfig::Common& r : records) {
        if (r.uuid == record.uuid) {
            r = record;
            return;
        }
    }
    records.push_back(record);
}

void FakeHost::play(std::optional<int> index) { calls.push_back(index ? "play " + std::to_string(*index) : "play"); }

bool FakeQueue::called(const std::string& name) const
{
    return std::find(calls.begin(), calls.end(), name) != calls.end();
}

void FakeQueue::sort(SortKey key)
{
    // Indexed by the number of the sort key, so the names must stay in the order of the SortKey
    // values.
    const char* names[] = {"sortByTitle", "sortByFilename",    "sortByPathAndFilename", "sortByArtist",
                           "sortByAlbum", "sortByTrackNumber", "sortByLength"};
    calls.push_back(names[static_cast<int>(key)]);
}

void FakeQueue::fill(int n)
{
    // Replaces the entries but leaves `active` alone. Numbering starts at 0, so fill(2) gives
    // "Song 0" and "Song 1".
    items.clear();
    for (int i = 0; i < n; ++i) {
        PlaylistItem item(QStringLiteral("/music/%1.mp3").arg(i));
        item.title = QStringLiteral("Song %1").arg(i);
        items.push_back(item);
    }
}

std::optional<int64_t> FakeQueue::totalDuration() const
{
    if (items.empty())
        return std::nullopt;
    int64_t sum = 0;
    // An entry without a duration adds 0, so a list of such entries totals 0 and not "unknown".
    for (const PlaylistItem& item : items)
        sum += item.duration.value_or(0);
    return sum;
}

std::optional<std::vector<int>> FakeQueue::selectedIndexes() const
{
    std::vector<int> out;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].selected)
            out.push_back(static_cast<int>(i));
    // No selection is reported as no value, never as an empty vector.
    if (out.empty())
        return std::nullopt;
    return out;
}

void FakeQueue::setActiveIndex(std::optional<int> index)
{
    calls.push_back(index ? "active " + std::to_string(*index) : "active none");
    active = index;
}

std::optional<PlaylistItem> FakeQueue::item(int index) const
{
    if (index < 0 || index >= count())
        return std::nullopt;
    PlaylistItem copy = items[static_cast<size_t>(index)];
    // The flag is set on the copy from `active`, so whatever the stored entry says is ignored.
    // With no active index the comparison is false for every entry.
    copy.active = active == index;
    return copy;
}

void FakeQueue::add(const QStringList& paths)
{
    calls.push_back("add");
    for (const QString& p : paths)
        items.emplace_back(p);
}

void FakeQueue::insert(const QStringList& paths, int index)
{
    calls.push_back("insert " + std::to_string(index) + " " + std::to_string(paths.size()));
    // The paths go here and not into `items`, so count() stays the same after an insert.
    inserted.push_back(paths);
}

void FakeQueue::swapItems(int a, int b) { calls.push_back("swap " + std::to_string(a) + " " + std::to_string(b)); }

void FakeQueue::setSelected(bool selected, int index)
{
    calls.push_back((selected ? "select " : "deselect ") + std::to_string(index));
    // An index out of range is still recorded above but changes nothing.
    if (index >= 0 && index < count())
        items[static_cast<size_t>(index)].selected = selected;
}

} // namespace kavio::test
