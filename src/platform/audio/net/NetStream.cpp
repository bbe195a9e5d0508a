// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/net/NetStream.h"

#include "platform/log/Logger.h"
#include "platform/audio/base/AudioConfig.h"
#include "platform/audio/decode/BufferedSource.h"
#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/net/CurlLibrary.h"
#include "platform/audio/decode/Decoders.h"
#include "platform/audio/net/IcyParser.h"
#include "platform/audio/net/NetPlaylist.h"
#include "platform/audio/decode/PeekableInput.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kavio::audio {

// Downloads an http(s) stream on a thread of its own and hands it to a decoder through a bounded
// ring. open starts the download, waits for the headers and follows playlists; run drives libcurl,
// whose callbacks collect headers and push the body into the ring; read drains it and separates
// metadata from audio. mutex_ guards what the threads share, and cv_ signals connection, data,
// space, end and abort. A full ring blocks the download until someone reads or aborts. The
// caller's callbacks run without the lock, so they may call back into the stream.
const Logger NetStream::log_{"AudioNet"};

namespace {

constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxPlaylistBytes = 64 * 1024;
// Counted in raw bytes, metadata included. When it is full the write callback waits, and libcurl
// takes no more from the server.
constexpr size_t kRingBytes = 256 * 1024;
constexpr long kMaxRedirects = 5;
// Depth runs from 0 to 3: the first URL and up to three more reached through playlists.
constexpr int kMaxPlaylistDepth = 3;
constexpr int64_t kProbeWindowBytes = 64 * 1024;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isHttpUrl(const std::string& url)
{
    const std::string l = lower(url.substr(0, 8));
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

int errorOfCurl(CURLcode rc)
{
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return KA_ERROR_PROTOCOL;
    case CURLE_OPERATION_TIMEDOUT:
        return KA_ERROR_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION:
#if LIBCURL_VERSION_NUM >= 0x074400
    case CURLE_SSL_ISSUER_ERROR:
#endif
        return KA_ERROR_CERT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return KA_ERROR_SSL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return KA_ERROR_NONET;
    // Also taken for CURLE_OK, when a transfer ended without final headers.
    default:
        return KA_ERROR_FILEOPEN;
    }
}

// The value of the first header line (after the status line) named `name`,
// compared without case.
std::optional<std::string> headerIn(const std::vector<std::string>& lines, const std::string& name)
{
    // The colon is compared too, so a search for icy-br doesn't find a longer name that begins
    // with it.
    const std::string want = lower(name) + ":";
    for (size_t i = 1; i < lines.size(); ++i)
        if (lower(lines[i].substr(0, want.size())) == want) {
            const std::string v = lines[i].substr(want.size());
            const size_t b = v.find_first_not_of(" \t");
            // A header with a blank value gives an empty string, which differs from none for an
            // absent header.
            return b == std::string::npos ? std::string() : v.substr(b);
        }
    return std::nullopt;
}

// The download as the demuxer's byte input. While opening, reads give up
// at a deadline so a server that stops sending can't hold the caller.
class NetInput final : public ByteInput {
public:
    explicit NetInput(std::shared_ptr<NetStream> net)
        : net_(std::move(net))
    {
    }
    int64_t read(uint8_t* buf, int64_t size) override { return net_->read(buf, size, deadline_); }
    bool seek(int64_t) override { return false; }
    // Unknown to the decoder even when the server sent a length; filePosition reports that one.
    int64_t size() const override { return -1; }
    int64_t position() const override { return net_->consumed(); }
    bool seekable() const override { return false; }
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> d) { deadline_ = d; }

private:
    // Shared, so the stream lives at least as long as the decoder that reads from it.
    std::shared_ptr<NetStream> net_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

} // namespace

NetStream::NetStream(std::string url, uint32_t flags, KA_DOWNLOADPROC proc, void* user)
    : url_(std::move(url))
    , flags_(flags)
    , proc_(proc)
    , user_(user)
{
    ring_.resize(kRingBytes);
}

NetStream::~NetStream()
{
    // The thread works on this object and may be waiting for space in the ring. Without the abort
    // first, the join could wait for ever.
    abort();
    if (thread_.joinable())
        thread_.join();
}

