// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/AudioEngine.h"

#include "platform/log/Logger.h"
#include "foundation/Bundle.h"
#include "foundation/UrlUtil.h"
#include "platform/DispatchQueue.h"
#include "platform/QtLogText.h"
#include "playback/PlaylistFormats.h"

#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace kavio {

// Plays one audio stream at a time and keeps a second one ready for a gapless join. open and
// queueNext prepare streams under openMutex_; stream_ holds the current handle, while current_ and
// next_ hold what belongs to each stream under stateMutex_. Whoever takes a handle out of stream_
// or next_ frees it, which settles races between callers and the library's callbacks. Those
// callbacks pass ends, stalls and failures on to the delegate. Serials let a caller tell the
// stream it means from one that has replaced it meanwhile.
const Logger AudioEngine::log_{"AudioEngine"};

namespace {

constexpr uint32_t kReinitFlags = KA_DEVICE_REINIT | KA_DEVICE_FREQ | KA_DEVICE_HOG; // 0x14080

constexpr float kBandwidth = 18.0f; // semitones
constexpr float kPreampRamp = 0.5f; // seconds

// Turns a setting into decibels, falling as the value rises: 0 gives +12 and 63 gives -12. The
// settings 31 and 32 lie at about +0.19 and -0.19 and are pulled to exactly 0, so the middle is
// flat; 30 gives about +0.57 and stays.
float gainOf(int value)
{
    float g = (static_cast<float>(value) - 31.5f) / 31.5f * -12.0f;
    if (std::fabs(g) <= 0.32f)
        g = 0.0f;
    return g;
}

} // namespace

AudioEngine::AudioEngine()
    : AudioEngine(Parts{})
{
}

// Helpers missing from parts are replaced by default ones. opener_ is built from the objects
// behind dsdHelper_ and deviceInfo_, so both members have to be declared before it in the class.
// The library is started before the plugins are loaded, and their extensions are added to its own.
AudioEngine::AudioEngine(Parts parts)
    : dsdHelper_(parts.dsdHelper ? std::move(parts.dsdHelper) : std::make_unique<AudioEngineDsdHelper>())
    , deviceInfo_(parts.deviceInfo ? std::move(parts.deviceInfo) : std::make_unique<AudioEngineDeviceInfo>())
    , opener_(*dsdHelper_, *deviceInfo_, log_)
    , timerOwner_(std::make_unique<QObject>())
    , alive_(std::make_shared<AudioEngine*>(this))
{
    for (const std::string& ext : KA_FileExtensions())
        supportedExtensions_ << QString::fromStdString(ext);
    // A stream that answers with a playlist of one of the formats is read
    // by the library for the address it names.
    std::vector<std::string> playlistTypes;
    std::vector<std::string> playlistExtensions;
    for (const QString& type : PlaylistFormats::mimeTypes())
        playlistTypes.push_back(type.toStdString());
    for (const QString& extension : PlaylistFormats::extensions())
        playlistExtensions.push_back(extension.toStdString());
    KA_SetPlaylistTypes(std::move(playlistTypes), std::move(playlistExtensions));
    initLibrary(parts.outputDevice);
    loadPlugins(parts.addonFolder ? *parts.addonFolder : KA_PrivateLibraryDir());
}

AudioEngine::~AudioEngine()
{
    // Callbacks that read delegate_ from here on find none. Taking the handle out of stream_ makes
    // an end callback running at the same time lose its compare-and-exchange, so one side alone
    // frees the stream.
    delegate_ = nullptr;
    const KA_HSTREAM h = stream_.exchange(0);
    if (h)
        freeStream(h);
    if (const KA_HSTREAM queued = nextStream())
        freeStream(queued);
    KA_Free();
    // Only now: a stall callback still running on the callback thread copies
    // alive_, and freeing the stream and KA_Free wait for it. Blocks posted to
    // the main queue run on this thread, so none runs before the reset.
    alive_.reset();
}

void AudioEngine::initLibrary(const QString& outputDevice)
{
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, outputDevice.toUtf8().constData());

    const bool initialised = KA_Init(KA_DEVICE_DEFAULT, 44100, 0);
    // Read before the settings below, whose calls could replace the library's last error code.
    const int initCode = KA_ErrorGetCode();
    KA_SetConfig(KA_CONFIG_DEV_DEFAULT, 1);
    KA_SetConfig(KA_CONFIG_NET_PLAYLIST, 1);
    const QByteArray agent = Bundle::executableName().toUpper().toUtf8();
    KA_SetConfigPtr(KA_CONFIG_NET_AGENT, agent.constData());

    if (initialised) {
        log_.debug("Initializing audio engine successfully");
        return;
    }
    const AudioEngineError error(initCode);
    log_.error("Code:%d, %@", {initCode, error.localizedDescription()});
    log_.error("Can't init audio engine: %@", {error.localizedDescription()});
}

