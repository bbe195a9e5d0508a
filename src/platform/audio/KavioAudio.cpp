// SPDX-License-Identifier: GPL-3.0-or-later
// The library's entry points: handle checks, last error, and the hand-over
// to channels, the output, the add-ons and the net streams.

#include "platform/audio/KavioAudio.h"

#include "platform/audio/decode/AddonRegistry.h"
#include "platform/audio/base/AudioConfig.h"
#include "platform/audio/mix/Channel.h"
#include "platform/audio/decode/Decoders.h"
#include "platform/audio/decode/FileInput.h"
#include "platform/audio/base/HandleCounter.h"
#include "platform/audio/net/NetPlaylist.h"
#include "platform/audio/net/NetStream.h"
#include "platform/audio/decode/OpenInterrupt.h"
#include "platform/audio/output/Output.h"
#include "platform/audio/output/Outputs.h"
#include "platform/audio/mix/ParamEqEffect.h"
#include "platform/audio/decode/PlayableExtensions.h"
#include "platform/audio/decode/ProbeInput.h"
#include "platform/audio/base/SyncDispatcher.h"
#include "platform/audio/mix/VolumeEffect.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>

namespace kavio {

using namespace audio;

namespace {

// Implements the library's flat functions: a handle is looked up in the registry, the work goes to
// the channel, output or add-on behind it, and ok() or fail() records the outcome for the calling
// thread. The registry shares ownership of its channels with running calls, so a channel freed on
// one thread lives on until a call using it on another returns. Streams can be created once
// KA_Init() has succeeded. Calls that change what is heard then wake the output, or have it
// discard sound it already holds.
thread_local int t_lastError = KA_OK;
thread_local std::string t_lastErrorText;

// Records the code and hands `value` back, so one return statement does both. The text is cleared
// because an older failure's details would otherwise be read with the new code.
template <typename T>
T fail(int code, T value)
{
    t_lastError = code;
    t_lastErrorText.clear();
    return value;
}

// A failure of which the library knows more than its code.
template <typename T>
T failSaying(int code, std::string text, T value)
{
    t_lastError = code;
    t_lastErrorText = std::move(text);
    return value;
}

// Success wipes the thread's earlier failure, so a caller has to read the error before its next
// call that ends here.
template <typename T>
T ok(T value)
{
    t_lastError = KA_OK;
    t_lastErrorText.clear();
    return value;
}

// All bits set marks failure in the unsigned results, since 0 is a valid position, length or byte
// count.
constexpr uint64_t kFail64 = static_cast<uint64_t>(-1);
constexpr uint32_t kFail32 = static_cast<uint32_t>(-1);

// Channels and effects by handle.
class Registry {
public:
    static Registry& instance()
    {
        // Made on the heap and not deleted, so threads still running while the process exits don't
        // find a destroyed registry.
        static auto* r = new Registry();
        return *r;
    }
    // The shared pointer is copied under the lock, so the caller can go on using the channel after
    // another thread has taken it out.
    std::shared_ptr<Channel> channel(KA_HANDLE h) const
    {
        std::shared_lock lock(mutex_);
        auto it = channels_.find(h);
        return it == channels_.end() ? nullptr : it->second;
    }
    void addChannel(const std::shared_ptr<Channel>& c)
    {
        std::unique_lock lock(mutex_);
        channels_[c->handle()] = c;
    }
    std::shared_ptr<Channel> takeChannel(KA_HANDLE h)
    {
        std::unique_lock lock(mutex_);
        auto it = channels_.find(h);
        if (it == channels_.end())
            return nullptr;
        auto c = it->second;
        channels_.erase(it);
        // The channel's effects leave under the same lock. The map is keyed by effect, so all of
        // it has to be walked; erase() returns the next entry.
        for (auto f = fx_.begin(); f != fx_.end();)
            f = f->second == h ? fx_.erase(f) : std::next(f);
        return c;
    }
    // A copy, so the caller can free channels while walking it without holding the lock.
    std::vector<KA_HANDLE> channelHandles() const
    {
        std::shared_lock lock(mutex_);
        std::vector<KA_HANDLE> out;
        for (const auto& [h, c] : channels_)
            out.push_back(h);
        return out;
    }
    void addFx(KA_HFX fx, KA_HANDLE channel)
    {
        std::unique_lock lock(mutex_);
        fx_[fx] = channel;
    }
    std::shared_ptr<Channel> channelOfFx(KA_HFX fx) const
    {
        std::shared_lock lock(mutex_);
        auto it = fx_.find(fx);
        if (it == fx_.end())
            return nullptr;
        // Both lookups run under one lock, so the channel can't be taken out between them.
        auto c = channels_.find(it->second);
        return c == channels_.end() ? nullptr : c->second;
    }
    bool removeFx(KA_HFX fx)
    {
        std::unique_lock lock(mutex_);
        return fx_.erase(fx) > 0;
    }

private:
    mutable std::shared_mutex mutex_;
    std::map<KA_HANDLE, std::shared_ptr<Channel>> channels_;
    // Holds the channel's handle and not a pointer, so an effect entry doesn't keep its channel
    // alive.
    std::map<KA_HFX, KA_HANDLE> fx_;
};

// The start every call on a channel shares: the channel of `handle` (of
// the effect `handle` for withEffectChannel) handed to `body`, whose result
// is the call's; without one the call fails with KA_ERROR_HANDLE and
// `failed`.
template <typename T, typename Body>
T withChannel(KA_HANDLE handle, T failed, Body&& body)
{
    // This local reference keeps the channel alive until `body` has returned.
    const std::shared_ptr<Channel> c = Registry::instance().channel(handle);
    // Both arms need one type, which is why callers pass 0u, -1.0 or kFail64 and their lambdas
    // return the same type.
    return c ? body(*c) : fail(KA_ERROR_HANDLE, failed);
}

template <typename T, typename Body>
T withEffectChannel(KA_HFX handle, T failed, Body&& body)
{
    const std::shared_ptr<Channel> c = Registry::instance().channelOfFx(handle);
    return c ? body(*c) : fail(KA_ERROR_HANDLE, failed);
}

// Null becomes an empty string; anything else is read up to its terminating zero.
std::string textOf(const void* p) { return p ? std::string(static_cast<const char*>(p)) : std::string(); }

// Whether what the output holds of the channel is still to be heard: a
// seek, a stop or a new volume of such a channel has the output drop it.
bool outputHolds(const Channel& c)
{
    // Read once, so the three comparisons see the same state even if another thread changes it.
    // Decode channels don't count, as their data is fetched by the caller.
    const uint32_t s = c.state();
    return !c.isDecode() && (s == KA_ACTIVE_PLAYING || s == KA_ACTIVE_STALLED || s == KA_ACTIVE_PAUSED);
}

KA_HSTREAM registerChannel(std::unique_ptr<SampleSource> source, uint32_t flags, std::string name,
                           std::shared_ptr<NetStream> net, KA_HPLUGIN plugin)
{
    auto c = std::make_shared<Channel>(nextHandle(), std::move(source), flags, std::move(name), std::move(net), plugin);
    // Registered first, so the handle already resolves when the output or a listener can act on
    // the channel.
    Registry::instance().addChannel(c);
    // A decode channel isn't given to the output; its data is pulled with KA_ChannelGetData().
    if (!c->isDecode())
        Output::instance().add(c);
    if (c->net())
        c->net()->setMetaListener([h = c->handle()] { SyncDispatcher::instance().fire(h, KA_SYNC_META, 0); });
    return ok(c->handle());
}

// `file` is the audio data itself when `mem` is set and a path otherwise. A null result comes with
// the reason in `error`.
std::unique_ptr<ByteInput> openInput(bool mem, const void* file, uint64_t offset, uint64_t length, int& error)
{
    if (!file) {
        error = KA_ERROR_FILEOPEN;
        return nullptr;
    }
    if (mem) {
        // The size of a memory block can't be found out from its pointer, so a length of 0 is
        // refused here, while for a path it is passed on.
        if (length == 0) {
            error = KA_ERROR_ILLPARAM;
            return nullptr;
        }
        error = KA_OK;
        // The offset is added to the pointer, so `length` counts from there: offset 100 and length
        // 50 cover bytes 100 to 149.
        return std::make_unique<MemoryInput>(static_cast<const uint8_t*>(file) + offset, static_cast<int64_t>(length));
    }
    return FileInput::open(static_cast<const char*>(file), offset, length, error);
}

// The caller's rate comes first, then the configured one, then the output's. With `freq` 0 and
// 88200 configured the result is 88200; with both 0 and the output at 48000 it is 48000.
uint32_t dsdPcmRate(uint32_t freq)
{
    if (freq)
        return freq;
    const uint32_t configured = AudioConfig::instance().dsdFreq.load();
    return configured ? configured : Output::instance().rate();
}

} // namespace

int KA_ErrorGetCode() { return t_lastError; }

std::string KA_ErrorGetText() { return t_lastErrorText; }

bool KA_Init(int device, uint32_t freq, uint32_t flags)
{
    const int e = Output::instance().init(device, freq, flags);
    return e == KA_OK ? ok(true) : fail(e, false);
}

bool KA_Free()
{
    if (!Output::instance().initialised())
        return fail(KA_ERROR_INIT, false);
    // Channels go before the output shuts down, because KA_StreamFree() still takes each one out
    // of it. Errors set by these calls are overwritten by the ok() below.
    for (KA_HANDLE h : Registry::instance().channelHandles())
        KA_StreamFree(h);
    Output::instance().shutdown();
    SyncDispatcher::instance().drain();
    return ok(true);
}

int KA_GetDevice()
{
    const int d = Output::instance().device();
    // A negative number from the output means it isn't initialised.
    return d < 0 ? fail(KA_ERROR_INIT, -1) : ok(d);
}

namespace {

// Texts handed out as plain pointers live as long as the process.
const char* interned(const std::string& text)
{
    static std::mutex mutex;
    // A set's entries don't move when others are added, so pointers given out earlier stay valid.
    // Equal texts share one entry, so asking again for the same name uses no more memory.
    static auto* texts = new std::set<std::string>();
    std::lock_guard lock(mutex);
    return texts->insert(text).first->c_str();
}

} // namespace

bool KA_GetDeviceInfo(int device, KA_DEVICEINFO* info)
{
    if (!info)
        return fail(KA_ERROR_ILLPARAM, false);
    // Negative numbers are turned away before the table of outputs is asked.
    const OutputDescriptor* output = device >= 0 ? Outputs::at(device) : nullptr;
    if (!output)
        return fail(KA_ERROR_DEVICE, false);
    const bool inUse = device == Output::instance().device();
    std::string name;
    // The name is taken from the device in use if this output is running, else from the configured
    // device if that belongs to this output. Otherwise it stays empty and the description is used
    // below.
    if (inUse) {
        name = Output::instance().current().device;
    } else if (const auto chosen = Outputs::parse(AudioConfig::instance().deviceName());
               chosen && chosen->output == output) {
        name = chosen->device;
    }
    KA_DEVICEINFO out{};
    out.driver = output->name;
    out.description = output->description;
    // The struct carries a plain pointer, which must outlive the local `name`.
    out.name = interned(name.empty() ? std::string(output->description) : name);
    out.flags = KA_DEVICE_ENABLED;
    if (output->probe)
        out.flags |= KA_DEVICE_DEFAULTED;
    if (output->flags & OutputDescriptor::server)
        out.flags |= KA_DEVICE_SERVER;
    if (inUse)
        out.flags |= KA_DEVICE_INIT;
    *info = out;
    return ok(true);
}

std::vector<KA_DEVICECHOICE> KA_GetDeviceChoices(int device)
{
    const OutputDescriptor* output = device >= 0 ? Outputs::at(device) : nullptr;
    if (!output)
        return fail(KA_ERROR_DEVICE, std::vector<KA_DEVICECHOICE>{});
    std::vector<KA_DEVICECHOICE> out;
    // An output that can't list devices gives an empty list and still succeeds; an unknown output
    // number is what fails.
    if (output->devices)
        for (const OutputDevice& d : output->devices())
            out.push_back({OutputChoice{output, d.name}.text(), d.description});
    return ok(out);
}

bool KA_GetInfo(KA_INFO* info)
{
    if (!info)
        return fail(KA_ERROR_ILLPARAM, false);
    if (!Output::instance().initialised())
        return fail(KA_ERROR_INIT, false);
    const OutputFormat format = Output::instance().format();
    KA_INFO out{};
    out.freq = format.rate;
    out.latency = Output::instance().latencyMs();
    out.minbuf = out.latency;
    out.speakers = static_cast<uint32_t>(format.channels);
    out.format = OutputFormat::codeOf(format.sample);
    *info = out;
    return ok(true);
}

bool KA_SetOutputFormat(uint32_t freq, uint32_t chans, uint32_t format)
{
    if (!Output::instance().initialised())
        return fail(KA_ERROR_INIT, false);
    // Zero passes as "no rate given"; other values must lie within 1000 to 1536000.
    if (freq != 0 && (freq < 1000 || freq > 1536000))
        return fail(KA_ERROR_FREQ, false);
    if (chans > 32)
        return fail(KA_ERROR_ILLPARAM, false);
    // Code 0 gives an empty optional without being an error, so the next test needs both values to
    // recognise an unknown code.
    const std::optional<SampleFormat> sample = format ? OutputFormat::ofCode(format) : std::nullopt;
    if (format && !sample)
        return fail(KA_ERROR_FORMAT, false);
    // Reached when all three arguments have passed, so a refused call leaves the output's format
    // as it was.
    Output::instance().setFormat(freq, static_cast<int>(chans), sample);
    return ok(true);
}

std::string KA_DeviceFailure() { return Output::instance().failure(); }

// Numbers out of range are pulled to the nearest limit in the cases that have one, not refused. An
// unknown option fails without changing anything.
bool KA_SetConfig(uint32_t option, uint32_t value)
{
    auto& c = AudioConfig::instance();
    switch (option) {
    case KA_CONFIG_BUFFER:
        // A value of 5 is stored as 10 and 9000 as 5000, so KA_GetConfig() may return something
        // other than what was set.
        c.bufferMs = std::clamp<uint32_t>(value, 10, 5000);
        break;
    case KA_CONFIG_NET_TIMEOUT:
        // Zero becomes 1, so the stored timeout is at least one millisecond.
        c.netTimeoutMs = std::max<uint32_t>(value, 1);
        break;
    case KA_CONFIG_OPEN_TIMEOUT:
        OpenInterrupt::setTimeoutMs(value);
        break;
    case KA_CONFIG_NET_BUFFER:
        c.netBufferMs = std::clamp<uint32_t>(value, 50, 60000);
        break;
    case KA_CONFIG_NET_PREBUF:
        c.netPrebufPercent = std::min<uint32_t>(value, 100);
        break;
    case KA_CONFIG_NET_PLAYLIST:
        c.netPlaylist = value;
        break;
    case KA_CONFIG_DEV_DEFAULT:
        c.devDefault = value;
        break;
    case KA_CONFIG_NOSOUND_SPEED:
        c.noSoundSpeed = value;
        // Storing the number doesn't reach an output that is waiting, so it is woken to go on with
        // the new speed.
        Output::instance().wake();
        break;
    case KA_CONFIG_DSD_FREQ:
        // dsdPcmRate() reads this when a stream is opened, so a change counts for streams opened
        // afterwards.
        c.dsdFreq = value;
        break;
    default:
        return fail(KA_ERROR_ILLTYPE, false);
    }
    return ok(true);
}

uint32_t KA_GetConfig(uint32_t option)
{
    auto& c = AudioConfig::instance();
    switch (option) {
    case KA_CONFIG_BUFFER:
        // load() is needed here: ok() takes its argument by value, and an atomic can't be copied.
        return ok(c.bufferMs.load());
    case KA_CONFIG_NET_TIMEOUT:
        return ok(c.netTimeoutMs.load());
    case KA_CONFIG_OPEN_TIMEOUT:
        return ok(OpenInterrupt::timeoutMs());
    case KA_CONFIG_NET_BUFFER:
        return ok(c.netBufferMs.load());
    case KA_CONFIG_NET_PREBUF:
        return ok(c.netPrebufPercent.load());
    case KA_CONFIG_NET_PLAYLIST:
        return ok(c.netPlaylist.load());
    case KA_CONFIG_DEV_DEFAULT:
        return ok(c.devDefault.load());
    case KA_CONFIG_NOSOUND_SPEED:
        return ok(c.noSoundSpeed.load());
    case KA_CONFIG_DSD_FREQ:
        return ok(c.dsdFreq.load());
    default:
        return fail(KA_ERROR_ILLTYPE, kFail32);
    }
}

// The options here take text; a null `value` stores an empty string, by way of textOf().
bool KA_SetConfigPtr(uint32_t option, const void* value)
{
    auto& c = AudioConfig::instance();
    switch (option) {
    case KA_CONFIG_NET_AGENT:
        c.setAgent(textOf(value));
        break;
    case KA_CONFIG_DEVICE_NAME:
        c.setDeviceName(textOf(value));
        break;
    case KA_CONFIG_NET_CAINFO:
        c.setCaInfo(textOf(value));
        break;
    case KA_CONFIG_MEDIA_NAME:
        Output::instance().setMediaName(textOf(value));
        break;
    default:
        return fail(KA_ERROR_ILLTYPE, false);
    }
    return ok(true);
}

// ---------------------------------------------------------------- add-ons

KA_HPLUGIN KA_PluginLoad(const char* file, uint32_t)
{
    if (!file)
        return fail(KA_ERROR_FILEOPEN, 0u);
    int error = KA_OK;
    const KA_HPLUGIN h = AddonRegistry::instance().load(file, error);
    // A zero handle means the load failed, and `error` then says why.
    return h ? ok(h) : fail(error, 0u);
}

const KA_PLUGININFO* KA_PluginGetInfo(KA_HPLUGIN handle)
{
    const KA_PLUGININFO* info = AddonRegistry::instance().info(handle);
    // The type is spelled out because a bare nullptr would be deduced as its own type and not as a
    // pointer to the info.
    return info ? ok(info) : fail<const KA_PLUGININFO*>(KA_ERROR_HANDLE, nullptr);
}

bool KA_PluginFree(KA_HPLUGIN handle)
{
    return AddonRegistry::instance().unload(handle) ? ok(true) : fail(KA_ERROR_HANDLE, false);
}

std::string KA_PrivateLibraryDir() { return AddonRegistry::privateLibraryDir(); }

std::vector<std::string> KA_FileExtensions() { return playableExtensions(); }

std::vector<std::string> KA_FileMimeTypes() { return playableMimeTypes(); }

void KA_SetPlaylistTypes(std::vector<std::string> mimeTypes, std::vector<std::string> extensions)
{
    NetPlaylist::setTypes(std::move(mimeTypes), std::move(extensions));
}

// ---------------------------------------------------------------- streams

KA_HSTREAM KA_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags)
{
    // The output must exist first, as its rate is also the last fallback in dsdPcmRate().
    if (!Output::instance().initialised())
        return fail(KA_ERROR_INIT, 0u);
    int error = KA_OK;
    auto input = openInput(mem, file, offset, length, error);
    if (!input)
        return fail(error, 0u);
    DecodeOptions options;
    options.dsdRate = dsdPcmRate(0);
    auto source = openDecoder(std::move(input), options, error);
    // With `mem` set the pointer leads to audio bytes and not to text, so no name may be read from
    // it.
    const std::string name = mem ? std::string() : std::string(static_cast<const char*>(file));
    // The DoP flags are dropped because this path doesn't ask the decoder for DoP; a channel
    // keeping them would claim a format it doesn't have.
    if (source)
        return registerChannel(std::move(source), flags & ~(KA_DSD_DOP | KA_DSD_DOP_AA), name, nullptr, 0);
    // Add-ons get their turn when the built-in decoders don't know the format; other errors are
    // returned as they are. They open by path, so memory streams can't go to them.
    if (!mem && error == KA_ERROR_FILEFORM) {
        KA_HPLUGIN plugin = 0;
        auto addonSource = AddonRegistry::instance().open(name, plugin);
        if (addonSource)
            return registerChannel(std::move(addonSource), flags & ~(KA_DSD_DOP | KA_DSD_DOP_AA), name, nullptr,
                                   plugin);
    }
    // If no add-on takes the file either, `error` still holds the built-in decoders' answer.
    return fail(error, 0u);
}

