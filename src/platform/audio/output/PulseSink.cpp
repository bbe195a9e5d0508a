// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/output/PulseSink.h"

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/output/Outputs.h"
#include "platform/audio/output/PulseSinkApi.h"
#include "platform/log/Logger.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace kavio::audio {

namespace {

using Clock = std::chrono::steady_clock;

const Logger& log()
{
    static const Logger l("AudioOutput");
    return l;
}

// libpulse's functions, once Connection::connect has loaded them.
const PulseSinkApi& pa()
{
    std::string ignored;
    return *PulseSinkApi::get(ignored);
}

// How long a server may take to answer a connection or a query.
constexpr int kConnectTimeoutMs = 2000;

std::string errorText(pa_context* context)
{
    return context ? pa().strerror(pa().context_errno(context)) : "no connection";
}

bool iterateLoop(pa_mainloop* loop, int ms)
{
    if (pa().mainloop_prepare(loop, ms < 0 ? -1 : ms * 1000) < 0)
        return false;
    if (pa().mainloop_poll(loop) < 0)
        return false;
    return pa().mainloop_dispatch(loop) >= 0;
}

// Runs the loop until `done` holds, the connection fails or the time is up.
template <typename Done>
bool waitUntil(pa_mainloop* loop, pa_context* context, Done done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (!PA_CONTEXT_IS_GOOD(pa().context_get_state(context)))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !iterateLoop(loop, static_cast<int>(left)))
            return false;
    }
    return true;
}

// Runs an operation to its end.
bool finishOperation(pa_mainloop* loop, pa_context* context, pa_operation* op, int timeoutMs)
{
    if (!op)
        return false;
    const bool ok = waitUntil(
        loop, context, [&] { return pa().operation_get_state(op) != PA_OPERATION_RUNNING; }, timeoutMs);
    if (!ok)
        pa().operation_cancel(op);
    pa().operation_unref(op);
    return ok;
}

// A main loop and a context connected to the server, or why not.
struct Connection {
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    ~Connection()
    {
        if (context) {
            pa().context_disconnect(context);
            pa().context_unref(context);
        }
        if (loop)
            pa().mainloop_free(loop);
    }

    bool connect(std::string& why)
    {
        if (!PulseSinkApi::get(why))
            return false;
        loop = pa().mainloop_new();
        if (!loop) {
            why = "can't make a main loop";
            return false;
        }
        pa_proplist* props = pa().proplist_new();
        pa().proplist_sets(props, PA_PROP_APPLICATION_NAME, "Kavio");
        pa().proplist_sets(props, PA_PROP_APPLICATION_ID, "kavio");
        pa().proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "kavio");
        context = pa().context_new_with_proplist(pa().mainloop_get_api(loop), "Kavio", props);
        pa().proplist_free(props);
        if (!context) {
            why = "can't make a context";
            return false;
        }
        // Never start a server: only one that runs counts.
        if (pa().context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            why = errorText(context);
            return false;
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
        for (;;) {
            const pa_context_state_t state = pa().context_get_state(context);
            if (state == PA_CONTEXT_READY)
                return true;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                why = errorText(context);
                return false;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !iterateLoop(loop, static_cast<int>(left))) {
                why = "the server did not answer";
                return false;
            }
        }
    }

    template <typename Done>
    bool waitFor(Done done, int timeoutMs)
    {
        return waitUntil(loop, context, done, timeoutMs);
    }
    bool finish(pa_operation* op, int timeoutMs) { return finishOperation(loop, context, op, timeoutMs); }
};

pa_sample_format_t pulseFormat(SampleFormat s)
{
    switch (s) {
    case SampleFormat::s16:
        return PA_SAMPLE_S16LE;
    case SampleFormat::s24p:
        return PA_SAMPLE_S24LE;
    case SampleFormat::s24:
        return PA_SAMPLE_S24_32LE;
    case SampleFormat::s32:
        return PA_SAMPLE_S32LE;
    default:
        return PA_SAMPLE_FLOAT32LE;
    }
}

void succeeded(pa_stream*, int, void*) { }

} // namespace

