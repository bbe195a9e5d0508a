// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/CoreApiFileServices.h"
#include "hostapi/CoreApiPlaylistServices.h"
#include "hostapi/CoreApiService.h"
#include "playback/Playlist.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kavio::test {

// A host for the plug-in's unit tests: the player's state as plain fields
// the test sets, and every command recorded by name in `calls`.
class FakeHost : public CoreApiService,
                 public HostCommands,
                 public CoreApiFileServices,
                 public CoreApiPlaylistServices {
public:
    FakeHost();
    ~FakeHost() override;

    // Entries hold the name and often the arguments, such as "volume 70" or "openUrl add". Simple
    // flag setters such as setAlwaysOnTop() leave no entry, so a test checks their field instead.
    std::vector<std::string> calls;
    bool called(const std::string& name) const;
    int count(const std::string& name) const;

    int volume_ = 50;
    int balance_ = 0;
    // Empty by default. A test that wants seeks to take effect has to give it a value first.
    std::optional<double> position_;
    bool seekable = false;
    State state = State::stopped();
    int bitrate_ = 0, sampleRate_ = 0, channels_ = 0;
    std::optional<double> duration_;
    // One buffer serves both the spectrum and the waveform. Its values are all the same, so a test
    // that cares about shape fills in its own.
    std::vector<float> samples = std::vector<float>(512, 0.5f);
    std::optional<QImage> art;
    bool closeQuits = false;
    bool egg = false;
    bool onTop = false, doubleSize = false, timeLeft = false;
    PlaylistRowOptions rows;
    bool eqOn = false, eqAuto = false;
    // Returned and replaced as a whole, with no check on the length or the range of the values.
    std::vector<int> eqValues = std::vector<int>(11, 31);
    std::vector<PluginConfig::Common> records;
    // Empty unless a test sets it. Calling an empty std::function throws, so code that gets it has
    // to test it first.
    std::function<void(const QStringList&)> dragged;
    // Menus are widgets, so a QApplication must exist before a FakeHost is built. Holding them by
    // value also ties the pointers handed out below to the lifetime of the host.
    QMenu presetsMenu, playlistMenu, menuBar;
    // Plain pointers that the host doesn't delete. The test owns the actions and has to keep them
    // alive.
    std::vector<QAction*> shortcuts;
    // Runs inside showInfo() and showPreferences(), as the panel they open would.
    std::function<void()> panelOpened;

    int volume() const override { return volume_; }
    void setVolume(int v) override
    {
        // The field is clamped but the entry keeps the number as it was passed: setVolume(120)
        // stores 100 and records "volume 120". A test can thus tell what the caller sent from what
        // took effect.
        volume_ = std::clamp(v, 0, 100);
        calls.push_back("volume " + std::to_string(v));
    }
    int balance() const override { return balance_; }
    void setBalance(int b) override
    {
        // Clamped to both sides of zero, so -150 is stored as -100 and recorded as "balance -150".
        balance_ = std::clamp(b, -100, 100);
        calls.push_back("balance " + std::to_string(b));
    }
    std::optional<double> position() const override { return position_; }
    void setPosition(std::optional<double> s) override;
    int leftVuMeter() const override { return 0; }
    int rightVuMeter() const override { return 0; }
    bool isSeekable() const override { return seekable; }
    State playbackState() const override { return state; }
    int bitrate() const override { return bitrate_; }
    int sampleRate() const override { return sampleRate_; }
    int channels() const override { return channels_; }
    std::optional<double> duration() const override { return duration_; }
    std::size_t fftData(std::span<float> out) const override
    {
        // The two counters let a test tell which kind of data was read, since the samples
        // themselves are the same.
        ++fftReads;
        return copySamples(out);
    }
    std::size_t waveData(std::span<float> out) const override
    {
        ++waveReads;
        return copySamples(out);
    }
    std::size_t copySamples(std::span<float> out) const
    {
        // Copies no more than the smaller of the two sizes. With 512 samples, a span of 75 is
        // filled completely, while a span of 600 gets 512 values and its last 88 are left
        // untouched. The return value tells the caller how many are valid.
        const std::size_t n = std::min(out.size(), samples.size());
        std::copy_n(samples.begin(), n, out.begin());
        return n;
    }
    std::optional<QImage> albumArt() const override { return art; }
    // Mutable because the read functions are const in the interface and still have to count.
    mutable int fftReads = 0, waveReads = 0;

    bool closeOnCloseButtonPressed() const override { return closeQuits; }
    bool eggMode() const override { return egg; }
    bool alwaysOnTop() const override { return onTop; }
    void setAlwaysOnTop(bool on) override { onTop = on; }
    bool doubleSized() const override { return doubleSize; }
    void setDoubleSized(bool on) override { doubleSize = on; }
    bool timeLeftMode() const override { return timeLeft; }
    void setTimeLeftMode(bool on) override { timeLeft = on; }
    PlaylistRowOptions playlistRowOptions() const override { return rows; }
    QStringList supportedExtensions() const override { return {"mp3"}; }
    QStringList playlistFormatExtensions() const override { return {"m3u"}; }

    bool equalizerEnabled() const override { return eqOn; }
    void setEqualizerEnabled(bool on) override { eqOn = on; }
    bool equalizerAutoEnable() const override { return eqAuto; }
    void setEqualizerAutoEnable(bool on) override { eqAuto = on; }
    std::vector<int> equalizerValues() const override { return eqValues; }
    void setEqualizerValues(const std::vector<int>& v) override
    {
        eqValues = v;
        // The entry doesn't carry the values. A test reads them from `eqValues`, which is already
        // updated by then.
        calls.push_back("eqValues");
    }
    QMenu* equalizerPresetsMenu() override { return &presetsMenu; }

    std::optional<PluginConfig::Common> pluginConfig(const QString& uuid) const override;
    void setPluginConfig(const PluginConfig::Common& record) override;

    void play(std::optional<int> index) override;
    void stop() override { calls.push_back("stop"); }
    void pause() override { calls.push_back("pause"); }
    void previous() override { calls.push_back("previous"); }
    void next() override { calls.push_back("next"); }
    // The paths are dropped, so a test can see that files were played but not which ones.
    void playFiles(const QStringList&) override { calls.push_back("playFiles"); }

    void openPlaylist() override { calls.push_back("openPlaylist"); }
    // The flag is part of the recorded text, so a test that expects an add fails if the caller
    // asked to clear.
    void openFiles(bool clear) override { calls.push_back(clear ? "openFiles clear" : "openFiles add"); }
    void openFolder(bool clear) override { calls.push_back(clear ? "openFolder clear" : "openFolder add"); }
    void openUrl(bool clear) override { calls.push_back(clear ? "openUrl clear" : "openUrl add"); }
    void savePlaylist() override { calls.push_back("savePlaylist"); }
    void showInfo() override
    {
        calls.push_back("showInfo");
        // The entry is made before the callback runs, so the callback can already find it in
        // `calls`. Without a callback the command is just recorded.
        if (panelOpened)
            panelOpened();
    }
    // The completion function is never called, so whatever a caller puts off until the edit is
    // done does not happen under this host.
    void editMetadata(const QStringList&, std::function<void()>) override { calls.push_back("editMetadata"); }
    void showSearch() override { calls.push_back("showSearch"); }
    void showPreferences() override
    {
        calls.push_back("showPreferences");
        if (panelOpened)
            panelOpened();
    }
    QMenu* contextMenu() override { return &playlistMenu; }
    // The host implements the command and service interfaces itself, so this and the two service
    // getters below return the same object. All their calls therefore end up in one list, in the
    // order they were made.
    HostCommands& hostCommands() override { return *this; }
    QMenu* mainMenu() override { return &menuBar; }
    // Builds a new list at each call, so actions added to `shortcuts` later show up in the next
    // call but not in a list already handed out.
    QList<QAction*> shortcutActions() const override { return {shortcuts.begin(), shortcuts.end()}; }

    CoreApiFileServices& fileServices() override { return *this; }
    CoreApiPlaylistServices& playlistServices() override { return *this; }
    // Returns a copy, so setting `dragged` later doesn't affect a caller that has kept an earlier
    // one.
    std::function<void(const QStringList&)> processDraggedFiles() const override { return dragged; }

    // Touches no file, records nothing and returns an empty list.
    std::vector<int> deleteFiles(const std::map<int, QString>&) override { return {}; }
    void showInFinder(const QStringList&) override { }
    const std::vector<std::shared_ptr<const PlaylistFormat>>& playlistFormats() const override { return formats; }
    void replace(const QStringList&) override { }
    // Unlike the queue's add(), this one leaves no trace. A test that wants to see files added has
    // to look at the queue.
    void add(const QStringList&) override { }

private:
    // Always empty, as nothing here fills it. It has to be a member because playlistFormats()
    // returns a reference that must outlive the call.
    std::vector<std::shared_ptr<const PlaylistFormat>> formats;
};