// Tells whether the built-in decoders can open the file, within a limit of bytes and time. No
// channel is made and no add-on is asked.
bool KA_ProbeFile(const char* file, uint64_t maxBytes, uint32_t timeoutMs)
{
    int error = KA_OK;
    auto input = openInput(false, file, 0, 0, error);
    if (!input)
        return fail(error, false);
    // The clock starts after the file has been opened, so that step isn't counted in `timeoutMs`.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The byte limit is capped before the cast, since a value above INT64_MAX would turn negative.
    auto probe = std::make_unique<ProbeInput>(std::move(input),
                                              static_cast<int64_t>(std::min<uint64_t>(maxBytes, INT64_MAX)), deadline);
    DecodeOptions options;
    // Probing also works before KA_Init(); the DSD rate then keeps its default, as there is no
    // output to take one from.
    if (Output::instance().initialised())
        options.dsdRate = dsdPcmRate(0);
    // The decoder is a temporary and is destroyed as soon as the test is done, and the input it
    // was given is not kept here.
    if (openDecoder(std::move(probe), options, error))
        return ok(true);
    // A read cut off by the deadline can look like a bad format to the decoder, so the clock is
    // checked before its error is believed.
    if (std::chrono::steady_clock::now() >= deadline)
        return fail(KA_ERROR_TIMEOUT, false);
    return fail(error, false);
}

