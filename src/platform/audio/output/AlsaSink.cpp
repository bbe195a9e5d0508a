// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/output/AlsaSink.h"

#include "platform/audio/output/AlsaErrorHandler.h"
#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/output/Outputs.h"
#include "platform/log/Logger.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kavio::audio {

namespace {

const Logger& log()
{
    static const Logger l("AudioOutput");
    return l;
}

snd_pcm_format_t alsaFormat(SampleFormat s)
{
    switch (s) {
    case SampleFormat::s16:
        return SND_PCM_FORMAT_S16_LE;
    case SampleFormat::s24p:
        return SND_PCM_FORMAT_S24_3LE;
    case SampleFormat::s24:
        return SND_PCM_FORMAT_S24_LE;
    case SampleFormat::s32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_FLOAT_LE;
    }
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::vector<std::string> cardIds()
{
    std::vector<std::string> ids;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        if (card >= static_cast<int>(ids.size()))
            ids.resize(static_cast<size_t>(card) + 1);
        snd_ctl_t* ctl = nullptr;
        const std::string hw = "hw:" + std::to_string(card);
        if (snd_ctl_open(&ctl, hw.c_str(), 0) == 0) {
            snd_ctl_card_info_t* info = nullptr;
            snd_ctl_card_info_alloca(&info);
            if (snd_ctl_card_info(ctl, info) == 0)
                ids[static_cast<size_t>(card)] = snd_ctl_card_info_get_id(info);
            snd_ctl_close(ctl);
        }
    }
    return ids;
}

int firstCard()
{
    int card = -1;
    if (snd_card_next(&card) < 0)
        return -1;
    return card;
}

uint32_t maxHardwareRate(int card)
{
    snd_pcm_t* pcm = nullptr;
    const std::string hw = "hw:" + std::to_string(card) + ",0";
    if (snd_pcm_open(&pcm, hw.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return 0; // busy or gone: the highest rate is not known
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    unsigned rate = 0;
    if (snd_pcm_hw_params_any(pcm, params) >= 0)
        snd_pcm_hw_params_get_rate_max(params, &rate, nullptr);
    snd_pcm_close(pcm);
    return rate;
}

std::string pcmName(const std::string& device) { return device.empty() ? std::string("default") : device; }

} // namespace

namespace {

// A device that takes back what it holds (a seek, a stop or a new volume
// rewinds it, so none of them waits for the buffer) holds this much in
// three periods: the output thread wakes five times a second. A rewind
// leaves the writes out of step with the device's periods, so that the
// device may hold little more than the margin when the thread wakes: the
// third period is what it then still holds. A device that can't rewind keeps
// the configured buffer in two periods, so that a change is heard after at
// most that long.
constexpr uint32_t kRewindingBufferMs = 600;
constexpr unsigned kRewindingPeriods = 3;
// What a rewind leaves of what the device holds: the device may be about to
// play it, and the output thread renders again meanwhile.
constexpr int64_t kRewindMarginMs = 50;
// A device that takes no frame for this long has stopped.
constexpr int kStalledMs = 10000;

// Sets the hardware parameters of `pcm` for `request`, `bufferUs` long in
// `periods` periods; fills `format` and `bufferUs` with what it took.
bool configure(snd_pcm_t* pcm, const OutputRequest& request, unsigned& bufferUs, unsigned periods, OutputFormat& format,
               snd_pcm_uframes_t& period, std::string& why)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int r;
    if ((r = snd_pcm_hw_params_any(pcm, hw)) < 0 ||
        (r = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) {
        why = snd_strerror(r);
        return false;
    }
    std::vector<SampleFormat> candidates = request.samples;
    if (!request.exact)
        for (SampleFormat s :
             {SampleFormat::f32, SampleFormat::s32, SampleFormat::s16, SampleFormat::s24p, SampleFormat::s24})
            if (std::find(candidates.begin(), candidates.end(), s) == candidates.end())
                candidates.push_back(s);
    std::optional<SampleFormat> chosen;
    for (SampleFormat s : candidates)
        if (snd_pcm_hw_params_test_format(pcm, hw, alsaFormat(s)) == 0) {
            chosen = s;
            break;
        }
    if (!chosen || snd_pcm_hw_params_set_format(pcm, hw, alsaFormat(*chosen)) < 0) {
        why = "no usable sample format";
        return false;
    }
    unsigned channels = static_cast<unsigned>(request.channels);
    if (request.exact) {
        if ((r = snd_pcm_hw_params_set_channels(pcm, hw, channels)) < 0) {
            why = snd_strerror(r);
            return false;
        }
    } else if ((r = snd_pcm_hw_params_set_channels_near(pcm, hw, &channels)) < 0) {
        why = snd_strerror(r);
        return false;
    }
    unsigned rate = request.rate;
    if (request.exact) {
        // Bit-exact: the rate must be the stream's own, never resampled.
        snd_pcm_hw_params_set_rate_resample(pcm, hw, 0);
        if (snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) < 0) {
            why = "the device does not take the rate";
            return false;
        }
    } else if ((r = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr)) < 0) {
        why = snd_strerror(r);
        return false;
    }
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, nullptr);
    // The output thread wakes once a period, and the others stay queued
    // while the next is mixed.
    unsigned periodUs = bufferUs / periods;
    snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, nullptr);
    if ((r = snd_pcm_hw_params(pcm, hw)) < 0) {
        why = snd_strerror(r);
        return false;
    }
    format = OutputFormat{rate, static_cast<int>(channels), *chosen};
    period = 0;
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    return true;
}

