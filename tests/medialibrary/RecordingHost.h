// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/CoreApiFileServices.h"
#include "hostapi/CoreApiPlaylistServices.h"
#include "hostapi/CoreApiService.h"
#include "hostapi/NoHostCommands.h"

#include <QAction>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kavio::test {

// A host that records what the library asks of it: queue replacements and
// additions, play requests, tag edits, deletions and reveals, in one log.
class RecordingHost : public CoreApiService,
                      public NoHostCommands,
                      public CoreApiPlaylistServices,
                      public CoreApiFileServices {
public:
    // One log entry. The defaulted equality compares all three fields, so a test can match a whole
    // call or a whole list of calls at once. A call to play(2) is logged as {"play", {}, 2}, while
    // the other kinds carry paths and leave index empty.
    struct Call {
        QString what; // "replace", "add", "play", "edit", "delete", "reveal"
        QStringList paths;
        // Stays empty for a play request without an index too, so "play" with no value differs
        // from "play" with 0.
        std::optional<int> index;
        bool operator==(const Call&) const = default;
    };
    // Entries from all the interfaces go into this one list in order of arrival, so a test can
    // check that a "replace" came before its "play". Nothing in this class clears it.
    std::vector<Call> calls;
    // Read anew at each supportedExtensions() call, so a test can change it at any time. The
    // entries have no leading dot.
    QStringList extensions{"mp3", "flac", "ogg", "wav"};
    // Which keys deleteFiles reports as deleted (all when unset).
    std::function<std::vector<int>(const std::map<int, QString>&)> deleteAnswer;
    // The completion of the last tag edit (run it to finish the edit).
    std::function<void()> editCompletion;

    // CoreApiPlaylistServices
    const std::vector<std::shared_ptr<const PlaylistFormat>>& playlistFormats() const override { return formats_; }
    // No queue is kept behind this: the paths go into the log and nowhere else, and a later play()
    // doesn't check its index against them.
    void replace(const QStringList& paths) override { calls.push_back({"replace", paths, {}}); }
    void add(const QStringList& paths) override { calls.push_back({"add", paths, {}}); }

    // CoreApiFileServices
    std::vector<int> deleteFiles(const std::map<int, QString>& files) override
    {
        // A std::map is walked in ascending key order, so the logged paths follow their keys, not
        // the order in which they were put in: {5: "b", 2: "a"} is logged as "a", "b".
        QStringList paths;
        for (const auto& [key, path] : files)
            paths << path;
        // Logged before the answer is worked out, so the request is on record even when
        // deleteAnswer reports nothing as deleted. No file on disk is touched here.
        calls.push_back({"delete", paths, {}});
        if (deleteAnswer)
            return deleteAnswer(files);
        // Inserting at the front turns the map's ascending keys into descending ones: 0, 2, 5
        // comes back as 5, 2, 0.
        std::vector<int> keys;
        for (const auto& [key, path] : files)
            keys.insert(keys.begin(), key);
        return keys;
    }
    void showInFinder(const QStringList& paths) override { calls.push_back({"reveal", paths, {}}); }

    // CoreApiService: what the library uses
    void play(std::optional<int> index = std::nullopt) override { calls.push_back({"play", {}, index}); }
    // The edit stays pending, because the completion is stored and not run. A second edit replaces
    // the stored completion, though both edits remain in the log.
    void editMetadata(const QStringList& paths, std::function<void()> completion) override
    {
        calls.push_back({"edit", paths, {}});
        editCompletion = std::move(completion);
    }
    QStringList supportedExtensions() const override { return extensions; }
    // The host is its own file and playlist service, which is what brings their calls into the
    // same log. The reference is good only while the host lives.
    CoreApiFileServices& fileServices() override { return *this; }
    CoreApiPlaylistServices& playlistServices() override { return *this; }

    // The rest answers neutrally.
    int volume() const override { return 0; }
    // The setters here drop their value and the getters are constants: after setVolume(50),
    // volume() is still 0.
    void setVolume(int) override { }
    int balance() const override { return 0; }
    void setBalance(int) override { }
    std::optional<double> position() const override { return std::nullopt; }
    void setPosition(std::optional<double>) override { }
    int leftVuMeter() const override { return 0; }
    int rightVuMeter() const override { return 0; }
    bool isSeekable() const override { return false; }
    // Stays stopped even after play() was logged, as no playback is simulated.
    State playbackState() const override { return State::stopped(); }
    int bitrate() const override { return 0; }
    int sampleRate() const override { return 0; }
    int channels() const override { return 0; }
    std::optional<double> duration() const override { return std::nullopt; }
    // Reports zero values written and leaves the caller's buffer as it was.
    std::size_t fftData(std::span<float>) const override { return 0; }
    std::size_t waveData(std::span<float>) const override { return 0; }
    std::optional<QImage> albumArt() const override { return std::nullopt; }
    bool closeOnCloseButtonPressed() const override { return false; }
    bool eggMode() const override { return false; }
    bool alwaysOnTop() const override { return false; }
    void setAlwaysOnTop(bool) override { }
    bool doubleSized() const override { return false; }
    void setDoubleSized(bool) override { }
    bool timeLeftMode() const override { return false; }
    void setTimeLeftMode(bool) override { }
    PlaylistRowOptions playlistRowOptions() const override
    {
        PlaylistRowOptions options;
        options.numbers = false;
        return options;
    }
    QStringList playlistFormatExtensions() const override { return {}; }
    bool equalizerEnabled() const override { return false; }
    void setEqualizerEnabled(bool) override { }
    bool equalizerAutoEnable() const override { return false; }
    void setEqualizerAutoEnable(bool) override { }
    std::vector<int> equalizerValues() const override { return {}; }
    void setEqualizerValues(const std::vector<int>&) override { }
    QMenu* equalizerPresetsMenu() override { return nullptr; }
    std::optional<PluginConfig::Common> pluginConfig(const QString&) const override { return std::nullopt; }
    void setPluginConfig(const PluginConfig::Common&) override { }
    // Unlike play(), these transport calls and playFiles() leave no entry in the log.
    void stop() override { }
    void pause() override { }
    void previous() override { }
    void next() override { }
    void playFiles(const QStringList&) override { }
    HostCommands& hostCommands() override { return *this; }
    QMenu* mainMenu() override { return nullptr; }
    QList<QAction*> shortcutActions() const override { return {}; }
    // An empty function, which has to be tested before it is called: invoking it would throw
    // std::bad_function_call.
    std::function<void(const QStringList&)> processDraggedFiles() const override { return {}; }

private:
    // Never filled, so the host offers no playlist formats. It is a member because
    // playlistFormats() returns a reference, which needs a list that outlives the call.
    std::vector<std::shared_ptr<const PlaylistFormat>> formats_;
};

} // namespace kavio::test