// The unnamed number is ignored. `proc` and `user` are handed on to the net stream.
KA_HSTREAM KA_StreamCreateURL(const char* url, uint32_t, uint32_t flags, KA_DOWNLOADPROC proc, void* user)
{
    if (!Output::instance().initialised())
        return fail(KA_ERROR_INIT, 0u);
    if (!url)
        return fail(KA_ERROR_FILEOPEN, 0u);
    int error = KA_OK;
    auto net = NetStream::open(url, flags, proc, user, error);
    if (!net)
        return fail(error, 0u);
    auto source = NetStream::makeSource(net, error);
    if (!source) {
        // The stream was already opened, so it is told to stop before the failure is returned.
        net->abort();
        return fail(error, 0u);
    }
    // The channel gets the net stream as well as the source, so later calls can ask it for tags
    // and file positions. The URL serves as the channel's name.
    return registerChannel(std::move(source), flags & ~(KA_DSD_DOP | KA_DSD_DOP_AA), url, net, 0);
}

KA_HSTREAM KA_DSD_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags,
                                   uint32_t freq)
{
    if (!Output::instance().initialised())
        return fail(KA_ERROR_INIT, 0u);
    int error = KA_OK;
    auto input = openInput(mem, file, offset, length, error);
    if (!input)
        return fail(error, 0u);
    const std::string name = mem ? std::string() : std::string(static_cast<const char*>(file));
    DecodeOptions options;
    // Either of the two flags asks the decoder for DoP.
    options.dop = (flags & (KA_DSD_DOP | KA_DSD_DOP_AA)) != 0;
    options.dsdRate = dsdPcmRate(freq);
    auto source = openDecoder(std::move(input), options, error);
    if (!source)
        return fail(error, 0u);
    // Returns before the DSD test below. Unlike in KA_StreamCreateFile() the DoP flags stay on the
    // channel, which is also marked as float.
    if (options.dop)
        return registerChannel(std::move(source), flags | KA_SAMPLE_FLOAT, name, nullptr, 0);
    // A file that decodes well but isn't DSD is refused here, while KA_StreamCreateFile() would
    // accept it.
    if (!source->format().dsd)
        return fail(KA_ERROR_FILEFORM, 0u);
    return registerChannel(std::move(source), flags, name, nullptr, 0);
}