std::shared_ptr<NetStream> NetStream::open(const std::string& url, uint32_t flags, KA_DOWNLOADPROC proc, void* user,
                                           int& error)
{
    const Logger log("AudioNet");
    // run uses the library without a check of its own, so no thread may start before this
    // succeeds.
    if (!CurlLibrary::get()) {
        error = KA_ERROR_NONET;
        return nullptr;
    }
    const int timeoutMs = static_cast<int>(AudioConfig::instance().netTimeoutMs.load());
    std::string current = url;
    for (int depth = 0; depth <= kMaxPlaylistDepth; ++depth) {
        if (!isHttpUrl(current)) {
            log.error("Can't open stream %@: only http and https are allowed", {Logger::redactUrl(current)});
            error = KA_ERROR_PROTOCOL;
            return nullptr;
        }
        std::shared_ptr<NetStream> s(new NetStream(current, flags, proc, user));
        const int e = s->start(timeoutMs);
        if (e != KA_OK) {
            log.error("Can't open stream %@: %@ (code %d)", {Logger::redactUrl(current), s->errorText(e), e});
            error = e;
            return nullptr;
        }
        if (!s->playlist_)
            return s;
        std::string body;
        {
            std::unique_lock lock(s->mutex_);
            // The entries are looked for once the body is complete. After a time-out, what has
            // come so far is tried.
            s->cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s->phase_ == Phase::Done; });
            body = s->playlistBody_;
        }
        // Ends the playlist's own download; its thread is joined when s goes at the end of this
        // round.
        s->abort();
        if (AudioConfig::instance().netPlaylist.load() != 1) {
            error = KA_ERROR_FILEFORM;
            return nullptr;
        }
        auto next = NetPlaylist::firstHttpEntry(body);
        if (!next) {
            log.error("Can't open stream %@: its playlist has no http(s) entry", {Logger::redactUrl(current)});
            error = KA_ERROR_FILEFORM;
            return nullptr;
        }
        current = *next;
    }
    // Reached when the last URL allowed still answered with a playlist.
    error = KA_ERROR_FILEOPEN;
    return nullptr;
}

std::string NetStream::errorText(int code) const
{
    {
        // The words stored by the download thread come first; the texts below serve the errors
        // that have none.
        std::lock_guard lock(mutex_);
        if (!errorText_.empty())
            return errorText_;
    }
    switch (code) {
    case KA_ERROR_TIMEOUT:
        return "no answer in time";
    case KA_ERROR_FILEFORM:
        return "the reply is no stream the player reads";
    default:
        return "the reply was refused";
    }
}

std::unique_ptr<SampleSource> NetStream::makeSource(const std::shared_ptr<NetStream>& net, int& error)
{
    auto download = std::make_unique<NetInput>(net);
    // Points into the input that is moved away below, so it must not be used after a failed open,
    // when that input may be gone.
    NetInput* raw = download.get();
    // The decoders' probes look at the first bytes and go back to them.
    auto input = std::make_unique<PeekableInput>(std::move(download), kProbeWindowBytes);
    const auto timeout = std::chrono::milliseconds(AudioConfig::instance().netTimeoutMs.load());
    // One point in time for the whole opening, not a time-out per read. Once it has passed, a read
    // still gets what the ring holds but waits for nothing more.
    raw->setDeadline(std::chrono::steady_clock::now() + timeout);
    DecodeOptions options;
    options.network = true;
    options.dsdRate = 88200;
    // Weak, so the callback by itself doesn't keep the stream alive.
    options.onStreamTitle = [weak = std::weak_ptr<NetStream>(net)](const std::string& title) {
        if (auto n = weak.lock())
            n->setStreamTitle(title);
    };
    auto source = openDecoder(std::move(input), options, error);
    if (!source || net->timedOut()) {
        // A read that gave up at the deadline ended the decoder's data: a
        // stream that stopped sending while it was being opened doesn't open.
        if (net->timedOut()) {
            if (source)
                log_.error("Can't open stream %@: it stopped sending while it was being opened",
                           {Logger::redactUrl(net->url_)});
            // Replaces the decoder's own error, which would only describe data that ended early.
            error = KA_ERROR_TIMEOUT;
        }
        return nullptr;
    }
    // From here on each wait in read has the full time-out to itself, and running into it ends the
    // stream.
    raw->setDeadline(std::nullopt);
    const auto& cfg = AudioConfig::instance();
    const uint32_t rate = source->format().rate;
    // Milliseconds to frames: 5000 ms at 44100 Hz are 220500. Widened first, as 60000 ms at 192000
    // Hz would overflow 32 bits before the division.
    const int64_t capacity = static_cast<int64_t>(cfg.netBufferMs.load()) * rate / 1000;
    auto buffered = std::make_unique<BufferedSource>(std::move(source), capacity);
    // Like a player's pre-buffering: the stream is handed out once it holds
    // the pre-buffer share of its buffer (or the download ended), so playback
    // doesn't start with a stall. A slow server only delays this up to the
    // time-out; the stream then starts stalled.
    const int64_t prebuffer = capacity * cfg.netPrebufPercent.load() / 100;
    buffered->waitBuffered(prebuffer, std::chrono::steady_clock::now() + timeout);
    return buffered;
}

