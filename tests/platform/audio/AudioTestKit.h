// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fixtures/audio/AudioFixtures.h"
#include "platform/audio/KavioAudio.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kavio::test {

// Audio files come from the fixture kit (AudioFixtures::lavfi, ::tone).

// Writes bytes to a new file in the test folder.
std::filesystem::path writeFile(const std::string& name, const std::vector<uint8_t>& bytes);

// Reads a whole file.
std::vector<uint8_t> readFile(const std::filesystem::path& path);

// The driver name of the output in use ("none", "alsa", "capture", ...);
// empty when the library is not initialised.
std::string driverInUse();
// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const std::string& name);
// The device number of the output with driver name `driver`; -1 for none.
int deviceNumberOf(const std::string& driver);
// How many outputs the library lists.
int deviceCount();

// Looks at `done` every few milliseconds until it holds (false when
// `timeout` passed first): for what no sync tells (a position reached, a
// server's listing).
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Records sync callbacks; tests wait on it instead of sleeping.
class SyncRecorder {
public:
    struct Event {
        KA_HSYNC sync;
        uint32_t channel;
        uint32_t data;
        uint32_t type; // filled from the sync the recorder set
    };
    // Sets a sync of `type` on `channel` that records here.
    KA_HSYNC watch(KA_HANDLE channel, uint32_t type, uint64_t param = 0);
    // Waits until `pred` holds for the events (false on time-out).
    bool waitFor(const std::function<bool(const std::vector<Event>&)>& pred,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool waitForCount(uint32_t type, size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<Event> events() const;
    size_t count(uint32_t type) const;
    // Runs inside the callback (on the library's callback thread).
    std::function<void(const Event&)> onEvent;

private:
    static void callback(KA_HSYNC sync, uint32_t channel, uint32_t data, void* user);
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Event> events_;
    std::vector<std::pair<KA_HSYNC, uint32_t>> types_;
};

// Hands the library the playlist types the player's M3U and PLS formats
// have, as the player does (the library knows none of its own).
void handPlaylistTypes();

// Initialises the no-sound device with an unpaced clock for the test and
// frees the library at the end.
class AudioSession {
public:
    explicit AudioSession(uint32_t freq = 44100, uint32_t speed = 0);
    ~AudioSession();
};

// The library on the capture output ("capture:FILE") for one test, on an
// unpaced clock (as fast as decoding); frees it at the end.
class CaptureSession {
public:
    explicit CaptureSession(const std::filesystem::path& file, uint32_t freq = 44100);
    ~CaptureSession();
    bool ok = false;
};

// Plays stream `s` to its end on the output (a test failure when it can't),
// then frees it.
void playToTheEnd(KA_HSTREAM s);
void playToTheEnd(const std::filesystem::path& file, uint32_t flags = KA_SAMPLE_FLOAT);

// The decoded floats of a file (interleaved), read through a decoding channel.
std::vector<float> decodedFloats(const std::filesystem::path& file);

// The library on the paced null ALSA device of the fixtures (loaded
// through a test .asoundrc as "kaviopaced"), which plays at the pace of a
// real card and tells what it has played (PacedNullPcm.h); frees the
// library at the end. `bufferMs` (0: the default) is the configured buffer.
class PacedDevice {
public:
    explicit PacedDevice(uint32_t bufferMs = 0);
    ~PacedDevice();
    PacedDevice(const PacedDevice&) = delete;
    PacedDevice& operator=(const PacedDevice&) = delete;
    bool ok = false;
    // The device's counts (null when its library did not load).
    uint64_t (*played)() = nullptr;
    int64_t (*firstLoud)() = nullptr;
    uint64_t (*period)() = nullptr;
    uint64_t (*heardFrames)(float* out, uint64_t from, uint64_t count) = nullptr;
    // Frames the player wrote again after taking them back.
    uint64_t (*rewritten)() = nullptr;
    // The first two channels of every frame the device played so far.
    std::vector<float> heard() const;
    // The device's clock stands still (true) or goes on (false); let go
    // when the device is closed.
    void hold(bool held) const;

private:
    void* library_ = nullptr;
    void (*keepHeard_)(int keep) = nullptr;
    void (*hold_)(int hold) = nullptr;
};

// Plays through ALSA's file plug-in: a test .asoundrc defines the device
// "kaviocapture" that writes every frame played (raw) into a file, and the
// library is initialised on it (not on the no-sound device).
class AlsaCapture {
public:
    AlsaCapture(uint32_t freq = 44100);
    ~AlsaCapture();
    bool ok() const { return ok_; }
    // Frees the library (closing the device) and returns the captured floats.
    std::vector<float> finishFloats();
    std::vector<int32_t> finishInts();
    std::filesystem::path file() const { return file_; }

private:
    std::vector<uint8_t> finish();
    std::filesystem::path file_;
    bool ok_ = false;
    bool finished_ = false;
};

// The local stream server (stream_server.py) on 127.0.0.1, started by the
// test and stopped with it.
class StreamServer {
public:
    // Serves `audio`; with a certificate and key it speaks https only.
    explicit StreamServer(const std::filesystem::path& audio, const std::filesystem::path& cert = {},
                          const std::filesystem::path& key = {});
    ~StreamServer();
    int port() const { return port_; }
    std::string url(const std::string& path) const;
    // A plain GET over a socket (for control paths such as /resume).
    bool get(const std::string& path) const;

private:
    FILE* pipe_ = nullptr;
    int port_ = 0;
    int pid_ = 0;
    bool tls_ = false;
};

// A CA and a server certificate for 127.0.0.1 made with the openssl command line.
struct TestCertificates {
    std::filesystem::path ca, cert, key;
    static TestCertificates make();
};

} // namespace kavio::test