void KA_CancelOpens() { OpenInterrupt::cancelAll(); }

bool KA_StreamFree(KA_HSTREAM handle)
{
    // Taken out of the registry first, so new calls no longer find the handle and a second free
    // fails. The local pointer keeps the channel alive for the steps below.
    auto c = Registry::instance().takeChannel(handle);
    if (!c)
        return fail(KA_ERROR_HANDLE, false);
    c->shutdown();
    Output::instance().remove(c.get());
    // The channel's syncs go last, after it has been shut down and has left the output.
    SyncDispatcher::instance().removeChannel(handle);
    return ok(true);
}

uint64_t KA_StreamGetFilePosition(KA_HSTREAM handle, uint32_t mode)
{
    return withChannel(handle, kFail64, [&](Channel& c) {
        // A value below zero stands for "not known".
        int64_t v = -1;
        int error = KA_ERROR_NOTAVAIL;
        if (NetStream* net = c.net()) {
            // The channel answers this mode itself; the other modes go to the net stream, which
            // sets `error`.
            if (mode == KA_FILEPOS_BUFFERING) {
                v = c.bufferingRemaining();
                error = KA_OK;
            } else {
                v = net->filePosition(mode, error);
            }
        } else {
            error = KA_OK;
            switch (mode) {
            case KA_FILEPOS_CURRENT:
                v = static_cast<int64_t>(c.bytesConsumed());
                break;
            // A local file has nothing left to download, so these three positions are all the
            // file's size.
            case KA_FILEPOS_DOWNLOAD:
            case KA_FILEPOS_END:
            case KA_FILEPOS_SIZE:
                v = c.fileSize();
                break;
            case KA_FILEPOS_CONNECTED:
            // These ask about a connection, which a channel without a net stream doesn't have.
            case KA_FILEPOS_BUFFER:
                error = KA_ERROR_NOTFILE;
                break;
            case KA_FILEPOS_BUFFERING:
                error = KA_ERROR_NOTAVAIL;
                break;
            default:
                error = KA_ERROR_ILLTYPE;
                break;
            }
            // An unknown size must become an error here; the cast to unsigned below would turn it
            // into a huge number.
            if (error == KA_OK && v < 0)
                error = KA_ERROR_NOTAVAIL;
        }
        if (error != KA_OK)
            return fail(error, kFail64);
        return ok(static_cast<uint64_t>(v));
    });
}

