// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fixtures/audio/AudioFixtures.h"
#include "playback/AudioEngine.h"
#include "playback/AudioEngineDelegate.h"
#include "platform/audio/KavioAudio.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavio::test {

// Audio files come from the fixture kit (AudioFixtures::lavfi, ::tone).

// A DSF file: `seconds` of DSD at `dsdRate` bits per second (2822400 =
// DSD64) on `channels` channels, a 1 kHz sine through a first-order
// sigma-delta modulator.
std::filesystem::path writeDsf(const std::string& name, uint32_t dsdRate, double seconds, int channels = 2);

// The driver name of the output in use ("none", "alsa", ...); empty when
// the library is not initialised.
std::string driverInUse();

// Bytes of a file; a new file of bytes.
std::vector<uint8_t> fileBytes(const std::filesystem::path& path);
std::filesystem::path writeBytes(const std::string& name, const std::vector<uint8_t>& bytes);

// Sets a library option for one test and puts the old value back: the
// options are process-wide and the next test expects the defaults.
class ConfigScope {
public:
    ConfigScope(uint32_t option, uint32_t value)
        : option_(option)
        , old_(KA_GetConfig(option))
    {
        KA_SetConfig(option, value);
    }
    ~ConfigScope() { KA_SetConfig(option_, old_); }
    ConfigScope(const ConfigScope&) = delete;
    ConfigScope& operator=(const ConfigScope&) = delete;

private:
    uint32_t option_;
    uint32_t old_;
};

// Runs the Qt event loop until `pred` holds (false after `timeout`).
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Records what the engine tells its delegate, in order; tests wait on it.
class RecordingDelegate : public AudioEngineDelegate {
public:
    explicit RecordingDelegate(AudioEngine* engine = nullptr)
        : engine_(engine)
    {
    }
    void playbackStateChanged() override { add("state"); }
    void trackEnded() override;
    void showConnecting(const QString& url) override { add("connecting " + url.toStdString()); }
    void streamBrokeOff(const QString& reason) override { add("broke off: " + reason.toStdString()); }

    std::vector<std::string> events() const;
    size_t count(const std::string& event) const;
    bool waitFor(const std::string& event, size_t count = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The engine's stream and channel type when trackEnded came.
    KA_HSTREAM streamAtEnd() const { return streamAtEnd_.load(); }
    uint32_t ctypeAtEnd() const { return ctypeAtEnd_.load(); }
    // Runs inside trackEnded (on the library's callback thread).
    std::function<void()> onTrackEnded;

private:
    void add(const std::string& event);
    AudioEngine* engine_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
    std::atomic<KA_HSTREAM> streamAtEnd_{0xFFFFFFFF};
    std::atomic<uint32_t> ctypeAtEnd_{0xFFFFFFFF};
};

// Records position syncs set on a channel (the byte positions reached).
class PositionWatch {
public:
    void watch(KA_HANDLE channel, uint64_t bytes);
    bool waitFor(uint64_t bytes, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<uint64_t> reached() const;

private:
    static void callback(KA_HSYNC sync, uint32_t channel, uint32_t data, void* user);
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::pair<KA_HSYNC, uint64_t>> syncs_;
    std::vector<uint64_t> reached_;
};

// A small HTTP server on 127.0.0.1 for stream tests. Each request gets the
// reply the handler makes for its path; a reply may hold back its body at
// each of its `holds` (byte offsets, ascending) until release() was called
// once more.
class StreamServer {
public:
    struct Reply {
        std::string head; // status line and headers, each ended by CRLF, then CRLF
        std::vector<uint8_t> body;
        std::vector<size_t> holds; // body offsets where sending waits for the next release()
    };
    using Handler = std::function<Reply(const std::string& path)>;

    explicit StreamServer(Handler handler);
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    std::string url(const std::string& path) const;
    void release();
    // The request texts received so far.
    std::vector<std::string> requests() const;

    // A 200 reply of audio/mpeg `body` that holds at `holds`.
    static Reply mpegReply(const std::vector<uint8_t>& body, std::vector<size_t> holds);

    // An ICY body: `audio` with a metadata block after every `metaint`
    // bytes; the block after every `titleEvery`-th chunk names
    // StreamTitle='Song N' (N from 1), the others are empty. `titleEnds`
    // gets the offset just past each title block.
    static std::vector<uint8_t> icyBody(const std::vector<uint8_t>& audio, size_t metaint, size_t titleEvery,
                                        std::vector<size_t>* titleEnds = nullptr);

private:
    void acceptLoop();
    void serve(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    size_t releases_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> connections_;
    std::vector<int> connectionFds_;
    std::vector<std::string> requests_;
};

} // namespace kavio::test