void AudioEngine::loadPlugins(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        log_.debug("No framework directory. Cancelling load plugins");
        return;
    }
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.')
            entries.push_back(it->path());
    }
    if (ec) {
        log_.error("Error init plugins: %@", {QString::fromStdString(ec.message())});
        return;
    }
    // A directory lists its entries in no fixed order; sorting keeps the load order, and with it
    // the order of the extensions, the same on each run.
    std::sort(entries.begin(), entries.end());

    for (const fs::path& path : entries) {
        const QString lower = QString::fromStdString(path.filename().string()).toLower();
        // The base library can lie beside its add-ons and is no plugin: libkavio-audio.so is
        // passed over, while a name like libkavio-audio-x.so is loaded.
        if (!lower.contains(QStringLiteral("libkavio-audio")) || lower == QStringLiteral("libkavio-audio.so"))
            continue;
        log_.debug("Read plugin: %@", {path});
        const KA_HPLUGIN plugin = KA_PluginLoad(path.c_str(), 0);
        try {
            checkBassError();
        } catch (const AudioEngineError& error) {
            log_.error("Error init plugins: %@", {error.localizedDescription()});
            return;
        }
        const KA_PLUGININFO* info = KA_PluginGetInfo(plugin);
        if (!info || info->formatc == 0 || !info->formats)
            continue;
        const QStringList extensions = extensionsOfFilter(QString::fromUtf8(info->formats[0].exts));
        log_.debug("Adding supported extensions: %@", {extensions.join(QStringLiteral(", "))});
        supportedExtensions_ << extensions;
        for (const QString& extension : extensions)
            addonExtensions_.insert(extension.toLower());
    }
    // Keeps the first of each extension in its place. The comparison minds the case, so FLAC and
    // flac would both stay.
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& ext : std::as_const(supportedExtensions_))
        if (!seen.contains(ext)) {
            seen.insert(ext);
            distinct << ext;
        }
    supportedExtensions_ = distinct;
}

QStringList AudioEngine::extensionsOfFilter(const QString& filter)
{
    // "*.flac;*.fla" becomes "*.flac*.fla" and splits at "*." into flac and fla; the empty piece
    // before the first is skipped.
    QString text = filter;
    text.remove(QLatin1Char(';'));
    return text.split(QStringLiteral("*."), Qt::SkipEmptyParts);
}

void AudioEngine::checkBassError() const { AudioEngineError::throwIfFailed(log_); }

QStringList AudioEngine::supportedExtensions() const { return supportedExtensions_; }

// Gives an empty text for a file that can be played. The probe is bounded in bytes and in time. A
// format it doesn't know still passes when a loaded plugin claims the extension, compared in lower
// case as addonExtensions_ stores it.
QString AudioEngine::whyUnplayable(const QString& path) const
{
    if (KA_ProbeFile(path.toUtf8().constData(), probeBytes, probeTimeoutMs))
        return {};
    const int code = KA_ErrorGetCode();
    if (code == KA_ERROR_FILEFORM && addonExtensions_.contains(QFileInfo(path).suffix().toLower()))
        return {};
    switch (code) {
    case KA_ERROR_FILEOPEN:
        return QStringLiteral("it can't be read");
    case KA_ERROR_NOTAUDIO:
        return QStringLiteral("it holds no audio");
    default:
        return AudioEngineError::descriptionOf(code);
    }
}

void AudioEngine::setMetadataUpdatedHandler(std::function<void()> handler)
{
    std::lock_guard lock(stateMutex_);
    metadataUpdatedHandler_ = std::move(handler);
}

void AudioEngine::setDelegate(AudioEngineDelegate* delegate) { delegate_ = delegate; }

KA_CHANNELINFO AudioEngine::channelInfo() const
{
    std::lock_guard lock(stateMutex_);
    return current_.info;
}

AudioEngineEqualizer AudioEngine::equalizer() const
{
    std::lock_guard lock(stateMutex_);
    return equalizer_;
}

// Only stores the settings; they are heard after applyEqualizer, or with the next stream that is
// opened.
void AudioEngine::setEqualizer(const AudioEngineEqualizer& equalizer)
{
    std::lock_guard lock(stateMutex_);
    equalizer_ = equalizer;
}

// ---------------------------------------------------------------- streams

void AudioEngine::openStream(const QString& path, std::optional<int64_t> start, std::optional<int64_t> length)
{
    open(path, start, length, true);
}

// Replaces the current stream and drops the queued one. Both are freed before the new one is
// opened, so if the opener throws, the engine is left with no stream rather than the old one.
// openMutex_ keeps another open or a queueNext out until the whole sequence is done. The library's
// callbacks don't take it; they meet this method through stream_ and stateMutex_.
void AudioEngine::open(const QString& path, std::optional<int64_t> start, std::optional<int64_t> length, bool allowDop)
{
    std::lock_guard open(openMutex_);
    const KA_HSTREAM old = stream_.exchange(0);
    Opened queued;
    {
        std::lock_guard lock(stateMutex_);
        std::swap(queued, next_);
    }
    for (KA_HSTREAM h : {queued.handle, old})
        if (h)
            freeStream(h);

    KA_HSTREAM h = 0;
    if (isRemoteURL(path)) {
        if (AudioEngineDelegate* d = delegate_.load())
            d->showConnecting(path);
        h = opener_.openUrl(path);
    } else {
        h = opener_.openFile(path, allowDop ? dsdPlayType_.load() : DsdPlayModeConfig::pcm);
    }
    {
        std::lock_guard lock(stateMutex_);
        // current_ is filled before stream_ publishes the handle, so a reader that finds the
        // handle there finds its serial as well.
        current_.handle = h;
        current_.serial = ++serials_;
    }
    stream_ = h;
    if (isRemoteURL(path)) {
        KA_ChannelSetSync(h, KA_SYNC_META, 0, &AudioEngine::metadataCallback, this);
        // Metadata that came while the stream was being opened fired no
        // sync: read it once now.
        runMetadataHandler();
    } else {
        // A segment that can't be set leaves the stream current, without syncs.
        const std::optional<Segment> part = opener_.cut(h, start, length);
        std::lock_guard lock(stateMutex_);
        current_.segment = part;
    }
    const KA_CHANNELINFO info = attach(h);
    {
        std::lock_guard lock(stateMutex_);
        current_.info = info;
    }
    matchOutputRate(info);
    setLevels(h, info);
    // The order counts: setupEqualizer creates the effects with flat bands, and applyEqualizer
    // then gives them the stored settings.
    setupEqualizer();
    applyEqualizer();
    Opened opened;
    {
        std::lock_guard lock(stateMutex_);
        opened = current_;
    }
    watchNearEnd(opened);
}