// ---------------------------------------------------------------- channels

bool KA_ChannelPlay(KA_HANDLE handle, bool restart)
{
    return withChannel(handle, false, [&](Channel& c) {
        const int e = c.play(restart);
        if (e != KA_OK)
            return fail(e, false);
        // The output may be waiting with nothing to play, so it is woken to notice the started
        // channel.
        Output::instance().wake();
        return ok(true);
    });
}

bool KA_ChannelPause(KA_HANDLE handle)
{
    return withChannel(handle, false, [&](Channel& c) {
        const int e = c.pause();
        if (e != KA_OK)
            return fail(e, false);
        Output::instance().wake();
        return ok(true);
    });
}

bool KA_ChannelStop(KA_HANDLE handle)
{
    return withChannel(handle, false, [&](Channel& c) {
        // Has to be read before stop(), which changes the state that outputHolds() looks at.
        const bool held = outputHolds(c);
        c.stop();
        // If the output still held sound of this channel it must drop it, or the channel would be
        // heard after its stop. Otherwise a wake is enough.
        if (held)
            Output::instance().discard();
        else
            Output::instance().wake();
        return ok(true);
    });
}

uint32_t KA_ChannelIsActive(KA_HANDLE handle)
{
    // An unknown handle also reads as stopped; the error code tells the two apart.
    return withChannel(handle, KA_ACTIVE_STOPPED, [&](Channel& c) { return ok(c.state()); });
}

