// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/EqualizerPreset.h"
#include "playback/EqualizerPresetFormat.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kavio {

class Logger;

class AudioEngine;
class Playlist;
struct Config;

// The equalizer service: the values in use, the default values, the named
// presets and the presets chosen by a track's file name, kept in the file
// "equalizer" of the application folder and pushed into the audio engine.
//
// Threads: built, loaded, saved and changed on the main thread; the presets
// and the engine's values are written there only. applyAutoloadPreset() and
// autoloadValues() may also be called from the play worker (see there).
// Failures are logged; nothing throws.
class Equalizer : public QObject {
public:
    // Which stored list a preset operation works on.
    enum class PresetList { named, autoload };

    // Makes the given values current, applies them and refreshes whatever
    // shows them. Installed by the owner; always called on the main thread.
    using UpdatedHandler = std::function<void(const std::vector<int>&)>;

    // Reads the presets file in `applicationFolder` (by default the
    // settings folder, SettingsLocation::folder(), not created here) and applies
    // the current values. `playlist` names the playing file for automatic
    // presets; it may be null and must outlive the service.
    Equalizer(Config& config, Playlist* playlist, AudioEngine& audioEngine, QString applicationFolder = {});
    ~Equalizer() override;
    Equalizer(const Equalizer&) = delete;
    Equalizer& operator=(const Equalizer&) = delete;

    QString presetsPath() const; // "equalizer"
    QString rejectedPresetsPath() const; // "equalizer.rejected"

    // Writes the presets file atomically (a temporary file renamed over the
    // old one), so a crash never leaves a truncated file. On failure logs
    // "Can't save equalizer presets: %@" and returns false; the old file is
    // then unchanged.
    bool save() const;

    // Pushes the first 11 current values into the engine and applies them.
    void applyCurrent();

    // The values of the first automatic preset named exactly like the last
    // component of `path` (case-sensitive); none without one. Any thread.
    std::optional<std::vector<int>> autoloadValues(const QString& path) const;

    // Hands the automatic preset for `path`, when there is one, to the
    // updated handler. On the main thread that happens at once; from
    // another thread (the play worker, before it starts the stream) the
    // values go into the engine at once and the handler runs later on the
    // main thread, so the stream starts with them.
    void applyAutoloadPreset(const QString& path);

    void setEqualizerUpdated(UpdatedHandler handler);
    // Calls the updated handler with `values`, when one is set. Every load
    // of values by a menu, a panel or an automatic preset goes through here.
    void equalizerUpdated(const std::vector<int>& values) const;

    // A copy of everything stored.
    EqualizerPreset presets() const;
    std::vector<int> current() const;
    // Makes `values` (padded to 11) the current values; doesn't apply them.
    void setCurrent(std::vector<int> values);

    // Stores a copy of the current values under `name` in `which`: an item
    // of exactly this name is replaced in place, else one is appended; then
    // applies the current values.
    void storePreset(PresetList which, const QString& name);
    // Removes the item at `index` of `which` (outside the list: nothing),
    // then applies the current values.
    void removePreset(PresetList which, int index);
    // Makes the default values a copy of the current ones, then applies them.
    void saveCurrentAsDefault();

    // The preset-file formats: one .eqf format.
    const std::vector<std::shared_ptr<const EqualizerPresetFormat>>& formats() const { return formats_; }
    // The format whose extension equals the path's lowercased extension.
    std::shared_ptr<const EqualizerPresetFormat> formatFor(const QString& path) const;

    Config& config() const { return config_; }
    Playlist* playlist() const { return playlist_; }

private:
    void load();
    void keepRejected() const;
    void pushToEngine(const std::vector<int>& values);
    std::vector<EqualizerPresetItem>& listOf(PresetList which);

    static const Logger logger_;
    std::vector<std::shared_ptr<const EqualizerPresetFormat>> formats_;
    Config& config_;
    Playlist* playlist_;
    AudioEngine& audioEngine_;
    QString folder_;
    mutable std::mutex mutex_; // presets_: written on the main thread, read by the play worker
    EqualizerPreset presets_;
    UpdatedHandler equalizerUpdated_;
};

} // namespace kavio