// A play queue that keeps its entries in a vector and records every edit.
class FakeQueue : public Playlist {
public:
    std::vector<PlaylistItem> items;
    // Independent of `items`: it is not checked against the size and doesn't move when entries are
    // added or replaced, so a test keeps the two in step itself.
    std::optional<int> active;
    bool shuffle_ = false, repeating_ = false;
    std::vector<std::string> calls;
    // The paths of every insert, in call order.
    std::vector<QStringList> inserted;
    bool called(const std::string& name) const;

    void fill(int n);

    // The vector's size is unsigned while indexes here are int. Casting once lets range checks
    // compare signed values.
    int count() const override { return static_cast<int>(items.size()); }
    std::optional<int64_t> totalDuration() const override;
    std::optional<std::vector<int>> selectedIndexes() const override;
    bool shuffle() const override { return shuffle_; }
    void setShuffle(bool s) override { shuffle_ = s; }
    bool repeating() const override { return repeating_; }
    void setRepeating(bool r) override { repeating_ = r; }
    std::optional<int> activeIndex() const override { return active; }
    // Records the change and stores it without a range check, including the empty value that means
    // no active entry.
    void setActiveIndex(std::optional<int> index) override;
    const std::vector<std::shared_ptr<const PlaylistFormat>>& playlistFormats() const override { return formats; }
    // Reports that there is nothing to move to and leaves `active` as it is. No entry is made, in
    // contrast to the host's own next() and previous().
    bool next() override { return false; }
    bool previous() override { return false; }
    std::optional<int> following(int) const override { return std::nullopt; }
    void readTags(const std::optional<std::vector<int>>&) override { }
    // Hands out a copy, so changing the result doesn't alter the queue. An index out of range
    // gives no value.
    std::optional<PlaylistItem> item(int index) const override;
    void add(const QStringList& paths) override;
    void insert(const QStringList& paths, int index) override;
    void swapItems(int a, int b) override;
    void setSelected(bool selected, int index) override;
    // From here on the editing commands only record their name. After removeSelected() the
    // selected entries are still in `items`, so a test checks the entry and not the content.
    void removeSelected() override { calls.push_back("removeSelected"); }
    void cropSelected() override { calls.push_back("cropSelected"); }
    void randomize() override { calls.push_back("randomize"); }
    void reverseList() override { calls.push_back("reverseList"); }
    void selectAll() override { calls.push_back("selectAll"); }
    void deselectAll() override { calls.push_back("deselectAll"); }
    void invertSelection() override { calls.push_back("invertSelection"); }
    // Records "clear" and keeps the entries, so count() returns the same number afterwards.
    void clear() override { calls.push_back("clear"); }
    void rebuildSelectedTitles() override { calls.push_back("rebuildSelectedTitles"); }
    void removeMissingFiles() override { calls.push_back("removeMissingFiles"); }
    void physicallyRemoveSelected() override { calls.push_back("physicallyRemoveSelected"); }
    // Records a name chosen by the key, such as "sortByTitle", and leaves the order of the entries
    // alone.
    void sort(SortKey key) override;
    void generateHtmlPlaylist() override { calls.push_back("generateHtmlPlaylist"); }

private:
    std::vector<std::shared_ptr<const PlaylistFormat>> formats;
};

} // namespace kavio::test
