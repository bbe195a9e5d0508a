// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/AudioEngineDelegate.h"
#include "playback/AudioEngineDeviceInfo.h"
#include "playback/AudioEngineDsdHelper.h"
#include "playback/AudioEngineEqualizer.h"
#include "playback/AudioEngineError.h"
#include "playback/AudioEngineMeta.h"
#include "playback/AudioEngineSegment.h"
#include "playback/AudioEngineStreamOpener.h"
#include "playback/AudioOutputChoice.h"
#include "playback/State.h"
#include "platform/audio/KavioAudio.h"
#include "settings/DsdPlayModeConfig.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

class QObject;

namespace kavio {

class Logger;

// The one object that talks to the audio library: it initialises the
// output, knows the playable extensions, opens one stream at a time (a
// file, a DSD file, a file segment or an internet stream) with its end,
// metadata and stall syncs, the preamp and the ten equalizer bands, and
// reads state, metadata, spectrum and samples of it. Its members hand out
// no library handle: callers read and drive the stream through them.
//
// Threads: build and destroy it on the main thread (it owns the buffering
// timers). `openStream` comes from the play control's utility queue and is
// serialised; every other member may be called from any thread. The sync
// handlers run on the library's callback thread and call the delegate and
// the metadata handler there. Failing library calls log "Code:%d, %@" and
// throw AudioEngineError where a member says so; readings never throw.
class AudioEngine {
public:
    // What the engine is made of; tests stand in for a device or an add-on
    // folder they don't have. Empty parts take the real ones.
    struct Parts {
        std::unique_ptr<AudioEngineDsdHelper> dsdHelper;
        std::unique_ptr<AudioEngineDeviceInfo> deviceInfo;
        std::optional<std::string> addonFolder; // the private library folder
        // The chosen output (the settings' value, as AudioOutputChoice::id);
        // empty: the first that answers. KAVIO_AUDIO_DEVICE wins over it.
        QString outputDevice;
    };

    static constexpr std::array<float, 10> frequencies = AudioEngineEqualizer::bandFrequencies;

    // Initialises the library and loads its add-ons. Never throws: failures
    // are logged and leave a usable engine.
    AudioEngine();
    explicit AudioEngine(Parts parts);
    // Frees the current stream and closes the library.
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // ---------------------------------------------------------- set-up
    // File extensions (lower case, no dot) the engine can open.
    QStringList supportedExtensions() const;
    // Whether the decoders take the file at `path`, asked of its content
    // without making a stream: at most probeBytes are read and for at most
    // probeTimeoutMs. A file no built-in decoder takes whose extension is an
    // add-on's passes: the add-on's own open (not bounded by the probe)
    // decides when it plays. Empty when it may play, else why not. Any
    // thread, several at once.
    QString whyUnplayable(const QString& path) const;
    static constexpr uint64_t probeBytes = 4u << 20;
    static constexpr uint32_t probeTimeoutMs = 2000;
    // Run when a stream's metadata or buffering state changes, on the
    // library's callback thread.
    void setMetadataUpdatedHandler(std::function<void()> handler);
    // Not owned; must outlive the engine or be reset to null first.
    void setDelegate(AudioEngineDelegate* delegate);

    int volume() const { return volume_.load(); }
    // 0..100; applied to the running stream at once (not to DSD over PCM).
    void setVolume(int volume);
    int balance() const { return balance_.load(); }
    // -100..100; applied to the running stream at once (not to DSD over PCM).
    void setBalance(int balance);
    // The level of a local file (its ReplayGain), as the factor the library
    // applies with the volume (KA_ATTRIB_GAIN; 1 none), asked on the thread
    // that opens each local stream before it plays, so that the factor holds
    // from its first sample (not for DSD over PCM, nor internet streams).
    // None: every file at 1.
    void setGainOf(std::function<float(const QString& path)> gainOf);
    // The levels' settings changed: the current stream and the one queued
    // to follow it are asked again. Any thread but the library's callbacks.
    void refreshGain();
    bool equalizerEnabled() const { return equalizerEnabled_.load(); }
    // Takes effect with the next applyEqualizer().
    void setEqualizerEnabled(bool enabled) { equalizerEnabled_ = enabled; }
    AudioEngineEqualizer equalizer() const;
    // Takes effect with the next applyEqualizer().
    void setEqualizer(const AudioEngineEqualizer& equalizer);
    DsdPlayModeConfig dsdPlayType() const { return dsdPlayType_.load(); }
    void setDsdPlayType(DsdPlayModeConfig type) { dsdPlayType_ = type; }