// Whether ALSA's file plug-in is on the way of `pcm` (set up): it keeps
// whatever it is given, silence before the start too.
bool writesAFile(snd_pcm_t* pcm)
{
    if (snd_pcm_type(pcm) == SND_PCM_TYPE_FILE)
        return true;
    snd_output_t* out = nullptr;
    if (snd_output_buffer_open(&out) < 0)
        return true;
    char* text = nullptr;
    const bool file = snd_pcm_dump(pcm, out) < 0 || snd_output_buffer_string(out, &text) <= 0 || !text ||
                      std::strstr(text, "File PCM") != nullptr;
    snd_output_close(out);
    return file;
}

// Whether `pcm` (set up, nothing written) takes back frames it holds: some
// say they do and keep them all the same (a sound server's plug-in has sent
// them on), so it is tried before the device starts, with silence: after a
// rewind the device must hold that much less. It is left as it was.
bool takesBack(snd_pcm_t* pcm, const OutputFormat& format)
{
    constexpr snd_pcm_uframes_t kTried = 1024;
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_t* held = nullptr;
    snd_pcm_sw_params_alloca(&held);
    snd_pcm_uframes_t boundary = 0;
    if (snd_pcm_sw_params_current(pcm, sw) < 0 || snd_pcm_sw_params_get_boundary(sw, &boundary) < 0)
        return false;
    snd_pcm_sw_params_copy(held, sw);
    if (snd_pcm_sw_params_set_start_threshold(pcm, held, boundary) < 0 || snd_pcm_sw_params(pcm, held) < 0)
        return false;
    const std::vector<uint8_t> silence(kTried * static_cast<size_t>(format.frameBytes()), 0);
    bool rewinds = false;
    snd_pcm_sframes_t before = 0;
    snd_pcm_sframes_t after = 0;
    if (snd_pcm_writei(pcm, silence.data(), kTried) == static_cast<snd_pcm_sframes_t>(kTried) &&
        snd_pcm_delay(pcm, &before) == 0 && snd_pcm_rewindable(pcm) >= static_cast<snd_pcm_sframes_t>(kTried)) {
        const snd_pcm_sframes_t back = snd_pcm_rewind(pcm, kTried / 2);
        rewinds = back == static_cast<snd_pcm_sframes_t>(kTried / 2) && snd_pcm_delay(pcm, &after) == 0 &&
                  before - after == back;
    }
    snd_pcm_drop(pcm);
    snd_pcm_prepare(pcm);
    return snd_pcm_sw_params(pcm, sw) == 0 && rewinds;
}

} // namespace

