// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/SampleSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavio {
class Logger;
}

namespace kavio::audio {

// One http(s) download on a thread of its own (libcurl): keeps the reply's
// header lines, separates ICY metadata from the audio and buffers the audio
// for the decoder, which reads it forward only. Only http and https are
// allowed, on the first request and on every redirect; TLS is verified.
class NetStream {
public:
    // Connects and waits for the reply's headers (at most the configured
    // time-out); a playlist reply is replaced by its first http(s) entry.
    // Null with `error` (KA_ERROR_*) on failure. Runs on the caller's thread.
    static std::shared_ptr<NetStream> open(const std::string& url, uint32_t flags, KA_DOWNLOADPROC proc, void* user,
                                           int& error);
    // The decoder over this download, buffered on a thread of its own.
    static std::unique_ptr<SampleSource> makeSource(const std::shared_ptr<NetStream>& net, int& error);
    ~NetStream();

    // Ends the download; blocked readers return at once. Any thread.
    void abort();

    // Reads audio bytes; blocks until some arrive, the download ends or is
    // aborted, or `deadline` passes (-1 then). Decoder thread. Without a
    // deadline, a download that brings nothing for the configured time-out
    // is given up (brokenOff) and the read ends the data (0).
    int64_t read(uint8_t* buf, int64_t size, std::optional<std::chrono::steady_clock::time_point> deadline);
    int64_t consumed() const { return consumed_.load(); }

    // Reader side.
    bool tags(uint32_t type, std::string& out) const;
    int64_t filePosition(uint32_t mode, int& error) const;
    int headerBitrate() const { return bitrate_.load(); }
    void setMetaListener(std::function<void()> listener);
    // A title the stream carries in its audio (a new link of a chained Ogg
    // stream): kept as the last metadata block ("StreamTitle='...';") and
    // told to the listener, like an ICY block. Decoder thread.
    void setStreamTitle(const std::string& title);
    bool timedOut() const { return timedOut_.load(); }
    // The download was given up because nothing came for the time-out
    // after the stream had been opened.
    bool brokenOff() const { return brokenOff_.load(); }
    // Why the connection failed with `code`, in words for the log.
    std::string errorText(int code) const;
    // True while the decoder waits for bytes from the network (a dry buffer
    // is then a real stall, not a decoder running behind).
    bool readerWaiting() const { return readerWaiting_.load(); }

    // Header value of the final reply (first match, case-insensitive name).
    std::optional<std::string> header(const std::string& name) const;

private:
    enum class Phase { Connecting, Body, Done };
    NetStream(std::string url, uint32_t flags, KA_DOWNLOADPROC proc, void* user);
    int start(int timeoutMs); // waits for the headers
    void run();
    static size_t onHeader(char* data, size_t size, size_t n, void* self);
    static size_t onWrite(char* data, size_t size, size_t n, void* self);
    static int onProgress(void* self, int64_t, int64_t, int64_t, int64_t);
    bool headersDone(); // with mutex_ held; false to refuse the reply
    bool pushAudio(const uint8_t* data, size_t size);

    static const Logger log_;
    const std::string url_;
    const uint32_t flags_;
    const KA_DOWNLOADPROC proc_;
    void* const user_;
    void* curlHandle_ = nullptr; // the transfer's, while it runs

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
    Phase phase_ = Phase::Connecting;
    int error_ = KA_OK;
    std::string errorText_; // the transfer's own words for a failed connection
    bool connected_ = false;
    std::atomic<bool> aborted_{false};
    std::atomic<bool> timedOut_{false};
    std::atomic<bool> brokenOff_{false};
    std::atomic<bool> readerWaiting_{false};
    std::vector<std::string> lines_; // of the final reply, status line first
    size_t headerBytes_ = 0;
    bool icy_ = false;
    int64_t contentLength_ = -1;
    bool playlist_ = false;
    std::string playlistBody_;
    std::unique_ptr<class IcyParser> icyParser_;
    std::optional<std::string> lastMeta_;
    std::function<void()> metaListener_;
    std::vector<uint8_t> ring_;
    size_t ringStart_ = 0;
    size_t ringSize_ = 0;
    bool statusSent_ = false;
    std::vector<uint8_t> audio_; // de-interleaved, not yet read (decoder thread)
    size_t audioPos_ = 0;
    std::atomic<int64_t> downloaded_{0};
    std::atomic<int64_t> consumed_{0};
    std::atomic<int> bitrate_{0};
};

} // namespace kavio::audio