    const AudioEngineDsdHelper& dsdHelper() const { return *dsdHelper_; }
    const AudioEngineDeviceInfo& deviceInfo() const { return *deviceInfo_; }

    // ---------------------------------------------------------- streams
    // Opens `path` (a local file or an http(s) URL) as the new current
    // stream, not yet playing; a stream still open is freed first. With
    // `start` and `length` >= 1 (seconds) only that segment plays and the
    // stream ends at start + length, or at the file's end when that comes
    // first; a `start` above 0 without a `length` plays from there to the
    // file's end (the whole file when its length is unknown). An internet stream's metadata handler runs once before
    // this returns, so what the stream sent while it was being opened (its first title among it) is read too. Throws
    // AudioEngineError.
    void openStream(const QString& path, std::optional<int64_t> start = std::nullopt,
                    std::optional<int64_t> length = std::nullopt);
    // Stops and frees the current stream and tells the delegate; nothing
    // (no notification) without one.
    void stop();
    // Has every stream open in progress (openStream on another thread) give
    // up at its next read; that openStream then throws AudioEngineError.
    // Any thread.
    void cancelOpens();

    // The bytes of the file that a segment stream plays: from `startByte`
    // up to `endByte`. None for a whole file, an internet stream or no
    // stream.
    using Segment = AudioEngineSegment;
    std::optional<Segment> segment() const;

    // ---------------------------------------------------------- gapless
    // Each stream the engine opens gets the next serial number; the current
    // stream's, 0 without one. A stream queued to follow keeps its number
    // when it becomes current.
    uint64_t streamSerial() const;
    // The current stream `current` (a serial) will be followed: a next
    // stream is being opened for it, so that an output with a clock of the
    // library's own waits at its end instead of ending it. False when
    // `current` is no longer current or can't be followed (DSD over PCM).
    bool expectNext(uint64_t current);
    // Opens `path` (a local file; a segment as openStream does) to follow
    // the current stream `current` without a gap: its first sample comes
    // right after the last one of `current`, with the volume, balance,
    // equalizer and preamp of now and no rise from silence. When `current`
    // ends so, the new stream is current (its serial is streamSerial()),
    // `current` is freed and the delegate hears trackEnded, once its last
    // sample was heard. Returns the new stream's serial; 0 when nothing was
    // queued: `current` is no longer current, reached its end already, or
    // can't be followed. A stream queued before is freed. The queued stream
    // is itself expected to be followed (expectNext); endWithoutNext when
    // nothing will. Throws AudioEngineError when the file can't be opened.
    uint64_t queueNext(uint64_t current, const QString& path, std::optional<int64_t> start = std::nullopt,
                       std::optional<int64_t> length = std::nullopt);
    // Nothing follows the current stream `current`: a stream queued for it
    // is freed, it ends at its end.
    void endWithoutNext(uint64_t current);
    // The serial of the stream the current one followed without a gap; 0
    // when it was opened by openStream (or there is none).
    uint64_t followedSerial() const;