std::unique_ptr<PulseSink> PulseSink::open(const OutputRequest& request, std::string& why)
{
    if (request.exact) {
        why = "the sound server mixes every stream: nothing reaches the device unchanged";
        return nullptr;
    }
    Connection c;
    if (!c.connect(why))
        return nullptr;
    const OutputFormat format{request.rate, request.channels, request.samples.front()};
    pa_sample_spec sampleFormat{pulseFormat(format.sample), format.rate, static_cast<uint8_t>(format.channels)};
    if (format.channels < 1 || format.channels > static_cast<int>(PA_CHANNELS_MAX) ||
        !pa().sample_spec_valid(&sampleFormat)) {
        why = "the sound server does not take " + format.text();
        return nullptr;
    }
    pa_channel_map map;
    pa().channel_map_init_extend(&map, sampleFormat.channels, PA_CHANNEL_MAP_DEFAULT);
    std::unique_ptr<PulseSink> sink(new PulseSink());
    sink->mediaName_ = request.mediaName.empty() ? std::string("Kavio") : request.mediaName;
    pa_proplist* props = pa().proplist_new();
    pa().proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa().proplist_sets(props, PA_PROP_MEDIA_ICON_NAME, "kavio");
    sink->stream_ = pa().stream_new_with_proplist(c.context, sink->mediaName_.c_str(), &sampleFormat, &map, props);
    pa().proplist_free(props);
    if (!sink->stream_) {
        why = errorText(c.context);
        return nullptr;
    }
    // A long buffer. The server keeps about half of it in its sink (it
    // renders that far ahead, and wakes once a block), the rest in the
    // stream, and asks for what its sink took in one request: small
    // requests are allowed, so that the sink's part is as long as it can be.
    // A seek, a stop or a new level goes back to just past what is heard
    // (drop): the server rewinds its sink there.
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa().usec_to_bytes(kTargetMs * 1000ull, &sampleFormat));
    attr.minreq = static_cast<uint32_t>(pa().usec_to_bytes(kRefillMs * 1000ull, &sampleFormat));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    // No timing updates of the stream's own: each one wakes the server. The
    // sink asks when it needs to (updateTiming) and counts on from there.
    const auto flags = PA_STREAM_ADJUST_LATENCY;
    if (pa().stream_connect_playback(sink->stream_, request.device.empty() ? nullptr : request.device.c_str(), &attr,
                                     flags, nullptr, nullptr) < 0) {
        why = errorText(c.context);
        return nullptr;
    }
    pa_stream* stream = sink->stream_;
    if (!c.waitFor([stream] { return pa().stream_get_state(stream) != PA_STREAM_CREATING; }, kConnectTimeoutMs) ||
        pa().stream_get_state(stream) != PA_STREAM_READY) {
        why = errorText(c.context);
        return nullptr;
    }
    // The sink owns the connection from here on.
    sink->loop_ = std::exchange(c.loop, nullptr);
    sink->context_ = std::exchange(c.context, nullptr);
    sink->format_ = format;
    if (const pa_buffer_attr* got = pa().stream_get_buffer_attr(stream)) {
        // Blocks of kBlockMs (or two a request, when the server asks for
        // more at a time): the next is ready when the request comes.
        sink->periodFrames_ = std::max<int64_t>(static_cast<int64_t>(kBlockMs) * format.rate / 1000,
                                                static_cast<int64_t>(got->minreq) / 2 / format.frameBytes());
        // What is heard last was written the stream's buffer and its sink's
        // part before.
        pa_usec_t total = pa().bytes_to_usec(got->tlength, &sampleFormat);
        if (sink->updateTiming())
            if (const pa_timing_info* t = pa().stream_get_timing_info(stream))
                total += t->configured_sink_usec;
        sink->latencyMs_ = static_cast<uint32_t>(total / 1000);
    }
    return sink;
}

PulseSink::~PulseSink()
{
    if (stream_) {
        pa().stream_disconnect(stream_);
        pa().stream_unref(stream_);
    }
    if (context_) {
        pa().context_disconnect(context_);
        pa().context_unref(context_);
    }
    if (loop_)
        pa().mainloop_free(loop_);
}

uint32_t PulseSink::mostHeldMs() const
{
    // The server holds up to the stream's buffer and its sink's part; the
    // sink keeps up to three blocks of writes that wait for room, and the
    // block being written.
    return latencyMs_ + static_cast<uint32_t>(4 * periodFrames_ * 1000 / std::max<uint32_t>(1, format_.rate));
}

