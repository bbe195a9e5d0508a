// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/HostCommands.h"
#include "playback/State.h"
#include "settings/PlaylistRowOptions.h"
#include "settings/PluginConfig.h"

#include <QImage>
#include <QString>
#include <QList>
#include <QStringList>

#include <functional>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QMenu;

namespace kavio {

class CoreApiFileServices;
class CoreApiPlaylistServices;

// The one facade through which a skin plug-in drives the player: it reads
// the player's state, changes the settings a skin shows, starts and stops
// playback, opens the host's panels and menus, stores the plug-in's own
// settings records and reaches the file and playlist services.
//
// Threads: the skin calls everything on the main thread. play() may also be
// called from any other thread (the engine's end-of-track handling, other
// queues); its work runs on the host's play worker. The readings of the
// engine (playbackState, position, stream facts, spectrum) may be called
// from any thread.
//
// Failures: no reading fails. Without a stream the stream readings give 0,
// none or stopped; errors of the audio library are not reported.
class CoreApiService {
public:
    virtual ~CoreApiService();

    // ------------------------------------------------ volume and balance
    // 0..100. Writing clamps, applies it to the running stream (not to a
    // DSD-over-PCM stream) and stores it in the settings.
    virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;
    // -100..100, likewise.
    virtual int balance() const = 0;
    virtual void setBalance(int balance) = 0;

    // ------------------------------------------------ position and stream facts
    // Seconds into the current stream; none without a stream. Writing none,
    // or without a stream, does nothing. Neither checks seekability.
    virtual std::optional<double> position() const = 0;
    virtual void setPosition(std::optional<double> seconds) = 0;
    // Stored level readings; always 0.
    virtual int leftVuMeter() const = 0;
    virtual int rightVuMeter() const = 0;
    // False without a stream, for internet (block) streams and streams of
    // unknown size.
    virtual bool isSeekable() const = 0;
    virtual State playbackState() const = 0;
    // kbit/s; 0 without a stream or when unknown.
    virtual int bitrate() const = 0;
    // Hz and channel count; 0 without a stream.
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // Seconds; none without a stream, for block streams and when unknown.
    virtual std::optional<double> duration() const = 0;
    // The 512 spectrum magnitudes / the waveform buffer of the audible
    // samples, written into the caller's buffer (read on every display
    // tick, so nothing is allocated): returns how many values were written,
    // at most out.size(); 0 when there are none to show.
    virtual std::size_t fftData(std::span<float> out) const = 0;
    virtual std::size_t waveData(std::span<float> out) const = 0;
    // The active entry's embedded picture, else the cover picture in its
    // file's folder (folder.jpg, cover.jpg, front.png and the like, in any
    // letter case); none without an active entry, a picture or a decodable
    // image. Read again only when the entry, its file or its folder changed
    // since the last call (state changes ask again and again; a large folder
    // costs a listing each time).
    virtual std::optional<QImage> albumArt() const = 0;

    // ------------------------------------------------ settings the skin shows
    virtual bool closeOnCloseButtonPressed() const = 0;
    // Alternate title-bar images (set at launch).
    virtual bool eggMode() const = 0;
    virtual bool alwaysOnTop() const = 0;
    virtual void setAlwaysOnTop(bool on) = 0;
    virtual bool doubleSized() const = 0;
    virtual void setDoubleSized(bool on) = 0;
    virtual bool timeLeftMode() const = 0;
    virtual void setTimeLeftMode(bool on) = 0;
    // How the queue's entries are shown: the rows of the playlist, their
    // font and the template of an entry's text (also the title displays').
    virtual PlaylistRowOptions playlistRowOptions() const = 0;
    // Audio file extensions the engine opens (lower case, no dot).
    virtual QStringList supportedExtensions() const = 0;
    // The extensions of every playlist format, M3U first, then CUE, then
    // PLS, duplicates kept.
    virtual QStringList playlistFormatExtensions() const = 0;

    // ------------------------------------------------ equalizer
    // The engine's switch; writing re-applies the effects (the settings are
    // written at quit, not here).
    virtual bool equalizerEnabled() const = 0;
    virtual void setEqualizerEnabled(bool on) = 0;
    // Automatic presets by file name.
    virtual bool equalizerAutoEnable() const = 0;
    virtual void setEqualizerAutoEnable(bool on) = 0;
    // The current values [preamp, 10 bands], each 0..63 (31 flat); writing
    // stores and applies them.
    virtual std::vector<int> equalizerValues() const = 0;
    virtual void setEqualizerValues(const std::vector<int>& values) = 0;
    // The equalizer's presets menu, built on first use; owned by the host.
    virtual QMenu* equalizerPresetsMenu() = 0;

    // ------------------------------------------------ plug-in settings records
    // A copy of the first record with exactly this uuid, or none.
    virtual std::optional<PluginConfig::Common> pluginConfig(const QString& uuid) const = 0;
    // Replaces the first record with the same uuid in place, or appends.
    virtual void setPluginConfig(const PluginConfig::Common& record) = 0;

    // ------------------------------------------------ play control
    // Returns at once; the play worker then resumes a paused stream (no
    // index given) or stops the current stream, makes `index` active when
    // given, and opens and starts the active entry. An entry that can't be
    // opened moves the queue on (unless it is advanced manually) and leaves
    // the player stopped.
    virtual void play(std::optional<int> index = std::nullopt) = 0;
    // Stops and frees the current stream; a play request queued before it
    // starts nothing.
    virtual void stop() = 0;
    // Pauses, or resumes a paused stream.
    virtual void pause() = 0;
    // Steps the queue; when it moved and a stream was playing, paused or
    // stalled, the new entry is played.
    virtual void previous() = 0;
    virtual void next() = 0;
    // Replaces the queue with `paths` and plays its first entry.
    virtual void playFiles(const QStringList& paths) = 0;

    // ------------------------------------------------ panels and menus (main thread)
    // The panels (open, add, save, information, tags, search, preferences)
    // and the playlist context menu; the same object for the host's life.
    virtual HostCommands& hostCommands() = 0;
    // The application's main menu (the menu bar's menus as one tree), shown
    // from a right-click on a skinned window's body and from the main
    // window's menu button; owned by the host, null until the application
    // has built it.
    virtual QMenu* mainMenu() = 0;
    // The menu bar's shortcut actions; the plug-in adds them to each of its
    // windows (Qt::WindowShortcut) so the shortcuts work in every skinned
    // window. Owned by the host.
    virtual QList<QAction*> shortcutActions() const = 0;

    // ------------------------------------------------ services
    virtual CoreApiFileServices& fileServices() = 0;
    virtual CoreApiPlaylistServices& playlistServices() = 0;
    // The skin calls it with paths dropped on its windows; empty until the
    // application sets it.
    virtual std::function<void(const QStringList&)> processDraggedFiles() const = 0;
};

} // namespace kavio