bool KA_ChannelGetInfo(KA_HANDLE handle, KA_CHANNELINFO* info)
{
    return withChannel(handle, false, [&](Channel& c) {
        // The handle is checked before the pointer, so a call with both wrong reports
        // KA_ERROR_HANDLE.
        if (!info)
            return fail(KA_ERROR_ILLPARAM, false);
        c.fillInfo(*info);
        return ok(true);
    });
}

bool KA_ChannelSetAttribute(KA_HANDLE handle, uint32_t attrib, float value)
{
    return withChannel(handle, false, [&](Channel& c) {
        float was = 0;
        // The old value is read for volume, pan and gain alone. For other attributes `level` is
        // false and the output keeps what it holds.
        const bool level = (attrib == KA_ATTRIB_VOL || attrib == KA_ATTRIB_PAN || attrib == KA_ATTRIB_GAIN) &&
                           c.getAttribute(attrib, was) == KA_OK;
        const int e = c.setAttribute(attrib, value);
        if (e != KA_OK)
            return fail(e, false);
        float now = was;
        // The value is read back, as the channel may store something other than what was asked.
        // Setting a volume of 0.5 over 0.5 changes nothing, so no sound is discarded.
        if (level && c.getAttribute(attrib, now) == KA_OK && now != was && outputHolds(c))
            Output::instance().discard(true); // heard now, not after what the output holds
        return ok(true);
    });
}

bool KA_ChannelGetAttribute(KA_HANDLE handle, uint32_t attrib, float* value)
{
    return withChannel(handle, false, [&](Channel& c) {
        if (!value)
            return fail(KA_ERROR_ILLPARAM, false);
        // Read into a local first, so a failing call leaves the caller's float as it was.
        float v = 0;
        const int e = c.getAttribute(attrib, v);
        if (e != KA_OK)
            return fail(e, false);
        *value = v;
        return ok(true);
    });
}

uint64_t KA_ChannelGetPosition(KA_HANDLE handle, uint32_t mode)
{
    return withChannel(handle, kFail64, [&](Channel& c) {
        // Positions are given in bytes alone; other modes fail.
        if (mode != KA_POS_BYTE)
            return fail(KA_ERROR_NOTAVAIL, kFail64);
        return ok(c.position());
    });
}

bool KA_ChannelSetPosition(KA_HANDLE handle, uint64_t pos, uint32_t mode)
{
    return withChannel(handle, false, [&](Channel& c) {
        int e;
        // KA_POS_BYTE moves the playing position, while KA_POS_END sets where the channel ends.
        if (mode == KA_POS_BYTE)
            e = c.setPosition(pos);
        else if (mode == KA_POS_END)
            e = c.setEnd(pos);
        else
            e = KA_ERROR_NOTAVAIL;
        if (e != KA_OK)
            return fail(e, false);
        // After a seek the held sound belongs to the old position and is dropped. A new end leaves
        // it in place and just wakes the output.
        if (mode == KA_POS_BYTE && outputHolds(c))
            Output::instance().discard();
        else
            Output::instance().wake();
        return ok(true);
    });
}