    // ---------------------------------------------------------- the current stream
    // Whether a stream is open (playing, paused, stalled or not yet started).
    bool hasStream() const { return stream_.load() != 0; }
    // Starts the current stream, or resumes it when paused; nothing without
    // a stream. The caller tells the delegate.
    void play();
    // Pauses the current stream; nothing without one.
    void pause();
    // Seconds into the current stream; a segment of a file (a sheet's
    // track) counts from its start. None without a stream or when the
    // library can't tell.
    std::optional<double> position() const;
    // Moves to `seconds` into the stream (a segment's time line, capped at
    // its end); nothing without a stream. Seekability is not checked.
    void setPosition(double seconds);
    // False without a stream, for internet (block) streams and streams of
    // unknown size.
    bool isSeekable() const;
    // Seconds; none without a stream, for block streams and when unknown.
    std::optional<double> duration() const;
    // kbit/s; 0 without a stream or when unknown.
    int bitrate() const;
    // Hz and channel count; 0 without a stream.
    int sampleRate() const;
    int channels() const;
    // The stream is native DSD (played over PCM or converted).
    bool isDsdStream() const;
    // An internet stream read block by block (no length, no seeking).
    bool isBlockStream() const;

    // ---------------------------------------------------------- readings
    State playbackState() const;
    std::optional<AudioEngineMeta> streamMeta() const;
    // The 512 spectrum magnitudes of the audible samples; the second form
    // writes them into `out` (as many as fit) and returns how many.
    std::array<float, 512> fftData();
    std::size_t fftData(std::span<float> out);
    // Set when no usable sound device was found and playback runs on the
    // no-sound device: which device was tried and why it failed.
    std::optional<QString> noSoundReason() const;
    // The buffer with its first 128 entries replaced by the most recent
    // interleaved samples; the rest keeps what the last reading left.
    std::array<float, 512> waveData();
    std::size_t waveData(std::span<float> out);

    // ---------------------------------------------------------- output
    // What the preferences offer: Automatic (id ""), each device of each
    // output as its system lists it (the sound server, each ALSA PCM), No
    // sound ("none") last. Asks the system on every call.
    std::vector<AudioOutputChoice> outputChoices() const;
    // Plays through the output `id` names from now on; a playing stream
    // moves there at the position last heard (a DSD-over-PCM stream moving
    // to a sound server goes on converted to PCM). False (logged, playback
    // stays where it is) when it can't be opened. KAVIO_AUDIO_DEVICE wins
    // over it. Main thread or the play worker.
    bool setOutputDevice(const QString& id);
    // The output in use is a sound server (it mixes: no DSD over PCM).
    bool outputMixes() const;
    // What plays (shown in a sound server's list of streams).
    void setMediaName(const QString& name);
    // After the delegate's outputFailed: what failed and where playback
    // went. None when the output never failed while playing.
    std::optional<QString> outputFailure() const;

    // ---------------------------------------------------------- equalizer
    // Puts the preamp (a volume effect rising from silence over 0.5 s) and
    // the ten bands (0 dB) on the current stream.
    void setupEqualizer();
    // Pushes `equalizer` (or neutral values when switched off) into the
    // effects of the current stream.
    void applyEqualizer();
    // The gain in dB of each 0..63 value: (v - 31.5) / 31.5 x -12, and 0
    // within +-0.32 dB. Pure.
    static std::vector<float> equalizerGains(const std::vector<int>& values);

    // ---------------------------------------------------------- add-ons
    // The extensions an add-on's filter names ("*.dsf;*.dff" gives dsf,
    // dff). Pure.
    static QStringList extensionsOfFilter(const QString& filter);

    // How many buffering timers are running (main thread).
    int bufferingTimerCount() const;

private:
    // The engine's tests check what the audio library was told (a channel's
    // attributes, its effects, sync positions) through the handles; nothing
    // else sees them.
    friend class AudioEngineTestPeer;

    // One stream the engine made and what it keeps of it.
    struct Opened {
        KA_HSTREAM handle = 0;
        KA_CHANNELINFO info{};
        std::optional<Segment> segment;
        KA_HFX preamp = 0;
        std::array<KA_HFX, 10> bands{};
        uint64_t serial = 0;
        uint64_t followed = 0; // the serial of the stream it followed without a gap
    };