int NetStream::start(int timeoutMs)
{
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    const bool done = cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return connected_ || phase_ == Phase::Done; });
    // Looked at before the phase: a short reply may have ended already, yet its bytes wait in the
    // ring.
    if (connected_)
        return KA_OK;
    // No answer at all is a time-out; otherwise the thread's own error counts, with the general
    // one as a fallback.
    const int e = !done ? KA_ERROR_TIMEOUT : (error_ != KA_OK ? error_ : KA_ERROR_FILEOPEN);
    // abort takes the same mutex, and run needs it to finish, so holding on to it here would
    // deadlock.
    lock.unlock();
    abort();
    thread_.join();
    return e;
}

void NetStream::abort()
{
    aborted_ = true;
    // Taken between setting the flag and notifying: a thread that has just tested its condition
    // holds the mutex until it sleeps, so it can't miss this wake-up. The thread is not joined
    // here.
    std::lock_guard lock(mutex_);
    cv_.notify_all();
}

void NetStream::run()
{
    const CurlLibrary& lib = *CurlLibrary::get();
    CURL* curl = lib.easy_init();
    if (!curl) {
        std::lock_guard lock(mutex_);
        error_ = KA_ERROR_MEM;
        // Ends the wait in start at once, which would otherwise last the whole time-out.
        phase_ = Phase::Done;
        cv_.notify_all();
        return;
    }
    const auto& cfg = AudioConfig::instance();
    const std::string agent = cfg.agent();
    const std::string caInfo = cfg.caInfo();
    // Asks the server to interleave titles; its icy-metaint header then tells the interval.
    curl_slist* headers = lib.slist_append(nullptr, "Icy-MetaData: 1");
    // Lets libcurl accept the status line of older stream servers as an HTTP success.
    curl_slist* aliases = lib.slist_append(nullptr, "ICY 200 OK");
    lib.easy_setopt(curl, CURLOPT_URL, url_.c_str());
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have a list of their own, so a server can't lead the download to another protocol.
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    lib.easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Bounds the connection phase alone. No limit is set on the whole transfer, since a live
    // stream may run for days.
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(cfg.netTimeoutMs.load()));
    lib.easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib.easy_setopt(curl, CURLOPT_HTTP200ALIASES, aliases);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Left unset, libcurl keeps its default certificates; setting an empty path would replace
    // them.
    if (!caInfo.empty())
        lib.easy_setopt(curl, CURLOPT_CAINFO, caInfo.c_str());
    // Keeps libcurl from using signals for its time-outs, which doesn't suit a program with
    // several threads.
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, &NetStream::onHeader);
    lib.easy_setopt(curl, CURLOPT_HEADERDATA, this);
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &NetStream::onWrite);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, this);
    lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &NetStream::onProgress);
    lib.easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // libcurl calls the progress function only with this at 0, and that call is what stops a
    // transfer on which no data arrives.
    lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easy_setopt(curl, CURLOPT_PRIVATE, this);
    // Must outlive the transfer, as libcurl writes into it. Zeroed so that an empty text can be
    // told from a message.
    char words[CURL_ERROR_SIZE] = {};
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, words);
    // Set before the transfer starts, because the header callback asks this handle for the reply
    // code.
    curlHandle_ = curl;
    const CURLcode rc = lib.easy_perform(curl);
    {
        std::lock_guard lock(mutex_);
        // An error set by a callback stays: libcurl would report just a failed write and hide the
        // reason.
        if (!connected_ && error_ == KA_OK) {
            error_ = errorOfCurl(rc);
            errorText_ = words[0] ? words : lib.easy_strerror(rc);
        }
        // The two codes left out follow from the callbacks' own refusals, such as after an abort,
        // so they are no news.
        if (connected_ && rc != CURLE_OK && rc != CURLE_WRITE_ERROR && rc != CURLE_ABORTED_BY_CALLBACK)
            log_.error("Stream %@ ended: %@", {Logger::redactUrl(url_), lib.easy_strerror(rc)});
        phase_ = Phase::Done;
        curlHandle_ = nullptr;
        cv_.notify_all();
    }
    lib.easy_cleanup(curl);
    // libcurl uses the lists without copying them, so they are freed after the handle.
    lib.slist_free_all(headers);
    lib.slist_free_all(aliases);
    // A null block tells the caller that the download ended. After an abort it is not sent.
    if (proc_ && connected_ && !aborted_)
        proc_(nullptr, 0, user_);
}