uint64_t KA_ChannelGetLength(KA_HANDLE handle, uint32_t mode)
{
    return withChannel(handle, kFail64, [&](Channel& c) {
        if (mode != KA_POS_BYTE)
            return fail(KA_ERROR_NOTAVAIL, kFail64);
        const int64_t len = c.lengthBytes();
        // A negative length means it isn't known, which is reported as an error and not as a
        // number.
        return len < 0 ? fail(KA_ERROR_NOTAVAIL, kFail64) : ok(static_cast<uint64_t>(len));
    });
}

double KA_ChannelBytes2Seconds(KA_HANDLE handle, uint64_t pos)
{
    return withChannel(handle, -1.0, [&](Channel& c) {
        // This is what KA_ChannelGetPosition() and KA_ChannelGetLength() return on failure, so
        // passing their result straight in fails here too.
        if (pos == kFail64)
            return fail(KA_ERROR_ILLPARAM, -1.0);
        // The integer division drops a partial frame: with 8-byte frames position 1003 counts as
        // 125 frames, which at 44100 Hz is about 0.0028 seconds.
        const double frames = static_cast<double>(pos / static_cast<uint64_t>(c.frameBytes()));
        return ok(frames / c.format().rate);
    });
}

uint64_t KA_ChannelSeconds2Bytes(KA_HANDLE handle, double pos)
{
    return withChannel(handle, kFail64, [&](Channel& c) {
        // Written as a negation so that NaN fails too; `pos < 0` would let it through. The upper
        // limit keeps the frame count well within 64 bits.
        if (!(pos >= 0) || pos > 1e9)
            return fail(KA_ERROR_ILLPARAM, kFail64);
        // The small addition makes up for rounding: a product of 44099.999999999993 becomes frame
        // 44100 and not 44099.
        const uint64_t frames = static_cast<uint64_t>(pos * c.format().rate + 1e-9);
        // Multiplying whole frames keeps the result on a frame boundary.
        return ok(frames * static_cast<uint64_t>(c.frameBytes()));
    });
}

KA_HSYNC KA_ChannelSetSync(KA_HANDLE handle, uint32_t type, uint64_t param, KA_SYNCPROC proc, void* user)
{
    // The channel itself isn't used, but the lookup makes sure the handle exists before a sync is
    // tied to it.
    return withChannel(handle, 0u, [&](Channel&) {
        // KA_SYNC_ONETIME is a flag on top of the type, so it is masked out for the check and
        // passed on in `type`.
        const uint32_t base = type & ~KA_SYNC_ONETIME;
        if (base != KA_SYNC_POS && base != KA_SYNC_END && base != KA_SYNC_META && base != KA_SYNC_STALL &&
            base != KA_SYNC_DEV_FAIL)
            return fail(KA_ERROR_ILLTYPE, 0u);
        if (!proc)
            return fail(KA_ERROR_ILLPARAM, 0u);
        return ok(SyncDispatcher::instance().add(handle, type, param, proc, user));
    });
}

bool KA_ChannelRemoveSync(KA_HANDLE handle, KA_HSYNC sync)
{
    return withChannel(handle, false, [&](Channel&) {
        return SyncDispatcher::instance().remove(handle, sync) ? ok(true) : fail(KA_ERROR_HANDLE, false);
    });
}

// The unnamed last number is ignored. The effect is built for the channel's own rate.
KA_HFX KA_ChannelSetFX(KA_HANDLE handle, uint32_t type, int)
{
    return withChannel(handle, 0u, [&](Channel& c) {
        std::unique_ptr<Effect> effect;
        if (type == KA_FX_VOLUME)
            effect = std::make_unique<VolumeEffect>(c.format().rate);
        else if (type == KA_FX_PARAMEQ)
            effect = std::make_unique<ParamEqEffect>(c.format().rate);
        else
            return fail(KA_ERROR_ILLTYPE, 0u);
        const KA_HFX fx = nextHandle();
        // Added to the channel before the registry learns the handle, so a call that finds it
        // there also finds the effect.
        c.addEffect(fx, std::move(effect));
        Registry::instance().addFx(fx, handle);
        return ok(fx);
    });
}

bool KA_ChannelRemoveFX(KA_HANDLE handle, KA_HFX fx)
{
    return withChannel(handle, false, [&](Channel& c) {
        // The channel is asked first, so an effect it doesn't have fails here and its registry
        // entry stays.
        if (!c.removeEffect(fx))
            return fail(KA_ERROR_HANDLE, false);
        Registry::instance().removeFx(fx);
        return ok(true);
    });
}

bool KA_FXGetParameters(KA_HFX handle, void* params)
{
    return withEffectChannel(handle, false, [&](Channel& c) {
        if (!params)
            return fail(KA_ERROR_ILLPARAM, false);
        // The false makes this a read into `params`; KA_FXSetParameters() passes true and the new
        // values as the last argument.
        const int e = c.effectParameters(handle, params, false, nullptr);
        return e == KA_OK ? ok(true) : fail(e, false);
    });
}