std::unique_ptr<AlsaSink> AlsaSink::open(const OutputRequest& request, std::string& why)
{
    AlsaErrorHandler::install();
    std::unique_ptr<AlsaSink> sink(new AlsaSink());
    sink->name_ = pcmName(request.device);
    int r = snd_pcm_open(&sink->pcm_, sink->name_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (r < 0) {
        sink->pcm_ = nullptr;
        why = snd_strerror(r);
        return nullptr;
    }
    snd_pcm_t* pcm = sink->pcm_;
    const unsigned configuredUs = std::max<uint32_t>(20, request.bufferMs) * 1000;
    // Bit-exact output is never taken back (nothing would render it again).
    unsigned bufferUs = request.exact ? configuredUs : std::max<unsigned>(configuredUs, kRewindingBufferMs * 1000);
    snd_pcm_uframes_t period = 0;
    if (!configure(pcm, request, bufferUs, request.exact ? 2 : kRewindingPeriods, sink->format_, period, why))
        return nullptr;
    sink->rewinds_ = !request.exact && !writesAFile(pcm) && takesBack(pcm, sink->format_);
    if (!request.exact && !sink->rewinds_) {
        bufferUs = configuredUs;
        if (!configure(pcm, request, bufferUs, 2, sink->format_, period, why))
            return nullptr;
    }
    sink->latencyMs_ = bufferUs / 1000;
    sink->exclusive_ = request.exact || sink->name_.rfind("hw:", 0) == 0;
    if (period > 0)
        sink->periodFrames_ = static_cast<int64_t>(period);
    sink->marginFrames_ = static_cast<int64_t>(sink->format_.rate) * kRewindMarginMs / 1000;
    // Writes wait in poll(), beside the descriptor interrupt() wakes.
    sink->wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (sink->wake_ < 0 || (r = snd_pcm_nonblock(pcm, 1)) < 0) {
        why = sink->wake_ < 0 ? std::string(std::strerror(errno)) : std::string(snd_strerror(r));
        return nullptr;
    }
    return sink;
}

AlsaSink::~AlsaSink()
{
    if (pcm_) {
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }
    if (wake_ >= 0)
        ::close(wake_);
}

bool AlsaSink::waitForRoom(bool& interrupted)
{
    const int count = snd_pcm_poll_descriptors_count(pcm_);
    if (count <= 0)
        return false;
    fds_.resize(static_cast<size_t>(count) + 1);
    if (snd_pcm_poll_descriptors(pcm_, fds_.data(), static_cast<unsigned>(count)) != count)
        return false;
    fds_[static_cast<size_t>(count)] = pollfd{wake_, POLLIN, 0};
    const int n = ::poll(fds_.data(), fds_.size(), kStalledMs);
    if (n < 0)
        return errno == EINTR;
    if (n == 0) {
        log().error("The ALSA device %@ took no frames for %@ s", {name_, kStalledMs / 1000});
        return false;
    }
    if (fds_[static_cast<size_t>(count)].revents & POLLIN) {
        uint64_t ticks = 0;
        if (::read(wake_, &ticks, sizeof ticks) == static_cast<ssize_t>(sizeof ticks))
            interrupted = true;
    }
    // Its plug-ins see what woke it (some read their own descriptors here).
    unsigned short revents = 0;
    snd_pcm_poll_descriptors_revents(pcm_, fds_.data(), static_cast<unsigned>(count), &revents);
    return true;
}

bool AlsaSink::write(const void* frames, int64_t count)
{
    const int64_t frameBytes = format_.frameBytes();
    const uint8_t* p = static_cast<const uint8_t*>(frames);
    int64_t left = count;
    if (!kept_.empty()) {
        // What an interrupted write kept goes first.
        kept_.insert(kept_.end(), p, p + count * frameBytes);
        p = kept_.data();
        left = static_cast<int64_t>(kept_.size()) / frameBytes;
    }
    const uint8_t* const begin = p;
    // An interrupted write keeps at most this much for the next.
    const int64_t keepAtMost = 2 * std::max<int64_t>(periodFrames_, 1);
    bool interrupted = false;
    bool ok = true;
    int retries = 0;
    while (left > 0) {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, static_cast<snd_pcm_uframes_t>(left));
        if (n == -EAGAIN || n == 0) {
            if (interrupted && left <= keepAtMost)
                break;
            if (!waitForRoom(interrupted)) {
                ok = false;
                break;
            }
            if (interrupted && left <= keepAtMost)
                break;
            continue;
        }
        if (n < 0) {
            if (++retries > 5 || snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
                ok = false;
                break;
            }
            continue;
        }
        p += n * frameBytes;
        left -= n;
    }
    const size_t sent = static_cast<size_t>(p - begin);
    if (!kept_.empty())
        kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(sent));
    else if (left > 0)
        kept_.assign(p, p + left * frameBytes);
    if (!ok)
        kept_.clear();
    return ok;
}

bool AlsaSink::drain()
{
    // Waits until it has played all: with what was kept, in blocking mode.
    snd_pcm_nonblock(pcm_, 0);
    bool ok = true;
    const int64_t frameBytes = format_.frameBytes();
    for (size_t at = 0; ok && at < kept_.size();) {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, kept_.data() + at,
                                                   static_cast<snd_pcm_uframes_t>((kept_.size() - at) / frameBytes));
        if (n < 0)
            ok = snd_pcm_recover(pcm_, static_cast<int>(n), 1) == 0;
        else
            at += static_cast<size_t>(n * frameBytes);
    }
    kept_.clear();
    ok = ok && snd_pcm_drain(pcm_) == 0;
    snd_pcm_nonblock(pcm_, 1);
    // Drained, the device waits in its set-up state: ready it for the next write.
    return ok && snd_pcm_prepare(pcm_) == 0;
}

