// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestKit.h"

#include "AudioEngineTestPeer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

namespace kavio::test {

namespace {

// Writes the least significant byte first whatever the host's byte order: 28 becomes 1C 00 00 00.
// put64 does the same over eight bytes, and writeDsf relies on both for its header fields.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies four characters and no terminator, so the tag must hold at least four; "DSD " and "fmt "
// carry a trailing space for that.
void putTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

} // namespace

std::filesystem::path writeDsf(const std::string& name, uint32_t dsdRate, double seconds, int channels)
{
    constexpr uint32_t kBlock = 4096; // bytes per channel per block
    const uint64_t bytesPerChannel = static_cast<uint64_t>(seconds * dsdRate / 8);
    // Rounds up to whole blocks: one second at 2822400 is 352800 bytes per channel, which takes 87
    // blocks of 4096.
    const uint64_t blocks = (bytesPerChannel + kBlock - 1) / kBlock;
    // The modulator overwrites just the real bytes, so the rest of the last block keeps 0x69,
    // whose four set bits out of eight average to zero.
    std::vector<uint8_t> data(blocks * kBlock * static_cast<uint64_t>(channels), 0x69);
    // One first-order sigma-delta modulator per channel, LSB first.
    for (int c = 0; c < channels; ++c) {
        double integrator = 0;
        for (uint64_t byte = 0; byte < bytesPerChannel; ++byte) {
            uint8_t bits = 0;
            for (int b = 0; b < 8; ++b) {
                const double t = static_cast<double>(byte * 8 + static_cast<uint64_t>(b)) / dsdRate;
                const double x = 0.5 * std::sin(2 * M_PI * 1000 * t);
                const double y = integrator >= 0 ? 1.0 : -1.0;
                // The integrator sums the error between the sine and the bits emitted so far, and
                // its sign picks the next bit. From 0 the first bit is 1, leaving -1; the next is
                // 0, bringing it just above 0 again, so the density of ones follows x.
                integrator += x - y;
                if (y > 0)
                    bits |= static_cast<uint8_t>(1u << b);
            }
            const uint64_t blockIndex = byte / kBlock;
            // Channels alternate block by block, not byte by byte: in stereo, byte 4096 of channel
            // 1 lands at (1 * 2 + 1) * 4096 = 12288.
            data[(blockIndex * static_cast<uint64_t>(channels) + static_cast<uint64_t>(c)) * kBlock + byte % kBlock] =
                bits;
        }
    }
    std::vector<uint8_t> out;
    // The three numbers are the bytes written below for the "DSD " chunk, the "fmt " chunk and the
    // head of "data"; a field added to one of them must change its size here and in the chunk
    // itself.
    const uint64_t total = 28 + 52 + 12 + data.size();
    putTag(out, "DSD ");
    put64(out, 28);
    put64(out, total);
    put64(out, 0);
    putTag(out, "fmt ");
    put64(out, 52);
    put32(out, 1); // format version
    put32(out, 0); // DSD raw
    put32(out, channels == 1 ? 1 : 2); // channel type
    put32(out, static_cast<uint32_t>(channels));
    put32(out, dsdRate);
    put32(out, 1); // bits per sample (LSB first)
    // Counts the real samples without the block padding, so a reader can tell where the audio ends
    // inside the last block.
    put64(out, bytesPerChannel * 8); // samples per channel
    put32(out, kBlock);
    put32(out, 0);
    putTag(out, "data");
    put64(out, 12 + data.size());
    out.insert(out.end(), data.begin(), data.end());
    return writeBytes(name, out);
}

std::string driverInUse()
{
    KA_DEVICEINFO info{};
    return KA_GetDeviceInfo(KA_GetDevice(), &info) ? std::string(info.driver) : std::string();
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::filesystem::path writeBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const auto path = makeTempDir("bytes") / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The predicate runs on the calling thread between rounds of event handling, so it must not block;
// one that already holds returns at once.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor(pred, static_cast<int>(timeout.count()));
}

// ---------------------------------------------------------------- delegate

void RecordingDelegate::trackEnded()
{
    // The snapshot and the hook both come before "ended" is recorded, so a test woken by
    // waitFor("ended") finds them done. The mutex is not held while the hook runs, so the hook may
    // call events() or count().
    if (engine_) {
        streamAtEnd_ = AudioEngineTestPeer::stream(*engine_);
        ctypeAtEnd_ = AudioEngineTestPeer::channelInfo(*engine_).ctype;
    }
    if (onTrackEnded)
        onTrackEnded();
    add("ended");
}

void RecordingDelegate::add(const std::string& event)
{
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    cv_.notify_all();
}

std::vector<std::string> RecordingDelegate::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

size_t RecordingDelegate::count(const std::string& event) const
{
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count(events_.begin(), events_.end(), event));
}

// Counts from the start of the recording, not from this call: an event that came earlier satisfies
// it at once, and waiting for a second "ended" takes n = 2.
bool RecordingDelegate::waitFor(const std::string& event, size_t n, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout,
                        [&] { return static_cast<size_t>(std::count(events_.begin(), events_.end(), event)) >= n; });
}

// ---------------------------------------------------------------- positions

void PositionWatch::watch(KA_HANDLE channel, uint64_t bytes)
{
    // Held across setting the sync and storing it, so a callback on another thread that fires at
    // once waits until its handle can be found in the list.
    std::lock_guard lock(mutex_);
    const KA_HSYNC s = KA_ChannelSetSync(channel, KA_SYNC_POS, bytes, &PositionWatch::callback, this);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    syncs_.emplace_back(s, bytes);
}