bool KA_FXSetParameters(KA_HFX handle, const void* params)
{
    return withEffectChannel(handle, false, [&](Channel& c) {
        if (!params)
            return fail(KA_ERROR_ILLPARAM, false);
        // The parameters of any effect, before and after, to tell a change.
        union Parameters {
            KA_FX_VOLUME_PARAM volume;
            KA_PARAMEQ band;
        };
        Parameters was;
        Parameters now;
        // Both are zeroed because the whole union is compared below: an effect filling just the
        // smaller struct would leave random bytes in the rest, which would look like a change.
        std::memset(&was, 0, sizeof was);
        std::memset(&now, 0, sizeof now);
        // Read before the write, since the old values can't be had afterwards.
        c.effectParameters(handle, &was, false, nullptr);
        const int e = c.effectParameters(handle, nullptr, true, params);
        if (e != KA_OK)
            return fail(e, false);
        c.effectParameters(handle, &now, false, nullptr);
        // A new equalizer or preamp is heard now, as a new volume is.
        if (std::memcmp(&was, &now, sizeof was) != 0 && outputHolds(c))
            Output::instance().discard(true);
        return ok(true);
    });
}

uint32_t KA_ChannelGetData(KA_HANDLE handle, void* buffer, uint32_t length)
{
    return withChannel(handle, kFail32, [&](Channel& c) {
        // A null buffer is accepted for KA_DATA_AVAILABLE, which asks how much is there and so
        // needs no room.
        if (!buffer && length != KA_DATA_AVAILABLE)
            return fail(KA_ERROR_ILLPARAM, kFail32);
        int error = KA_OK;
        const int64_t n = c.getData(buffer, length, error);
        // A negative count marks failure, with the reason in `error`; it must be caught before the
        // cast to unsigned.
        if (n < 0)
            return fail(error, kFail32);
        return ok(static_cast<uint32_t>(n));
    });
}

bool KA_ChannelSetNext(KA_HANDLE handle, KA_HSTREAM next)
{
    auto c = Registry::instance().channel(handle);
    if (!c)
        return fail(KA_ERROR_HANDLE, false);
    std::shared_ptr<Channel> n;
    // With `next` 0 the lookup is skipped and `n` stays null, which is passed on to setNext(). A
    // handle that isn't 0 has to exist.
    if (next && !(n = Registry::instance().channel(next)))
        return fail(KA_ERROR_HANDLE, false);
    const int e = c->setNext(n);
    if (e != KA_OK)
        return fail(e, false);
    Output::instance().wake();
    return ok(true);
}

bool KA_ChannelAwaitNext(KA_HANDLE handle)
{
    auto c = Registry::instance().channel(handle);
    if (!c)
        return fail(KA_ERROR_HANDLE, false);
    const int e = c->awaitNext();
    if (e != KA_OK)
        return fail(e, false);
    Output::instance().wake();
    return ok(true);
}

const char* KA_ChannelGetTags(KA_HANDLE handle, uint32_t tags)
{
    return withChannel(handle, static_cast<const char*>(nullptr), [&](Channel& c) {
        // The returned pointer leads into this buffer, so it holds until the same thread asks for
        // tags again or ends. Calls on other threads don't disturb it.
        thread_local std::string buffer;
        NetStream* net = c.net();
        // Tags come from the net stream, so a channel without one has none to give.
        if (!net)
            return fail<const char*>(KA_ERROR_NOTAVAIL, nullptr);
        if (!net->tags(tags, buffer))
            return fail<const char*>(KA_ERROR_NOTAVAIL, nullptr);
        return ok<const char*>(buffer.c_str());
    });
}

// ---------------------------------------------------------------- device facts

bool KA_GetOutputDevice(KA_OUTPUTDEVICE* info)
{
    if (!info)
        return fail(KA_ERROR_ILLPARAM, false);
    // Tested apart from the facts below, so the caller gets a reason in words for this case as
    // well.
    if (!Output::instance().initialised())
        return failSaying(KA_ERROR_INIT, "the audio output is not initialised", false);
    // Filled here and copied at the end, so a failure halfway doesn't leave partial facts with the
    // caller.
    KA_OUTPUTDEVICE out{};
    std::string why;
    if (!Output::instance().facts(out, why))
        return failSaying(KA_ERROR_DEVICE, why, false);
    *info = out;
    return ok(true);
}

std::string KA_NoSoundReason() { return Output::instance().noSoundReason(); }

int KA_GetOutputFormats(KA_OUTPUTFORMAT* formats, int max)
{
    std::vector<KA_OUTPUTFORMAT> found;
    std::string why;
    if (!Output::instance().exactFormats(found, why))
        return failSaying(KA_ERROR_DEVICE, why, -1);
    // A null array just asks for the count.
    if (formats)
        for (int i = 0; i < max && i < static_cast<int>(found.size()); ++i)
            formats[i] = found[static_cast<size_t>(i)];
    // The number found, not the number written: with 12 formats and `max` 8 it writes 8 and
    // returns 12, so the caller can tell that its array was too small.
    return ok(static_cast<int>(found.size()));
}

} // namespace kavio