bool PulseSink::alive() const
{
    return context_ && pa().context_get_state(context_) == PA_CONTEXT_READY && stream_ &&
           pa().stream_get_state(stream_) == PA_STREAM_READY;
}

bool PulseSink::iterate(int ms) { return iterateLoop(loop_, ms); }

bool PulseSink::waitForRoom(Clock::time_point deadline)
{
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (wait <= 0) {
        log().error("The sound server stopped answering");
        return false;
    }
    return iterate(static_cast<int>(wait));
}

bool PulseSink::send(bool all)
{
    // What the server asks for goes in one write: the server wakes once
    // for each. A write waits for its request only while it has a block
    // ready; less than the server asks for waits for the next block.
    const size_t frame = static_cast<size_t>(format_.frameBytes());
    const size_t keepAtMost = static_cast<size_t>(3 * periodFrames_) * frame;
    size_t sent = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    bool ok = true;
    while (sent < kept_.size()) {
        if (!alive()) {
            log().error("The sound server went away: %@", {errorText(context_)});
            ok = false;
            break;
        }
        size_t writable = pa().stream_writable_size(stream_);
        if (writable == static_cast<size_t>(-1)) {
            ok = false;
            break;
        }
        const size_t left = kept_.size() - sent;
        // After a drop, the server counts the silence where the next
        // frames go as written: they go at once, and the server asks for
        // what follows them. At once means with enough of them that the
        // rest comes before the server's sink reaches their end.
        if (resumeAt_ >= 0) {
            const size_t enough = std::min(static_cast<size_t>(written_ - resumeAt_),
                                           static_cast<size_t>(kResumeMs * format_.rate / 1000) * frame);
            if (!all && left < enough && !interrupted_.load())
                break; // the next block first
            writable = std::max(writable, left);
        }
        if (writable == 0 || (!all && writable > left)) {
            if (!all && (writable > left || left < static_cast<size_t>(periodFrames_) * frame))
                break; // the next block first
            if (!all && left <= keepAtMost && interrupted_.exchange(false))
                break; // kept for the next write
            if (!waitForRoom(deadline)) {
                ok = false;
                break;
            }
            continue;
        }
        const size_t n = std::min(writable, left) / frame * frame;
        if (n == 0)
            break;
        if (!writeAt(kept_.data() + sent, n)) {
            ok = false;
            break;
        }
        sent += n;
        deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    }
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(sent));
    if (sent > 0)
        dispatch();
    return ok && alive();
}

void PulseSink::dispatch()
{
    while (pa().mainloop_iterate(loop_, 0, nullptr) > 0) {
    }
}

bool PulseSink::write(const void* frames, int64_t count)
{
    const auto* p = static_cast<const uint8_t*>(frames);
    kept_.insert(kept_.end(), p, p + count * format_.frameBytes());
    return send(false);
}

bool PulseSink::drain()
{
    if (!send(true))
        return false;
    const bool ok = finishOperation(loop_, context_, pa().stream_drain(stream_, &succeeded, nullptr),
                                    kTimeoutMs + static_cast<int>(latencyMs_));
    return ok && alive();
}

bool PulseSink::writeAt(const uint8_t* data, size_t n, int64_t at)
{
    if (at < 0 && resumeAt_ >= 0) {
        // The first write after a drop goes where the drop went back to, or
        // (written late) a little past what is heard by then: a short
        // silence, never a skip.
        const int64_t frame = format_.frameBytes();
        const int64_t heard = std::max<int64_t>(0, heardIndex());
        const int64_t soon = heard + static_cast<int64_t>(kMarginMs / 2) * format_.rate / 1000 * frame;
        at = std::max(resumeAt_, soon / frame * frame);
        resumeAt_ = -1;
        if (at >= written_)
            at = -1; // what the drop left is heard out by now
    }
    if (pa().stream_write(stream_, data, n, nullptr, at < 0 ? 0 : at, at < 0 ? PA_SEEK_RELATIVE : PA_SEEK_ABSOLUTE) < 0)
        return false;
    if (at >= 0)
        written_ = at;
    written_ += static_cast<int64_t>(n);
    return true;
}