int NetStream::onProgress(void* self, int64_t, int64_t, int64_t, int64_t)
{
    // Any value but 0 makes libcurl end the transfer.
    return static_cast<NetStream*>(self)->aborted_.load() ? 1 : 0;
}

// Called once for each header line, on the download thread. Returning anything but the line's
// length ends the transfer.
size_t NetStream::onHeader(char* data, size_t size, size_t n, void* p)
{
    auto* self = static_cast<NetStream*>(p);
    const size_t len = size * n;
    std::string status;
    {
        std::lock_guard lock(self->mutex_);
        if (self->aborted_)
            return 0;
        // Not reset at a new status line, so the limit holds for the headers of all redirects
        // together.
        self->headerBytes_ += len;
        if (self->headerBytes_ > kMaxHeaderBytes) {
            self->error_ = KA_ERROR_FILEOPEN;
            return 0;
        }
        std::string line(data, len);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.rfind("HTTP/", 0) == 0 || line.rfind("ICY ", 0) == 0) {
            // A new reply begins: after a redirect the lines kept are those of the last reply
            // alone.
            self->lines_.clear();
            self->lines_.push_back(line);
            self->icy_ = line.rfind("ICY ", 0) == 0;
            return len;
        }
        if (!line.empty()) {
            // Further lines are dropped without ending the transfer, though their bytes still
            // count towards the limit.
            if (self->lines_.size() < 200)
                self->lines_.push_back(line);
            return len;
        }
        // An empty line closes the headers, so the reply code can be judged now.
        long code = 0;
        const CurlLibrary& lib = *CurlLibrary::get();
        lib.easy_getinfo(static_cast<CURL*>(self->curlHandle_), CURLINFO_RESPONSE_CODE, &code);
        if (code < 200 || (code >= 300 && code < 400))
            return len; // an interim reply or a redirect curl follows
        if (!self->headersDone())
            return 0;
        // The text is built under the lock but handed over after it, so the callback may ask for
        // tags or a position without a deadlock. Lines end in a zero byte, and one more closes the
        // list.
        if (self->proc_ && (self->flags_ & KA_STREAM_STATUS)) {
            for (const auto& l : self->lines_) {
                status += l;
                status.push_back('\0');
            }
            status.push_back('\0');
        }
    }
    if (!status.empty())
        self->proc_(status.data(), static_cast<uint32_t>(status.size()), self->user_);
    return len;
}