    // The current stream's info (all zero without one).
    KA_CHANNELINFO channelInfo() const;
    // The effects on the current stream (stale handles between streams).
    KA_HFX preampEffect() const;
    std::array<KA_HFX, 10> bandEffects() const;
    // The stream queued to follow the current one, 0 none.
    KA_HSTREAM nextStream() const;

    static void endSyncCallback(KA_HSYNC sync, uint32_t channel, uint32_t data, void* user);
    static void metadataCallback(KA_HSYNC sync, uint32_t channel, uint32_t data, void* user);
    static void stallSyncCallback(KA_HSYNC sync, uint32_t channel, uint32_t data, void* user);
    static void deviceFailedCallback(KA_HSYNC sync, uint32_t channel, uint32_t data, void* user);
    static void nearEndCallback(KA_HSYNC sync, uint32_t channel, uint32_t data, void* user);
    // The sync that tells the delegate a few seconds before `stream`'s end.
    void watchNearEnd(const Opened& stream);

    void initLibrary(const QString& outputDevice);
    void loadPlugins(const std::string& folder);
    void checkBassError() const;
    // openStream; `allowDop` false opens a DSD file as PCM whatever the mode.
    void open(const QString& path, std::optional<int64_t> start, std::optional<int64_t> length, bool allowDop);
    // Sets the end, stall and device syncs of a new stream and reads its info.
    KA_CHANNELINFO attach(KA_HSTREAM handle);
    // Volume, balance and gain of a new stream (DSD over PCM: always 1 and
    // centred, no gain).
    void setLevels(KA_HSTREAM handle, const KA_CHANNELINFO& info) const;
    // With gainOf_: the level of `info`'s file, 1 for DSD or a stream.
    float levelOf(const KA_CHANNELINFO& info) const;
    // Puts the preamp and the ten bands on `stream`: the preamp rises from
    // silence (`rise`) or starts at its level.
    void setupEffects(Opened& stream, bool rise);
    // With stateMutex_ held: pushes the equalizer into `stream`'s effects.
    void applyEqualizerLocked(const Opened& stream);
    // The stream queued to follow `channel`, which ended so, becomes current.
    void joined(KA_HSTREAM channel);
    // The DSD-over-PCM stream goes on as PCM at its position (the output
    // moved to a sound server).
    void reopenAsPcm();
    void matchOutputRate(const KA_CHANNELINFO& info);
    void freeStream(KA_HSTREAM handle);
    void notifyStateChanged() const;
    void runMetadataHandler() const;
    void startBufferingTimer();
    // One data reading of the stream (KA_ChannelGetData's length) into
    // fftValues_, copied into `out`.
    std::size_t readData(uint32_t length, std::span<float> out);

    static const Logger log_;
    std::unique_ptr<AudioEngineDsdHelper> dsdHelper_;
    std::unique_ptr<AudioEngineDeviceInfo> deviceInfo_;
    AudioEngineStreamOpener opener_;
    QStringList supportedExtensions_;
    QSet<QString> addonExtensions_; // lower case, set before any probe

    std::mutex openMutex_; // serialises openStream and queueNext
    mutable std::mutex stateMutex_; // current_, next_, serials_, equalizer_, fftValues_, handler, gainOf_
    std::atomic<KA_HSTREAM> stream_{0}; // current_.handle, read without the lock
    Opened current_;
    Opened next_; // queued to follow current_
    uint64_t serials_ = 0;
    std::array<float, 512> fftValues_{};
    AudioEngineEqualizer equalizer_;
    std::function<void()> metadataUpdatedHandler_;
    std::function<float(const QString&)> gainOf_;

    std::atomic<AudioEngineDelegate*> delegate_{nullptr};
    std::atomic<int> volume_{10};
    std::atomic<int> balance_{0};
    std::atomic<bool> equalizerEnabled_{false};
    std::atomic<DsdPlayModeConfig> dsdPlayType_{DsdPlayModeConfig::pcm};

    std::unique_ptr<QObject> timerOwner_; // parent of the buffering timers (main thread)
    std::shared_ptr<AudioEngine*> alive_; // lets posted blocks see that the engine is gone
};

} // namespace kavio