bool PulseSink::updateTiming()
{
    const bool ok = finishOperation(loop_, context_, pa().stream_update_timing_info(stream_, &succeeded, nullptr),
                                    kTimeoutMs);
    asked_ = Clock::now();
    return ok;
}

int64_t PulseSink::heardIndex()
{
    const pa_timing_info* t = pa().stream_get_timing_info(stream_);
    if (!t || t->read_index_corrupt)
        return -1;
    const int64_t frame = format_.frameBytes();
    const auto bytes = [&](pa_usec_t usec) {
        return static_cast<int64_t>(usec * static_cast<uint64_t>(format_.rate) / 1000000) * frame;
    };
    // What the server read of the stream, less what its sink holds of it
    // unplayed, as of the server's answer; its sink played on since. A
    // corked stream's sink gave back what it held: its read index is heard.
    int64_t heard = t->read_index;
    if (!corked_) {
        heard -= bytes(t->sink_usec);
        if (t->playing)
            heard += bytes(pa().timeval_age(&t->timestamp));
    }
    return std::max<int64_t>(0, heard / frame * frame);
}

int64_t PulseSink::drop()
{
    const int64_t frame = format_.frameBytes();
    const int64_t kept = static_cast<int64_t>(kept_.size()) / frame;
    kept_.clear();
    if (!alive() || !updateTiming())
        return -1;
    const int64_t heard = heardIndex();
    if (heard < 0)
        return -1;
    if (resumeAt_ >= 0)
        return kept; // nothing was written since the last drop: it holds silence from there on
    // New frames go on from a moment past the one heard now (none while
    // corked: nothing plays), early enough that the server still holds it
    // unplayed when they come.
    const int64_t margin = corked_ ? 0 : static_cast<int64_t>(kMarginMs) * format_.rate / 1000 * frame;
    const int64_t resume = heard + margin;
    if (resume >= written_)
        return kept; // all it holds is heard before new frames could be
    // Silence over all that was written from there on, in one write: the
    // server rewinds its sink to `resume` at once, and whatever comes next
    // (nothing, after a stop) nothing of the old is heard. No flush: a
    // stream the server finds empty for a moment does not rewind.
    const std::vector<uint8_t> silence(static_cast<size_t>(written_ - resume), 0);
    const int64_t dropped = (written_ - resume) / frame;
    const int64_t end = written_;
    if (pa().stream_write(stream_, silence.data(), silence.size(), nullptr, resume, PA_SEEK_ABSOLUTE) < 0)
        return -1;
    written_ = end;
    resumeAt_ = resume;
    dispatch();
    return kept + dropped;
}

void PulseSink::interrupt()
{
    interrupted_ = true;
    if (loop_)
        pa().mainloop_wakeup(loop_);
}

void PulseSink::idle()
{
    // The stream may have run dry meanwhile: where it stands is asked again.
    asked_ = {};
}

bool PulseSink::pause(bool paused)
{
    if (!finishOperation(loop_, context_, pa().stream_cork(stream_, paused ? 1 : 0, &succeeded, nullptr), kTimeoutMs))
        return false;
    // Corked, the server took back what its sink held unplayed; uncorked,
    // it plays on from there: where it stands is asked again.
    corked_ = paused;
    updateTiming();
    return alive();
}

int64_t PulseSink::delay()
{
    dispatch();
    const int64_t frame = format_.frameBytes();
    const int64_t kept = static_cast<int64_t>(kept_.size()) / frame;
    if (!alive())
        return kept;
    // A stream the server does not play yet (a new one, one that ran dry),
    // or one that would have played all it was given by the last word,
    // asks again soon; one that plays seldom.
    const pa_timing_info* t = pa().stream_get_timing_info(stream_);
    const auto since = Clock::now() - asked_;
    const bool unsure = !t || (!corked_ && (!t->playing || heardIndex() > written_));
    if (since > std::chrono::milliseconds(kRefreshMs) || (unsure && since > std::chrono::milliseconds(kAskMs)))
        updateTiming();
    const int64_t heard = heardIndex();
    if (heard < 0) {
        // No word yet: nothing taken for heard, or the position would run
        // ahead by all the buffer holds.
        log().debug("The sound server tells no latency");
        return kept + written_ / frame;
    }
    return kept + std::max<int64_t>(0, written_ - heard) / frame;
}