KA_CHANNELINFO AudioEngine::attach(KA_HSTREAM h)
{
    KA_ChannelSetSync(h, KA_SYNC_STALL, 0, &AudioEngine::stallSyncCallback, this);
    KA_ChannelSetSync(h, KA_SYNC_END, 0, &AudioEngine::endSyncCallback, this);
    KA_ChannelSetSync(h, KA_SYNC_DEV_FAIL, 0, &AudioEngine::deviceFailedCallback, this);
    KA_CHANNELINFO info{};
    KA_ChannelGetInfo(h, &info);
    return info;
}

void AudioEngine::setLevels(KA_HSTREAM h, const KA_CHANNELINFO& info) const
{
    // DSD carried in PCM frames has to arrive bit for bit, so its volume, balance and gain stay
    // neutral. For other streams a volume of 80 gives 0.8 and a balance of -50 gives -0.5.
    if (info.ctype == KA_CTYPE_STREAM_DSD) {
        KA_ChannelSetAttribute(h, KA_ATTRIB_VOL, 1.0f);
        KA_ChannelSetAttribute(h, KA_ATTRIB_PAN, 0.0f);
    } else {
        KA_ChannelSetAttribute(h, KA_ATTRIB_VOL, static_cast<float>(volume_.load()) / 100.0f);
        KA_ChannelSetAttribute(h, KA_ATTRIB_PAN, static_cast<float>(balance_.load()) / 100.0f);
    }
    KA_ChannelSetAttribute(h, KA_ATTRIB_GAIN, levelOf(info));
}

float AudioEngine::levelOf(const KA_CHANNELINFO& info) const
{
    // This local hides the decibel function gainOf above. It is a copy, called after the lock is
    // released, so the callback may use the engine itself. DSD, block and remote streams, and
    // those without a file name, get the neutral 1.0.
    std::function<float(const QString&)> gainOf;
    {
        std::lock_guard lock(stateMutex_);
        gainOf = gainOf_;
    }
    if (!gainOf || info.ctype == KA_CTYPE_STREAM_DSD || (info.flags & KA_STREAM_BLOCK) || !info.filename ||
        !*info.filename)
        return 1.0f;
    const QString path = QString::fromUtf8(info.filename);
    return isRemoteURL(path) ? 1.0f : gainOf(path);
}

void AudioEngine::setGainOf(std::function<float(const QString& path)> gainOf)
{
    std::lock_guard lock(stateMutex_);
    gainOf_ = std::move(gainOf);
}

void AudioEngine::refreshGain()
{
    // Copied first, because levelOf takes stateMutex_ itself. The queued stream is included so
    // that its level is right when it joins.
    std::array<Opened, 2> streams;
    {
        std::lock_guard lock(stateMutex_);
        streams = {current_, next_};
    }
    for (const Opened& s : streams)
        if (s.handle)
            KA_ChannelSetAttribute(s.handle, KA_ATTRIB_GAIN, levelOf(s.info));
}

void AudioEngine::matchOutputRate(const KA_CHANNELINFO& stream)
{
    KA_INFO output{};
    KA_GetInfo(&output);
    uint32_t transport = 0;
    try {
        const uint32_t device = deviceInfo_->defaultOutputDevice();
        transport = deviceInfo_->transportType(device);
        const double maxRate = deviceInfo_->maxSampleRate(device);
        const QString name = deviceInfo_->deviceName();
        log_.debug(
            "Device ID: %d Device name: %@ Transport: %@ Frequency Current: %d Max: %d",
            {device, name, AudioEngineDeviceInfo::fourCharText(transport), output.freq, static_cast<int64_t>(maxRate)});
    } catch (const AudioEngineDeviceInfo::CoreAudioError& error) {
        log_.error("CoreAudio error: %@", {error.localizedDescription()});
        return;
    }
    // Bluetooth outputs keep their rate, and so does one that already runs at the stream's.
    // Otherwise the same device is restarted: an output at 44100 goes to 48000 for a 48000 stream.
    // A failed restart is logged and the open goes on.
    if (transport == AudioEngineDeviceInfo::transportBluetooth ||
        transport == AudioEngineDeviceInfo::transportBluetoothLE || output.freq == stream.freq)
        return;
    const int device = KA_GetDevice();
    log_.debug("Change output frequency from: %d to %d", {output.freq, stream.freq});
    KA_Init(device, stream.freq, kReinitFlags);
    try {
        checkBassError();
    } catch (const AudioEngineError& error) {
        log_.error("CoreAudio error: %@", {error.localizedDescription()});
    }
}