// Runs with mutex_ held by onHeader, so it must not lock it or call a method that does.
bool NetStream::headersDone()
{
    const CurlLibrary& lib = *CurlLibrary::get();
    long code = 0;
    lib.easy_getinfo(static_cast<CURL*>(curlHandle_), CURLINFO_RESPONSE_CODE, &code);
    // Replies such as 404 come this far too, and end here.
    if (code < 200 || code >= 300) {
        error_ = KA_ERROR_FILEOPEN;
        return false;
    }
    auto find = [&](const char* name) { return headerIn(lines_, name); };
    // Without the header the value is 0 and every byte is audio. An unreadable one is refused,
    // since metadata could not be told from sound.
    const int64_t metaint = IcyParser::parseMetaInt(find("icy-metaint").value_or(""));
    if (metaint < 0) {
        error_ = KA_ERROR_FILEFORM;
        return false;
    }
    icyParser_ = std::make_unique<IcyParser>(metaint);
    if (auto br = find("icy-br")) {
        const int v = std::atoi(br->c_str());
        // atoi stops at the first other character, so "128,128" gives 128; a value outside 1 to
        // 99999 becomes 0.
        bitrate_ = v > 0 && v < 100000 ? v : 0;
    }
    if (auto cl = find("content-length")) {
        char* end = nullptr;
        const long long v = std::strtoll(cl->c_str(), &end, 10);
        contentLength_ = v >= 0 && end && *end == '\0' ? v : -1;
    }
    char* effective = nullptr;
    lib.easy_getinfo(static_cast<CURL*>(curlHandle_), CURLINFO_EFFECTIVE_URL, &effective);
    // The URL that answered after redirects decides, not the one first asked for.
    playlist_ = NetPlaylist::isPlaylist(find("content-type").value_or(""), effective ? effective : url_);
    // Set after the parser and the playlist flag, because start returns on it and open and read
    // then rely on both.
    connected_ = true;
    phase_ = Phase::Body;
    cv_.notify_all();
    return true;
}

size_t NetStream::onWrite(char* data, size_t size, size_t n, void* p)
{
    auto* self = static_cast<NetStream*>(p);
    const size_t len = size * n;
    if (self->aborted_)
        return 0;
    {
        std::lock_guard lock(self->mutex_);
        if (self->playlist_) {
            // The body never grows past the limit, so the difference can't wrap: with 65000 bytes
            // held and 1000 arriving, 536 are taken. Returning 0 then ends the transfer.
            self->playlistBody_.append(data, std::min(len, kMaxPlaylistBytes - self->playlistBody_.size()));
            return self->playlistBody_.size() >= kMaxPlaylistBytes ? 0 : len;
        }
    }
    // The caller gets the bytes as they came, metadata included, and before they enter the ring.
    if (self->proc_ && len > 0)
        self->proc_(data, static_cast<uint32_t>(len), self->user_);
    return self->pushAudio(reinterpret_cast<const uint8_t*>(data), len) ? len : 0;
}

bool NetStream::pushAudio(const uint8_t* data, size_t size)
{
    size_t done = 0;
    std::unique_lock lock(mutex_);
    while (done < size) {
        // A block larger than the free space goes in over several rounds, with the lock released
        // during each wait.
        cv_.wait(lock, [&] { return aborted_ || ringSize_ < ring_.size(); });
        if (aborted_)
            return false;
        const size_t n = std::min(size - done, ring_.size() - ringSize_);
        // The index wraps at the end: with start 262000 and 100 bytes held in 262144, the 45th new
        // byte lands at 0.
        for (size_t i = 0; i < n; ++i)
            ring_[(ringStart_ + ringSize_ + i) % ring_.size()] = data[done + i];
        ringSize_ += n;
        done += n;
        downloaded_ += static_cast<int64_t>(n);
        cv_.notify_all();
    }
    return true;
}