void PulseSink::setMediaName(const std::string& name)
{
    const std::string shown = name.empty() ? std::string("Kavio") : name;
    if (shown == mediaName_ || !alive())
        return;
    mediaName_ = shown;
    if (pa_operation* op = pa().stream_set_name(stream_, shown.c_str(), &succeeded, nullptr))
        pa().operation_unref(op);
    dispatch();
}

namespace {

std::unique_ptr<OutputSink> openPulse(const OutputRequest& request, std::string& why)
{
    return PulseSink::open(request, why);
}

bool probePulse(std::string& why)
{
    Connection c;
    if (c.connect(why))
        return true;
    why = "sound server: " + why;
    return false;
}

std::vector<OutputDevice> pulseDevices() { return {{"", "Sound server (PulseAudio)"}}; }

std::string pulseExactDevice(const std::string&) { return {}; }

bool pulseFormats(const std::string&, std::vector<KA_OUTPUTFORMAT>& out, std::string& why)
{
    out.clear();
    why = "the sound server mixes every stream";
    return false;
}

struct SinkFacts {
    bool serverDone = false;
    bool sinkDone = false;
    std::string defaultSink;
    std::string description;
    std::string bus;
    std::string formFactor;
    uint32_t index = 0;
    uint32_t rate = 0;
    bool found = false;
};

bool pulseFacts(const std::string& device, KA_OUTPUTDEVICE& out, std::string& why)
{
    Connection c;
    if (!c.connect(why))
        return false;
    SinkFacts facts;
    pa_operation* server = pa().context_get_server_info(
        c.context,
        [](pa_context*, const pa_server_info* info, void* user) {
            auto* f = static_cast<SinkFacts*>(user);
            if (info && info->default_sink_name)
                f->defaultSink = info->default_sink_name;
            f->serverDone = true;
        },
        &facts);
    if (!c.finish(server, kConnectTimeoutMs)) {
        why = "the server did not tell its default sink";
        return false;
    }
    const std::string name = device.empty() ? facts.defaultSink : device;
    std::snprintf(out.pcm, sizeof out.pcm, "%s", name.c_str());
    std::snprintf(out.name, sizeof out.name, "%s", name.empty() ? "Sound server" : name.c_str());
    if (name.empty())
        return true; // a server without a sink: nothing more to tell
    pa_operation* sink = pa().context_get_sink_info_by_name(
        c.context, name.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* user) {
            auto* f = static_cast<SinkFacts*>(user);
            if (eol || !info) {
                f->sinkDone = true;
                return;
            }
            f->found = true;
            f->index = info->index;
            f->description = info->description ? info->description : "";
            f->rate = info->sample_spec.rate;
            if (const char* bus = pa().proplist_gets(info->proplist, PA_PROP_DEVICE_BUS))
                f->bus = bus;
            if (const char* form = pa().proplist_gets(info->proplist, PA_PROP_DEVICE_FORM_FACTOR))
                f->formFactor = form;
        },
        &facts);
    if (!c.finish(sink, kConnectTimeoutMs) || !facts.found) {
        log().debug("The sound server did not describe its sink %@", {name});
        return true;
    }
    out.id = facts.index + 1;
    if (!facts.description.empty())
        std::snprintf(out.name, sizeof out.name, "%s", facts.description.c_str());
    out.maxRate = facts.rate;
    if (facts.bus == "bluetooth")
        out.transport = KA_TRANSPORT_BLUETOOTH;
    else if (facts.bus == "usb")
        out.transport = KA_TRANSPORT_USB;
    else if (facts.formFactor == "hdmi" || name.find("hdmi") != std::string::npos)
        out.transport = KA_TRANSPORT_HDMI;
    else if (facts.bus == "pci")
        out.transport = KA_TRANSPORT_BUILTIN;
    else if (facts.bus.empty())
        out.transport = KA_TRANSPORT_VIRTUAL; // a sink of the server's own (null, combined, network)
    return true;
}

} // namespace

extern const OutputDescriptor pulseOutput = {
    "pulse",
    "Sound server (PulseAudio)",
    OutputDescriptor::server,
    &probePulse,
    &openPulse,
    &pulseDevices,
    &pulseExactDevice,
    &pulseFormats,
    &pulseFacts,
    nullptr,
};

} // namespace kavio::audio