void AudioEngine::freeStream(KA_HSTREAM handle)
{
    // The library calls run without stateMutex_: freeing can wait for callbacks, and those take
    // that lock. Callers therefore take a handle out of the shared state under the lock and pass
    // it here afterwards.
    KA_ChannelStop(handle);
    KA_StreamFree(handle);
    std::lock_guard lock(stateMutex_);
    // A stream opened meanwhile on another thread keeps its info; the
    // effect handles stay as they were (stale) until the next stream.
    if (current_.handle == handle) {
        current_.handle = 0;
        current_.info = KA_CHANNELINFO{};
        current_.segment.reset();
        current_.serial = 0;
    }
}

std::optional<AudioEngine::Segment> AudioEngine::segment() const
{
    std::lock_guard lock(stateMutex_);
    return current_.segment;
}

void AudioEngine::stop()
{
    const KA_HSTREAM h = stream_.exchange(0);
    Opened queued;
    {
        std::lock_guard lock(stateMutex_);
        std::swap(queued, next_);
    }
    if (queued.handle)
        freeStream(queued.handle);
    if (!h)
        return;
    freeStream(h);
    notifyStateChanged();
}

// ---------------------------------------------------------------- gapless

uint64_t AudioEngine::streamSerial() const
{
    std::lock_guard lock(stateMutex_);
    return current_.handle ? current_.serial : 0;
}

uint64_t AudioEngine::followedSerial() const
{
    std::lock_guard lock(stateMutex_);
    return current_.handle ? current_.followed : 0;
}

KA_HSTREAM AudioEngine::nextStream() const
{
    std::lock_guard lock(stateMutex_);
    return next_.handle;
}

// Prepares the library for a follower that isn't there yet. A serial that doesn't match means the
// stream was stopped or replaced since the caller looked; the answer is then false and nothing
// changes. On success a stream queued earlier is taken out and freed once the lock is released.
// queueNext supplies the new follower, or endWithoutNext calls it off.
bool AudioEngine::expectNext(uint64_t current)
{
    Opened queued;
    {
        std::lock_guard lock(stateMutex_);
        if (!current_.handle || current_.serial != current || !KA_ChannelAwaitNext(current_.handle))
            return false;
        std::swap(queued, next_); // no longer linked
    }
    if (queued.handle)
        freeStream(queued.handle);
    return true;
}

void AudioEngine::endWithoutNext(uint64_t current)
{
    Opened queued;
    {
        std::lock_guard lock(stateMutex_);
        if (!current_.handle || current_.serial != current)
            return;
        // Unlinked first, so the library no longer leads on to the stream that is freed below.
        KA_ChannelSetNext(current_.handle, 0);
        std::swap(queued, next_);
    }
    if (queued.handle)
        freeStream(queued.handle);
}

// Prepares the follower's syncs, levels and effects before linking it, because the join can come
// at any moment after that. Gives 0 when current is no longer the current stream, the path is
// remote or the link is refused; a segment that can't be cut throws, after the new stream is
// freed. openMutex_ is held throughout, so an open can't replace the streams halfway.
uint64_t AudioEngine::queueNext(uint64_t current, const QString& path, std::optional<int64_t> start,
                                std::optional<int64_t> length)
{
    std::lock_guard open(openMutex_);
    if (streamSerial() != current || isRemoteURL(path))
        return 0;
    Opened next;
    next.handle = opener_.openFile(path, dsdPlayType_.load());
    try {
        next.segment = opener_.cut(next.handle, start, length);
    } catch (const AudioEngineError&) {
        KA_StreamFree(next.handle);
        throw;
    }
    next.info = attach(next.handle);
    setLevels(next.handle, next.info);
    setupEffects(next, false);
    Opened dropped;
    {
        std::lock_guard lock(stateMutex_);
        // setupEffects left the bands flat. Their gains are set under the same lock that puts the
        // stream into next_, so a later change of the equalizer finds it there and none falls in
        // between.
        applyEqualizerLocked(next);
        // Waited for before it is linked: it may play to its end at once.
        KA_ChannelAwaitNext(next.handle);
        // The current stream may have ended, or another one begun, meanwhile.
        if (current_.handle && current_.serial == current && KA_ChannelSetNext(current_.handle, next.handle)) {
            next.serial = ++serials_;
            next.followed = current;
            std::swap(dropped, next_);
            next_ = next;
        } else {
            // Refused (a DSD-over-PCM stream on either side): the current one ends as usual.
            if (current_.handle && current_.serial == current)
                KA_ChannelSetNext(current_.handle, 0);
            std::swap(dropped, next);
        }
    }
    watchNearEnd(next_.handle == next.handle ? next : Opened{});
    if (dropped.handle)
        freeStream(dropped.handle);
    return next.handle == dropped.handle ? 0 : next.serial;
}

void AudioEngine::joined(KA_HSTREAM channel)
{
    {
        std::lock_guard lock(stateMutex_);
        if (!next_.handle || current_.handle != channel)
            return; // stopped or replaced meanwhile: not followed
        // stream_ goes from the old handle straight to the new one, so no reader sees 0 between
        // the two. If stop or open has already taken the old handle, the exchange fails and that
        // caller frees both streams.
        KA_HSTREAM expected = channel;
        if (!stream_.compare_exchange_strong(expected, next_.handle))
            return;
        current_ = next_;
        next_ = Opened{};
    }
    // current_ already names the follower, so freeStream leaves its record alone.
    freeStream(channel);
    notifyStateChanged();
    if (AudioEngineDelegate* d = delegate_.load())
        d->trackEnded();
    notifyStateChanged();
}

