// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/PlaylistViewDataSource.h"
#include "classicskin/PlaylistViewDelegate.h"
#include "classicskin/PlaylistViewScroller.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <set>
#include <string>
#include <utility>
#include <vector>

// g++ 12 wrongly warns that the copied optional<QString> title may be
// uninitialised when this is inlined into optimised code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace kavio::test {

// A play queue behind the list's two interfaces that does what a real one
// does (swaps move whole entries, selected flag included) and records every
// call it gets.
class FakePlaylist : public PlaylistViewDataSource, public PlaylistViewDelegate {
public:
    // With the default 0 the queue starts empty, and a test can fill `items` by hand.
    explicit FakePlaylist(int n = 0) { resize(n); }
    // Rebuilds the queue instead of growing it: old entries go, and their selected flags with
    // them. resize(2) leaves /music/0.mp3 titled T0 and /music/1.mp3 titled T1. `active` and the
    // logs are kept, so after shrinking `active` can lie past the end.
    void resize(int n)
    {
        items.clear();
        for (int i = 0; i < n; ++i) {
            PlaylistItem item(QStringLiteral("/music/%1.mp3").arg(i));
            item.title = QStringLiteral("T%1").arg(i);
            items.push_back(item);
        }
    }
    std::vector<PlaylistItem> items;
    // Set by the test alone: activateItem only logs, and swapItems does not carry this index along
    // with the entry it moves.
    std::optional<int> active;
    // Delegate calls in the order they came, as text such as "swap 2 3" or "deselectAll". The data
    // source's queries leave no entry.
    std::vector<std::string> calls;
    // The paths and index of each insert. Nothing is added to `items`, so count() stays the same
    // after an insert.
    std::vector<std::pair<QStringList, int>> inserts;
    std::vector<QPoint> menus;

    std::set<int> selection() const
    {
        std::set<int> s;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].selected)
                s.insert(static_cast<int>(i));
        return s;
    }
    // Sets the flags without a log entry, so preparing a selection doesn't mix with the calls
    // under test. It adds to what is selected already. Each row must exist, since there is no
    // range check here as there is in selectItem.
    void select(std::initializer_list<int> rows)
    {
        for (int r : rows)
            items[static_cast<size_t>(r)].selected = true;
    }
    bool valid(int i) const { return i >= 0 && i < static_cast<int>(items.size()); }

    std::optional<PlaylistItem> item(int i) const override
    {
        if (!valid(i))
            return std::nullopt;
        PlaylistItem copy = items[static_cast<size_t>(i)];
        // The mark is worked out on the copy at each query, so a test only has to set `active`. An
        // empty optional equals no index, which leaves every item inactive.
        copy.active = active == i;
        return copy;
    }
    bool isItemSelected(int i) const override { return valid(i) && items[static_cast<size_t>(i)].selected; }
    std::optional<int> firstSelectedIndex() const override
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].selected)
                return static_cast<int>(i);
        return std::nullopt;
    }
    int count() const override { return static_cast<int>(items.size()); }
    std::optional<int> activeIndex() const override { return active; }

    void swapItems(int a, int b) override
    {
        // Logged before the range check, so a swap with a row off either end still shows up in
        // `calls` while the entries stay put.
        calls.push_back("swap " + std::to_string(a) + " " + std::to_string(b));
        if (valid(a) && valid(b))
            std::swap(items[static_cast<size_t>(a)], items[static_cast<size_t>(b)]);
    }
    void insert(const QStringList& paths, int index) override
    {
        calls.push_back("insert " + std::to_string(index));
        inserts.emplace_back(paths, index);
    }
    void selectItem(int i) override
    {
        calls.push_back("select " + std::to_string(i));
        if (valid(i))
            items[static_cast<size_t>(i)].selected = true;
    }
    void deselectItem(int i) override
    {
        calls.push_back("deselect " + std::to_string(i));
        if (valid(i))
            items[static_cast<size_t>(i)].selected = false;
    }
    void activateItem(int i) override { calls.push_back("activate " + std::to_string(i)); }
    void deselectAll() override
    {
        calls.push_back("deselectAll");
        for (auto& item : items)
            item.selected = false;
    }
    void showContextMenu(const QPoint& at) override
    {
        calls.push_back("menu");
        menus.push_back(at);
    }
};

class FakeScroller : public PlaylistViewScroller {
public:
    bool hidden = false;
    int maximum = 0;
    // Stored as given, with no clamping to `maximum`, so a test sees exactly the number the caller
    // computed.
    int value = 0;
    bool tracking = false;
    bool isScrollerHidden() const override { return hidden; }
    void setScrollerHidden(bool h) override { hidden = h; }
    void setScrollerMaximum(int m) override { maximum = m; }
    int scrollerValue() const override { return value; }
    void setScrollerValue(int v) override { value = v; }
    bool isScrollerTracking() const override { return tracking; }
};

} // namespace kavio::test

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