void PositionWatch::callback(KA_HSYNC sync, uint32_t, uint32_t, void* user)
{
    auto* self = static_cast<PositionWatch*>(user);
    std::lock_guard lock(self->mutex_);
    // Records the position asked for in watch(), looked up by sync handle, so waitFor() must be
    // given exactly that byte value.
    for (const auto& [s, bytes] : self->syncs_)
        if (s == sync)
            self->reached_.push_back(bytes);
    self->cv_.notify_all();
}

bool PositionWatch::waitFor(uint64_t bytes, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout,
                        [&] { return std::find(reached_.begin(), reached_.end(), bytes) != reached_.end(); });
}

std::vector<uint64_t> PositionWatch::reached() const
{
    std::lock_guard lock(mutex_);
    return reached_;
}

// ---------------------------------------------------------------- server

StreamServer::StreamServer(Handler handler)
    : handler_(std::move(handler))
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname then reads it back for url().
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
        ADD_FAILURE() << "can't listen: " << std::strerror(errno);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0)
        ADD_FAILURE() << "can't make a pipe";
    // Started last, because the loop uses the listening socket and the pipe straight away.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

StreamServer::~StreamServer()
{
    {
        // Setting the flag under the mutex leaves acceptLoop two outcomes: its connection is
        // already listed and gets shut down here, or it sees the flag and drops the connection.
        // The shutdown ends blocked reads and sends, the notify ends holds.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int fd : connectionFds_)
            ::shutdown(fd, SHUT_RDWR);
        cv_.notify_all();
    }
    const char c = 'q';
    [[maybe_unused]] auto n = ::write(wakePipe_[1], &c, 1);
    // Joined before the connection threads, since it is the one that adds to connections_; after
    // this the list no longer changes.
    acceptThread_.join();
    for (auto& t : connections_)
        t.join();
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

std::string StreamServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void StreamServer::release()
{
    std::lock_guard lock(mutex_);
    ++releases_;
    cv_.notify_all();
}

std::vector<std::string> StreamServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void StreamServer::acceptLoop()
{
    for (;;) {
        // Waits without a timeout, so the byte the destructor writes to the pipe is what ends an
        // idle loop.
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        connectionFds_.push_back(fd);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void StreamServer::serve(int fd)
{
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        request.append(buf, static_cast<size_t>(n));
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    std::string path = "/";
    // Takes the text between the first two spaces: "GET /live HTTP/1.1" gives sp = 3, the next
    // space at 9 and five characters, "/live". A request without a space keeps "/".
    if (const auto sp = request.find(' '); sp != std::string::npos)
        path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
    // Runs on the connection's own thread without the mutex, so handlers can run at the same time
    // for several clients and may call release() or requests().
    const Reply reply = handler_(path);
    auto sendAll = [fd](const uint8_t* p, size_t n) {
        while (n > 0) {
            // send may take just part of the data, hence the loop; MSG_NOSIGNAL turns a client
            // that hung up into an error return instead of a SIGPIPE that would end the test
            // process.
            const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    };
    bool ok = sendAll(reinterpret_cast<const uint8_t*>(reply.head.data()), reply.head.size());
    size_t sent = 0;
    // Makes one pass more than there are holds, to send the tail. With holds {100} and 300 bytes
    // it sends 0 to 100, waits, then sends 100 to 300. Holds must ascend, as upTo - sent is
    // unsigned.
    for (size_t i = 0; ok && i <= reply.holds.size(); ++i) {
        const size_t upTo = i < reply.holds.size() ? std::min(reply.holds[i], reply.body.size()) : reply.body.size();
        ok = sendAll(reply.body.data() + sent, upTo - sent);
        sent = upTo;
        if (ok && i < reply.holds.size()) {
            std::unique_lock lock(mutex_);
            // releases_ is a running total shared by the connections: hold 0 needs one release,
            // hold 1 needs two, and a release made before the hold is reached still counts.
            cv_.wait(lock, [&] { return releases_ > i || stopping_; });
            ok = !stopping_;
        }
    }
    ::shutdown(fd, SHUT_WR);
    // Wait for the client to close, so it reads everything sent.
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
    ::close(fd);
}

StreamServer::Reply StreamServer::mpegReply(const std::vector<uint8_t>& body, std::vector<size_t> holds)
{
    Reply r;
    // Gives no Content-Length, so the client learns the end of the body from the connection
    // closing.
    r.head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n";
    r.body = body;
    r.holds = std::move(holds);
    return r;
}

std::vector<uint8_t> StreamServer::icyBody(const std::vector<uint8_t>& audio, size_t metaint, size_t titleEvery,
                                           std::vector<size_t>* titleEnds)
{
    std::vector<uint8_t> out;
    size_t chunk = 0;
    int song = 0;
    // Takes whole chunks only and drops a shorter tail; metaint and titleEvery must not be 0.
    // Chunks count from 0, so titleEvery = 3 puts titles after chunks 0, 3 and 6.
    for (size_t i = 0; i + metaint <= audio.size(); i += metaint, ++chunk) {
        out.insert(out.end(), audio.begin() + static_cast<std::ptrdiff_t>(i),
                   audio.begin() + static_cast<std::ptrdiff_t>(i + metaint));
        if (chunk % titleEvery == 0) {
            const std::string text = "StreamTitle='Song " + std::to_string(++song) + "';StreamUrl='';";
            // The length byte counts units of 16: the text for Song 1 has 34 characters, so it is
            // 3, followed by 48 bytes of which the last 14 are zero padding.
            const size_t blocks = (text.size() + 15) / 16;
            out.push_back(static_cast<uint8_t>(blocks));
            out.insert(out.end(), text.begin(), text.end());
            out.insert(out.end(), blocks * 16 - text.size(), 0);
            if (titleEnds)
                titleEnds->push_back(out.size());
        } else {
            out.push_back(0);
        }
    }
    return out;
}

} // namespace kavio::test