void AudioEngine::notifyStateChanged() const
{
    if (AudioEngineDelegate* d = delegate_.load())
        d->playbackStateChanged();
}

void AudioEngine::runMetadataHandler() const
{
    // Copied so that the handler runs without the lock: it may use readings that take stateMutex_,
    // or replace itself while it runs.
    std::function<void()> handler;
    {
        std::lock_guard lock(stateMutex_);
        handler = metadataUpdatedHandler_;
    }
    if (handler)
        handler();
}

// data says how the stream ended: 1 is a join with the queued stream, KA_END_BROKEN_OFF a stream
// that broke off, and anything else a plain end. After a plain end the state is reported both
// before and after trackEnded, in which the delegate may have started something new.
void AudioEngine::endSyncCallback(KA_HSYNC, uint32_t channel, uint32_t data, void* user)
{
    if (!user)
        return;
    auto* self = static_cast<AudioEngine*>(user);
    if (data == 1) {
        // Its last sample was heard and the stream queued for it plays on.
        self->joined(channel);
        return;
    }
    // Only the current stream's end counts: a stream opened or stopped
    // meanwhile is neither freed nor followed by the next track.
    KA_HSTREAM expected = channel;
    if (!self->stream_.compare_exchange_strong(expected, 0))
        return;
    self->freeStream(channel);
    self->notifyStateChanged();
    if (data == KA_END_BROKEN_OFF) {
        // Told like a stream that couldn't be opened in time.
        const QString reason = AudioEngineError::descriptionOf(KA_ERROR_TIMEOUT);
        log_.error("Stream broke off: %@", {reason});
        if (AudioEngineDelegate* d = self->delegate_.load())
            d->streamBrokeOff(reason);
    }
    if (AudioEngineDelegate* d = self->delegate_.load())
        d->trackEnded();
    self->notifyStateChanged();
}

void AudioEngine::watchNearEnd(const Opened& stream)
{
    constexpr double kNearEnd = 3.0; // seconds
    if (!stream.handle || (stream.info.flags & KA_STREAM_BLOCK))
        return;
    uint64_t end = 0;
    if (stream.segment) {
        end = stream.segment->endByte;
    } else {
        end = KA_ChannelGetLength(stream.handle, KA_POS_BYTE);
        if (KA_ErrorGetCode() != KA_OK)
            return; // a length nobody knows
    }
    // Counted in the stream's own bytes: at 176400 bytes a second the lead is 529200, so an end at
    // 1764000 is watched at 1234800. An end within the first three seconds gives 0, where the
    // unsigned difference would wrap.
    const uint64_t lead = KA_ChannelSeconds2Bytes(stream.handle, kNearEnd);
    end = end > lead ? end - lead : 0;
    KA_ChannelSetSync(stream.handle, KA_SYNC_POS | KA_SYNC_ONETIME, end, &AudioEngine::nearEndCallback, this);
}

void AudioEngine::nearEndCallback(KA_HSYNC, uint32_t channel, uint32_t, void* user)
{
    if (!user)
        return;
    auto* self = static_cast<AudioEngine*>(user);
    // A queued stream has its own watch before it becomes current; only the current stream's is
    // passed on.
    if (self->stream_.load() != channel)
        return;
    if (AudioEngineDelegate* d = self->delegate_.load())
        d->trackEnding();
}

void AudioEngine::metadataCallback(KA_HSYNC, uint32_t, uint32_t, void* user)
{
    if (!user)
        return;
    static_cast<AudioEngine*>(user)->runMetadataHandler();
}

void AudioEngine::stallSyncCallback(KA_HSYNC, uint32_t, uint32_t data, void* user)
{
    if (!user)
        return;
    auto* self = static_cast<AudioEngine*>(user);
    // 0 marks the beginning of a stall. A QTimer needs a thread with an event loop, which the
    // callback's thread may not have, so the timer is started on the main queue. The weak pointer
    // makes the block do nothing if the engine is gone by then.
    if (data == 0) {
        std::weak_ptr<AudioEngine*> alive = self->alive_;
        DispatchQueue::main().async([alive] {
            if (auto engine = alive.lock())
                (*engine)->startBufferingTimer();
        });
    }
    self->notifyStateChanged();
    self->runMetadataHandler();
}

void AudioEngine::deviceFailedCallback(KA_HSYNC, uint32_t, uint32_t, void* user)
{
    if (!user)
        return;
    auto* self = static_cast<AudioEngine*>(user);
    if (AudioEngineDelegate* d = self->delegate_.load())
        d->outputFailed();
    self->notifyStateChanged();
}

void AudioEngine::startBufferingTimer()
{
    auto* timer = new QTimer(timerOwner_.get());
    timer->setInterval(100);
    // Reports the state every 100 ms so that the delegate can follow the buffering, and ends at
    // the first state other than stalled. timerOwner_ is the timer's parent, so a timer still
    // running is destroyed with the engine whose this it captured.
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
        if (playbackState().kind != State::Kind::stalled) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        notifyStateChanged();
    });
    timer->start();
}