bool AlsaSink::pause(bool paused)
{
    const snd_pcm_state_t state = snd_pcm_state(pcm_);
    if (paused == (state == SND_PCM_STATE_PAUSED))
        return true;
    if (paused && state != SND_PCM_STATE_RUNNING)
        return true; // nothing plays: nothing to hold
    return snd_pcm_pause(pcm_, paused ? 1 : 0) == 0;
}

int64_t AlsaSink::delay()
{
    const int64_t kept = static_cast<int64_t>(kept_.size()) / format_.frameBytes();
    snd_pcm_sframes_t d = 0;
    if (snd_pcm_delay(pcm_, &d) < 0 || d < 0)
        return kept;
    return d + kept;
}

int64_t AlsaSink::drop()
{
    const int64_t kept = static_cast<int64_t>(kept_.size()) / format_.frameBytes();
    kept_.clear();
    if (!rewinds_)
        return kept > 0 ? kept : -1;
    // Back to what the device is about to play: the rest is rendered again.
    // Where the device is now first (a plug-in's rewindable count may be as
    // of its last update), and never more than it holds.
    snd_pcm_sframes_t held = 0;
    if (snd_pcm_avail(pcm_) < 0 || snd_pcm_delay(pcm_, &held) < 0)
        return kept;
    const snd_pcm_sframes_t can = std::min(snd_pcm_rewindable(pcm_), held);
    if (can <= marginFrames_)
        return kept;
    const snd_pcm_sframes_t back = snd_pcm_rewind(pcm_, static_cast<snd_pcm_uframes_t>(can - marginFrames_));
    return kept + std::max<snd_pcm_sframes_t>(0, back);
}

void AlsaSink::interrupt()
{
    if (wake_ < 0)
        return;
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
        // Already woken (the counter is full): nothing more to tell.
    }
}

std::string AlsaSink::driverOfCard(const std::string& cardsText, int card)
{
    // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH"
    std::istringstream in(cardsText);
    std::string line;
    while (std::getline(in, line)) {
        size_t i = 0;
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t j = i;
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j])))
            ++j;
        if (j == i || j - i > 3 || std::stoi(line.substr(i, j - i)) != card)
            continue;
        const size_t colon = line.find("]: ", j);
        if (colon == std::string::npos)
            continue;
        const size_t start = colon + 3;
        const size_t dash = line.find(" - ", start);
        return line.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
    }
    return {};
}

uint32_t AlsaSink::transportOf(const std::string& driver, const std::string& cardId)
{
    const std::string d = lower(driver);
    const std::string id = lower(cardId);
    if (d.find("usb") != std::string::npos)
        return KA_TRANSPORT_USB;
    if (d.find("blue") != std::string::npos || id.find("blue") != std::string::npos)
        return KA_TRANSPORT_BLUETOOTH;
    if (id.find("hdmi") != std::string::npos || d.find("hdmi") != std::string::npos)
        return KA_TRANSPORT_HDMI;
    if (d.find("hda") != std::string::npos || d.find("ac97") != std::string::npos || d.find("sof") != std::string::npos)
        return KA_TRANSPORT_BUILTIN;
    if (d == "loopback" || d == "dummy" || d == "aloop")
        return KA_TRANSPORT_VIRTUAL;
    if (!d.empty() && d.find("pci") != std::string::npos)
        return KA_TRANSPORT_PCI;
    return KA_TRANSPORT_UNKNOWN;
}

int AlsaSink::cardOfDeviceName(const std::string& name, const std::vector<std::string>& ids)
{
    const size_t colon = name.find(':');
    if (colon == std::string::npos)
        return -1;
    const std::string kind = name.substr(0, colon);
    if (kind != "hw" && kind != "plughw")
        return -1;
    std::string rest = name.substr(colon + 1);
    if (rest.rfind("CARD=", 0) == 0)
        rest = rest.substr(5);
    const std::string card = rest.substr(0, rest.find(','));
    if (card.empty())
        return -1;
    if (std::all_of(card.begin(), card.end(), [](unsigned char c) { return std::isdigit(c); }))
        return card.size() <= 3 ? std::stoi(card) : -1;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == card)
            return static_cast<int>(i);
    return -1;
}