// Returns at least one byte when there is audio, 0 at the end of the stream or after an abort, and
// -1 when the deadline passes. audio_ and audioPos_ are the reader's alone, so just one thread may
// read.
int64_t NetStream::read(uint8_t* buf, int64_t size, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    // Metadata is taken out as the decoder reads, so a title change comes
    // when the audio before it has been decoded, not when it was downloaded.
    while (audioPos_ >= audio_.size()) {
        // Everything in it was handed out. The loop goes round again when a chunk held nothing but
        // metadata.
        audio_.clear();
        audioPos_ = 0;
        std::vector<std::string> blocks;
        std::function<void()> listener;
        {
            std::unique_lock lock(mutex_);
            auto ready = [&] { return aborted_ || ringSize_ > 0 || phase_ == Phase::Done; };
            readerWaiting_ = !ready();
            if (deadline) {
                if (!cv_.wait_until(lock, *deadline, ready)) {
                    readerWaiting_ = false;
                    // Remembered, so makeSource can tell a stalled server from data that really
                    // ended.
                    timedOut_ = true;
                    return -1;
                }
            } else {
                // A server that keeps the connection open but stops sending
                // would hold the stream stalled for ever.
                const uint32_t timeoutMs = AudioConfig::instance().netTimeoutMs.load();
                if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
                    readerWaiting_ = false;
                    timedOut_ = true;
                    brokenOff_ = true;
                    // Set directly, as abort() would lock the mutex held here a second time.
                    aborted_ = true;
                    cv_.notify_all();
                    log_.error("Stream %@ stopped sending: nothing came for %d ms, giving up",
                               {Logger::redactUrl(url_), static_cast<int>(timeoutMs)});
                    return 0;
                }
            }
            readerWaiting_ = false;
            // Bytes left in the ring after the download ended are still delivered; an abort drops
            // them.
            if (aborted_ || ringSize_ == 0)
                return 0;
            uint8_t raw[8192];
            const size_t n = std::min(sizeof raw, ringSize_);
            for (size_t i = 0; i < n; ++i)
                raw[i] = ring_[(ringStart_ + i) % ring_.size()];
            ringStart_ = (ringStart_ + n) % ring_.size();
            ringSize_ -= n;
            // Wakes pushAudio, which may be waiting for this space.
            cv_.notify_all();
            if (!icyParser_)
                return 0;
            icyParser_->feed(raw, n, audio_, blocks);
            if (!blocks.empty()) {
                // Only the newest block is kept. When one chunk completes two, the listener is
                // called twice and finds the second both times.
                lastMeta_ = blocks.back();
                listener = metaListener_;
            }
        }
        // Called without the lock, because a listener that asks for the tags takes it again.
        if (listener)
            for (size_t i = 0; i < blocks.size(); ++i)
                listener();
    }
    // May be less than asked for: a read doesn't wait for more once it has some audio.
    const size_t n = std::min(static_cast<size_t>(size), audio_.size() - audioPos_);
    std::memcpy(buf, audio_.data() + audioPos_, n);
    audioPos_ += n;
    // Counts audio handed out, while downloaded_ counts raw bytes, so the two drift apart on a
    // stream with metadata.
    consumed_ += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
}

bool NetStream::tags(uint32_t type, std::string& out) const
{
    std::lock_guard lock(mutex_);
    out.clear();
    if (type == KA_TAG_META) {
        if (!lastMeta_)
            return false;
        out = *lastMeta_;
        return true;
    }
    // The ICY tag exists only when the status line itself began with ICY; the HTTP one is given
    // for either kind.
    if (type == KA_TAG_HTTP || (type == KA_TAG_ICY && icy_)) {
        for (const auto& l : lines_) {
            out += l;
            out.push_back('\0');
        }
        out.push_back('\0');
        return true;
    }
    return false;
}

std::optional<std::string> NetStream::header(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return headerIn(lines_, name);
}

int64_t NetStream::filePosition(uint32_t mode, int& error) const
{
    std::lock_guard lock(mutex_);
    error = KA_OK;
    switch (mode) {
    case KA_FILEPOS_CURRENT:
        return consumed_.load();
    case KA_FILEPOS_DOWNLOAD:
        return downloaded_.load();
    case KA_FILEPOS_END:
    case KA_FILEPOS_SIZE:
        // The unknown length -1 is returned along with the error.
        if (contentLength_ < 0)
            error = KA_ERROR_NOTAVAIL;
        return contentLength_;
    case KA_FILEPOS_CONNECTED:
        return phase_ == Phase::Done ? 0 : 1;
    case KA_FILEPOS_BUFFER:
        // Leaves out the bytes that read has already taken from the ring but not handed out.
        return static_cast<int64_t>(ringSize_);
    default:
        error = KA_ERROR_ILLTYPE;
        return -1;
    }
}

void NetStream::setMetaListener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    // A call that copied the earlier listener may still run after this returns.
    metaListener_ = std::move(listener);
}

void NetStream::setStreamTitle(const std::string& title)
{
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        // Titles found by the decoder are put in the ICY form, so tags gives one format for both
        // origins: Song becomes StreamTitle='Song';
        lastMeta_ = "StreamTitle='" + title + "';";
        listener = metaListener_;
    }
    if (listener)
        listener();
}

} // namespace kavio::audio