int AudioEngine::bufferingTimerCount() const
{
    int n = 0;
    // A stopped timer lingers until its deleteLater is served, so only active ones count.
    for (const QTimer* t : timerOwner_->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        n += t->isActive() ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- readings

State AudioEngine::playbackState() const
{
    const KA_HSTREAM h = stream_.load();
    if (!h)
        return State::stopped();
    switch (KA_ChannelIsActive(h)) {
    case KA_ACTIVE_PLAYING:
        return State::playing();
    case KA_ACTIVE_PAUSED:
    case KA_ACTIVE_PAUSED_DEVICE:
        return State::paused();
    case KA_ACTIVE_STALLED: {
        // The library tells how much is still to be filled: 30 remaining becomes stalled at 70.
        // Where it can't tell, the stream is reported as paused.
        const uint64_t remaining = KA_StreamGetFilePosition(h, KA_FILEPOS_BUFFERING);
        if (KA_ErrorGetCode() != KA_OK)
            return State::paused();
        return State::stalled(100 - static_cast<int64_t>(remaining));
    }
    default:
        return State::stopped();
    }
}

std::optional<AudioEngineMeta> AudioEngine::streamMeta() const
{
    const KA_HSTREAM h = stream_.load();
    if (!h)
        return std::nullopt;
    // A tag text lives only until this thread's next tag call: copy each first.
    std::optional<std::string> block;
    if (const char* meta = KA_ChannelGetTags(h, KA_TAG_META))
        block = std::string(meta);
    const QStringList headers = AudioEngineMeta::headerTexts(KA_ChannelGetTags(h, KA_TAG_HTTP));
    return AudioEngineMeta::from(block, headers);
}

std::optional<QString> AudioEngine::noSoundReason() const
{
    const std::string reason = KA_NoSoundReason();
    if (reason.empty())
        return std::nullopt;
    return QString::fromStdString(reason);
}

std::size_t AudioEngine::readData(uint32_t length, std::span<float> out)
{
    // Spectrum and wave readings share fftValues_, so the lock covers both the fill and the copy.
    // Without a stream the buffer's earlier values are given again. The copy stops at the shorter
    // of the two buffers, and the count is returned.
    const KA_HSTREAM h = stream_.load();
    std::lock_guard lock(stateMutex_);
    if (h)
        KA_ChannelGetData(h, fftValues_.data(), length);
    const std::size_t n = std::min(out.size(), fftValues_.size());
    std::copy_n(fftValues_.begin(), n, out.begin());
    return n;
}

std::size_t AudioEngine::fftData(std::span<float> out) { return readData(KA_DATA_FFT1024, out); }

std::array<float, 512> AudioEngine::fftData()
{
    std::array<float, 512> values;
    fftData(values);
    return values;
}

std::size_t AudioEngine::waveData(std::span<float> out) { return readData(512, out); }

std::array<float, 512> AudioEngine::waveData()
{
    std::array<float, 512> values;
    waveData(values);
    return values;
}

void AudioEngine::setVolume(int volume)
{
    // Stored first, for streams opened later. The current and the queued stream are both changed
    // at once, so the volume holds across a join; DSD stays at the level setLevels gave it.
    volume_ = volume;
    std::lock_guard lock(stateMutex_);
    for (const Opened* s : {&current_, &next_})
        if (s->handle && s->info.ctype != KA_CTYPE_STREAM_DSD)
            KA_ChannelSetAttribute(s->handle, KA_ATTRIB_VOL, static_cast<float>(volume) / 100.0f);
}

void AudioEngine::setBalance(int balance)
{
    balance_ = balance;
    std::lock_guard lock(stateMutex_);
    for (const Opened* s : {&current_, &next_})
        if (s->handle && s->info.ctype != KA_CTYPE_STREAM_DSD)
            KA_ChannelSetAttribute(s->handle, KA_ATTRIB_PAN, static_cast<float>(balance) / 100.0f);
}

// ---------------------------------------------------------------- output

std::vector<AudioOutputChoice> AudioEngine::outputChoices() const
{
    std::vector<AudioOutputChoice> out{{QString(), QStringLiteral("Automatic")}};
    // Kept apart so that the choices without sound come last, wherever their device stands in the
    // library's count.
    std::vector<AudioOutputChoice> noSound;
    KA_DEVICEINFO info{};
    for (int device = 0; KA_GetDeviceInfo(device, &info); ++device) {
        const QString output = QString::fromUtf8(info.description);
        for (const KA_DEVICECHOICE& choice : KA_GetDeviceChoices(device)) {
            const QString id = QString::fromStdString(choice.choice);
            const QString text = QString::fromStdString(choice.description);
            // A device named by the output itself reads "ALSA: HDA Intel PCH (hw:0,0)".
            const qsizetype colon = id.indexOf(QLatin1Char(':'));
            // An id without a colon shows the library's own text. The three-argument arg fills all
            // places in one pass, so a percent sign in a device's name isn't taken for a
            // placeholder.
            const QString title = colon < 0 ? text : QStringLiteral("%1: %2 (%3)").arg(output, text, id.mid(colon + 1));
            (device == KA_DEVICE_NOSOUND ? noSound : out).push_back({id, title});
        }
    }
    out.insert(out.end(), noSound.begin(), noSound.end());
    return out;
}

bool AudioEngine::setOutputDevice(const QString& id)
{
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, id.toUtf8().constData());
    if (!KA_Init(KA_DEVICE_DEFAULT, 0, KA_DEVICE_REINIT)) {
        const AudioEngineError error(KA_ErrorGetCode());
        log_.error("Can't play through %@: %@",
                   {id.isEmpty() ? QStringLiteral("the automatic choice") : id, error.localizedDescription()});
        return false;
    }
    // DSD over PCM can't pass a sound server: the file goes on there as PCM.
    if (isDsdStream() && outputMixes() && !segment())
        reopenAsPcm();
    return true;
}

void AudioEngine::reopenAsPcm()
{
    const KA_CHANNELINFO info = channelInfo();
    if (!info.filename || !*info.filename)
        return;
    // Path, position and activity are taken while the old stream still exists, because open frees
    // it before it opens the file again.
    const QString path = QString::fromUtf8(info.filename);
    const std::optional<double> at = position();
    // Playing, or paused by the output that could not take it: it plays on.
    const uint32_t before = KA_ChannelIsActive(stream_.load());
    const bool plays = before == KA_ACTIVE_PLAYING || before == KA_ACTIVE_STALLED || before == KA_ACTIVE_PAUSED_DEVICE;
    log_.info("DSD over PCM can't pass a sound server: %@ goes on converted to PCM", {path});
    try {
        // Opened without a start and a length, so a segment would be lost; setOutputDevice
        // therefore comes here only for whole files. The position is restored before play, so the
        // beginning isn't heard first.
        open(path, std::nullopt, std::nullopt, false);
    } catch (const AudioEngineError& error) {
        log_.error("Can't open %@ as PCM: %@", {path, error.localizedDescription()});
        notifyStateChanged();
        return;
    }
    if (at)
        setPosition(*at);
    if (plays)
        play();
    notifyStateChanged();
}

bool AudioEngine::outputMixes() const
{
    KA_DEVICEINFO info{};
    return KA_GetDeviceInfo(KA_GetDevice(), &info) && (info.flags & KA_DEVICE_SERVER);
}

void AudioEngine::setMediaName(const QString& name)
{
    KA_SetConfigPtr(KA_CONFIG_MEDIA_NAME, name.toUtf8().constData());
}

std::optional<QString> AudioEngine::outputFailure() const
{
    const std::string failure = KA_DeviceFailure();
    if (failure.empty())
        return std::nullopt;
    return QString::fromStdString(failure);
}

// ---------------------------------------------------------------- equalizer

std::vector<float> AudioEngine::equalizerGains(const std::vector<int>& values)
{
    std::vector<float> gains;
    gains.reserve(values.size());
    for (int v : values)
        gains.push_back(gainOf(v));
    return gains;
}

KA_HFX AudioEngine::preampEffect() const
{
    std::lock_guard lock(stateMutex_);
    return current_.preamp;
}

std::array<KA_HFX, 10> AudioEngine::bandEffects() const
{
    std::lock_guard lock(stateMutex_);
    return current_.bands;
}

void AudioEngine::setupEqualizer()
{
    // The effects are created on a local record without holding stateMutex_. Their handles are
    // stored only if the same stream is still current, so they can't end up in the record of a
    // newer one.
    Opened stream;
    stream.handle = stream_.load();
    if (!stream.handle)
        return;
    setupEffects(stream, true);
    std::lock_guard lock(stateMutex_);
    if (current_.handle == stream.handle) {
        current_.preamp = stream.preamp;
        current_.bands = stream.bands;
    }
}

// A freshly opened stream fades in from 0 within half a second. A queued one begins at its full
// level, since a fade would be heard as a gap at the join. The method takes stateMutex_ itself to
// read that level, so it is called without the lock.
void AudioEngine::setupEffects(Opened& stream, bool rise)
{
    float level = 1.0f;
    if (!rise) {
        std::lock_guard lock(stateMutex_);
        // Decibels become a factor as 10^(dB/20): a preamp setting of 0 is +12 dB or about 3.98,
        // one of 63 is -12 dB or about 0.25. With the equalizer off the factor is 1.
        level = equalizerEnabled_.load() ? std::pow(10.0f, gainOf(equalizer_.preamp) / 20.0f) : 1.0f;
    }
    stream.preamp = KA_ChannelSetFX(stream.handle, KA_FX_VOLUME, 0);
    const KA_FX_VOLUME_PARAM ramp{rise ? 1.0f : level, rise ? 0.0f : level, kPreampRamp, 0};
    KA_FXSetParameters(stream.preamp, &ramp);
    for (size_t i = 0; i < stream.bands.size(); ++i) {
        stream.bands[i] = KA_ChannelSetFX(stream.handle, KA_FX_PARAMEQ, 0);
        const KA_PARAMEQ band{frequencies[i], kBandwidth, 0.0f};
        KA_FXSetParameters(stream.bands[i], &band);
    }
}

void AudioEngine::applyEqualizer()
{
    if (!stream_.load())
        return;
    std::lock_guard lock(stateMutex_);
    applyEqualizerLocked(current_);
    if (next_.handle)
        applyEqualizerLocked(next_);
}

// The caller holds stateMutex_, which guards equalizer_ and the stored streams. Parameters are
// read back before they are changed, so the ramp time and each band's centre and width stay as
// they were. An effect that can't be read is passed over.
void AudioEngine::applyEqualizerLocked(const Opened& stream)
{
    const bool enabled = equalizerEnabled_.load();
    KA_FX_VOLUME_PARAM volume{};
    if (KA_FXGetParameters(stream.preamp, &volume)) {
        volume.fTarget = enabled ? std::pow(10.0f, gainOf(equalizer_.preamp) / 20.0f) : 1.0f;
        KA_FXSetParameters(stream.preamp, &volume);
    }
    const std::vector<float> gains = equalizerGains(std::vector<int>(equalizer_.bands.begin(), equalizer_.bands.end()));
    for (size_t i = 0; i < stream.bands.size(); ++i) {
        KA_PARAMEQ band{};
        if (!KA_FXGetParameters(stream.bands[i], &band))
            continue;
        band.fGain = enabled ? gains[i] : 0.0f;
        KA_FXSetParameters(stream.bands[i], &band);
    }
}

// ---------------------------------------------------------------- the current stream

namespace {

// What the audio library answers for a byte reading that failed.
constexpr uint64_t kNoBytes = ~uint64_t{0};

// The audio library gives a negative time when the handle went away.
std::optional<double> secondsOrNone(double seconds)
{
    if (seconds < 0)
        return std::nullopt;
    return seconds;
}

} // namespace

void AudioEngine::cancelOpens() { KA_CancelOpens(); }

void AudioEngine::play()
{
    if (const KA_HSTREAM h = stream_.load())
        KA_ChannelPlay(h, false);
    // A queued stream already heard from its start goes on with it.
    if (const KA_HSTREAM queued = nextStream(); queued && KA_ChannelIsActive(queued) == KA_ACTIVE_PAUSED)
        KA_ChannelPlay(queued, false);
}

void AudioEngine::pause()
{
    if (const KA_HSTREAM h = stream_.load())
        KA_ChannelPause(h);
    // Around a join the queued stream can already be playing; pausing the current one alone would
    // leave it to be heard.
    if (const KA_HSTREAM queued = nextStream(); queued && KA_ChannelIsActive(queued) == KA_ACTIVE_PLAYING)
        KA_ChannelPause(queued);
}

std::optional<double> AudioEngine::position() const
{
    const KA_HSTREAM h = stream_.load();
    if (!h)
        return std::nullopt;
    uint64_t bytes = KA_ChannelGetPosition(h, KA_POS_BYTE);
    // Tested before the subtraction, which would turn the failure mark into an ordinary large
    // number.
    if (bytes == kNoBytes)
        return std::nullopt;
    // The library counts from the file's start, the answer from the segment's: byte 500000 in a
    // segment that starts at 300000 becomes 200000. A reading before the segment gives 0 instead
    // of wrapping.
    if (const auto part = segment())
        bytes = bytes > part->startByte ? bytes - part->startByte : 0;
    return secondsOrNone(KA_ChannelBytes2Seconds(h, bytes));
}

void AudioEngine::setPosition(double seconds)
{
    const KA_HSTREAM h = stream_.load();
    if (!h)
        return;
    uint64_t bytes = KA_ChannelSeconds2Bytes(h, seconds);
    if (bytes == kNoBytes)
        return;
    // In a segment from 1000000 to 1500000 an offset of 600000 is held at 1500000, so a seek can't
    // run past the segment's end.
    if (const auto part = segment())
        bytes = std::min(part->startByte + bytes, part->endByte);
    KA_ChannelSetPosition(h, bytes, KA_POS_BYTE);
}

bool AudioEngine::isSeekable() const
{
    const KA_HSTREAM h = stream_.load();
    if (!h || isBlockStream())
        return false;
    // Called for its error code alone: a stream whose size isn't available counts as not seekable.
    KA_StreamGetFilePosition(h, KA_FILEPOS_SIZE);
    return KA_ErrorGetCode() != KA_ERROR_NOTAVAIL;
}

std::optional<double> AudioEngine::duration() const
{
    const KA_HSTREAM h = stream_.load();
    if (!h || isBlockStream())
        return std::nullopt;
    KA_StreamGetFilePosition(h, KA_FILEPOS_SIZE);
    if (KA_ErrorGetCode() == KA_ERROR_NOTAVAIL)
        return std::nullopt;
    // A segment lasts as long as the distance between its own bounds, whatever the length of the
    // file around it.
    if (const auto part = segment())
        return secondsOrNone(KA_ChannelBytes2Seconds(h, part->endByte - part->startByte));
    const double seconds = KA_ChannelBytes2Seconds(h, KA_ChannelGetLength(h, KA_POS_BYTE));
    if (KA_ErrorGetCode() != KA_OK)
        return std::nullopt;
    return secondsOrNone(seconds);
}

int AudioEngine::bitrate() const
{
    const KA_HSTREAM h = stream_.load();
    if (!h)
        return 0;
    float value = 0;
    KA_ChannelGetAttribute(h, KA_ATTRIB_BITRATE, &value);
    return static_cast<int>(value);
}

int AudioEngine::sampleRate() const { return hasStream() ? static_cast<int>(channelInfo().freq) : 0; }

int AudioEngine::channels() const { return hasStream() ? static_cast<int>(channelInfo().chans) : 0; }

bool AudioEngine::isDsdStream() const { return channelInfo().ctype == KA_CTYPE_STREAM_DSD; }

// freeStream empties the stored record, so once the current stream is freed the flags are 0 and
// this is false.
bool AudioEngine::isBlockStream() const { return (channelInfo().flags & KA_STREAM_BLOCK) != 0; }

} // namespace kavio