namespace {

std::unique_ptr<OutputSink> openAlsa(const OutputRequest& request, std::string& why)
{
    return AlsaSink::open(request, why);
}

bool probeAlsa(std::string& why)
{
    AlsaErrorHandler::install();
    snd_pcm_t* pcm = nullptr;
    const int r = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (r < 0) {
        why = std::string("default: ") + snd_strerror(r);
        return false;
    }
    snd_pcm_close(pcm);
    return true;
}

// The PCMs of ALSA's name hints that play (as `aplay -L` lists them).
std::vector<OutputDevice> alsaDevices()
{
    AlsaErrorHandler::install();
    std::vector<OutputDevice> out;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return out;
    for (void** h = hints; *h; ++h) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* desc = snd_device_name_get_hint(*h, "DESC");
        char* io = snd_device_name_get_hint(*h, "IOID");
        if (name && (!io || std::strcmp(io, "Output") == 0)) {
            std::string text = desc ? desc : name;
            std::replace(text.begin(), text.end(), '\n', ' ');
            out.push_back({name, text});
        }
        std::free(name);
        std::free(desc);
        std::free(io);
    }
    snd_device_name_free_hint(hints);
    return out;
}

std::string alsaExactDevice(const std::string& device)
{
    AlsaErrorHandler::install();
    if (!device.empty() && device != "default")
        return device;
    const int card = firstCard();
    return card < 0 ? std::string() : "hw:" + std::to_string(card) + ",0";
}

bool alsaFormats(const std::string& device, std::vector<KA_OUTPUTFORMAT>& out, std::string& why)
{
    AlsaErrorHandler::install();
    out.clear();
    snd_pcm_t* pcm = nullptr;
    int r = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (r < 0) {
        why = device + ": " + snd_strerror(r);
        return false;
    }
    snd_pcm_hw_params_t* any = nullptr;
    snd_pcm_hw_params_alloca(&any);
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    if ((r = snd_pcm_hw_params_any(pcm, any)) < 0) {
        snd_pcm_close(pcm);
        why = device + ": " + snd_strerror(r);
        return false;
    }
    struct Format {
        snd_pcm_format_t format;
        uint32_t bits;
    };
    static const Format formats[] = {{SND_PCM_FORMAT_S16_LE, 16},
                                     {SND_PCM_FORMAT_S24_3LE, 24},
                                     {SND_PCM_FORMAT_S24_LE, 24},
                                     {SND_PCM_FORMAT_S32_LE, 32}};
    static const uint32_t rates[] = {44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000};
    for (const auto& f : formats) {
        snd_pcm_hw_params_copy(params, any);
        if (snd_pcm_hw_params_set_format(pcm, params, f.format) < 0)
            continue;
        snd_pcm_hw_params_set_rate_resample(pcm, params, 0);
        for (uint32_t rate : rates)
            if (snd_pcm_hw_params_test_rate(pcm, params, rate, 0) == 0)
                out.push_back(KA_OUTPUTFORMAT{f.bits, rate});
    }
    snd_pcm_close(pcm);
    return true;
}

// The card behind the PCM: by its name, the first card for "default" (what
// it plays on without a sound server). A PCM of no card (a plug-in such as
// a sound server's or a file, no sound card at all) is named as it is, with
// an unknown transport and rate.
bool alsaFacts(const std::string& device, KA_OUTPUTDEVICE& out, std::string&)
{
    AlsaErrorHandler::install();
    const std::string pcm = pcmName(device);
    std::snprintf(out.pcm, sizeof out.pcm, "%s", pcm.c_str());
    std::snprintf(out.name, sizeof out.name, "%s", pcm.c_str());
    const auto ids = cardIds();
    int card = AlsaSink::cardOfDeviceName(pcm, ids);
    if (card < 0 && (pcm == "default" || pcm == "sysdefault"))
        card = firstCard();
    if (card < 0)
        return true;
    out.id = static_cast<uint32_t>(card) + 1;
    char* longName = nullptr;
    if (const int r = snd_card_get_name(card, &longName); r < 0 || !longName)
        log().debug("Can't read the name of ALSA card %d: %@", {card, std::string(snd_strerror(r))});
    else
        std::snprintf(out.name, sizeof out.name, "%s", longName);
    std::free(longName);
    std::ifstream cards("/proc/asound/cards");
    std::stringstream text;
    text << cards.rdbuf();
    out.transport = AlsaSink::transportOf(AlsaSink::driverOfCard(text.str(), card),
                                          card < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(card)] : "");
    out.maxRate = maxHardwareRate(card);
    return true;
}

void refreshAlsa()
{
    // A changed ~/.asoundrc counts from the next open on.
    snd_config_update_free_global();
}

} // namespace

extern const OutputDescriptor alsaOutput = {
    "alsa",           "ALSA",       OutputDescriptor::bareNames,
    &probeAlsa,       &openAlsa,    &alsaDevices,
    &alsaExactDevice, &alsaFormats, &alsaFacts,
    &refreshAlsa,
};

} // namespace kavio::audio
