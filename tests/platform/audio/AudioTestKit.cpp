// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"

#include "PacedNullPcm.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

namespace kavio::test {

void handPlaylistTypes()
{
    KA_SetPlaylistTypes({"audio/x-mpegurl", "audio/mpegurl", "application/x-mpegurl", "application/vnd.apple.mpegurl",
                         "audio/x-scpls", "audio/scpls", "application/pls+xml"},
                        {"m3u", "m3u8", "pls"});
}

std::filesystem::path writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const auto path = makeTempDir("bytes") / name;
    std::ofstream out(path, std::ios::binary);
    // The stream closes on return, so the caller finds the whole content in the file.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    // A file that can't be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

KA_HSYNC SyncRecorder::watch(KA_HANDLE channel, uint32_t type, uint64_t param)
{
    // Held while the sync is set: a callback that fires at once waits here until its type is
    // stored, and so finds it.
    std::lock_guard lock(mutex_);
    const KA_HSYNC s = KA_ChannelSetSync(channel, type, param, &SyncRecorder::callback, this);
    // The one-time flag is taken off so that count() and waitForCount() can compare with the plain
    // type.
    if (s)
        types_.emplace_back(s, type & ~KA_SYNC_ONETIME);
    return s;
}

void SyncRecorder::callback(KA_HSYNC sync, uint32_t channel, uint32_t data, void* user)
{
    // This is the pointer watch() handed over, so the recorder must outlive the syncs it set.
    auto* self = static_cast<SyncRecorder*>(user);
    // The type stays 0xFFFFFFFF when the sync is not in the list.
    Event e{sync, channel, data, 0xFFFFFFFF};
    {
        // The lock ends with this block, so onEvent may itself call watch(), events() or count()
        // without a deadlock.
        std::lock_guard lock(self->mutex_);
        for (const auto& [s, t] : self->types_)
            if (s == sync)
                e.type = t;
    }
    // Runs before the event is stored: a test woken by the event knows that onEvent is done with
    // it, and a count() inside onEvent does not include it yet. It is read without the lock, so
    // set it before the first watch().
    if (self->onEvent)
        self->onEvent(e);
    std::lock_guard lock(self->mutex_);
    self->events_.push_back(e);
    self->cv_.notify_all();
}

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is looked at before the deadline, so it is tried at least once even with a
    // timeout of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool SyncRecorder::waitFor(const std::function<bool(const std::vector<Event>&)>& pred,
                           std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // Events recorded before the call count too, so nothing is missed between play and wait. The
    // predicate runs with the mutex held and must not call the recorder's own locking methods.
    return cv_.wait_for(lock, timeout, [&] { return pred(events_); });
}

bool SyncRecorder::waitForCount(uint32_t type, size_t count, std::chrono::milliseconds timeout)
{
    return waitFor(
        [&](const std::vector<Event>& ev) {
            size_t n = 0;
            for (const auto& e : ev)
                n += e.type == type ? 1 : 0;
            // At least `count` since the recorder was made, not since this call: to wait for a
            // second event, ask for 2.
            return n >= count;
        },
        timeout);
}

std::vector<SyncRecorder::Event> SyncRecorder::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

size_t SyncRecorder::count(uint32_t type) const
{
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& e : events_)
        n += e.type == type ? 1 : 0;
    return n;
}

std::string driverInUse()
{
    KA_DEVICEINFO info{};
    return KA_GetDeviceInfo(KA_GetDevice(), &info) ? std::string(info.driver) : std::string();
}

bool mapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // The search starts at the last slash, so a folder name does not match: "kavio" is not
        // found in /opt/kavio/libfoo.so. Lines without a path are passed over.
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(name, slash) != std::string::npos)
            return true;
    }
    return false;
}

int deviceNumberOf(const std::string& driver)
{
    KA_DEVICEINFO info{};
    // Numbers start at 0 and the first one without info ends the list.
    for (int d = 0; KA_GetDeviceInfo(d, &info); ++d)
        if (driver == info.driver)
            return d;
    return -1;
}

int deviceCount()
{
    KA_DEVICEINFO info{};
    int d = 0;
    while (KA_GetDeviceInfo(d, &info))
        ++d;
    return d;
}

CaptureSession::CaptureSession(const std::filesystem::path& file, uint32_t freq)
{
    ::setenv("KAVIO_AUDIO_DEVICE", ("capture:" + file.string()).c_str(), 1);
    // The output and its speed are set before KA_Init, which opens the device.
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 0);
    // The driver is checked as well, so a start on some other output does not pass for a capture.
    ok = KA_Init(KA_DEVICE_DEFAULT, freq, 0) && driverInUse() == "capture";
}

CaptureSession::~CaptureSession()
{
    // The device is closed before the settings go back to those the other tests expect.
    KA_Free();
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
}

void playToTheEnd(KA_HSTREAM s)
{
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    SyncRecorder rec;
    // Set before playing starts, so the end of a very short stream is not missed.
    rec.watch(s, KA_SYNC_END);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    // Freed while the recorder still exists, since the sync holds a pointer to it.
    KA_StreamFree(s);
}

void playToTheEnd(const std::filesystem::path& file, uint32_t flags)
{
    // A file that can't be opened arrives as handle 0, which the other overload reports with the
    // error code.
    playToTheEnd(KA_StreamCreateFile(false, file.c_str(), 0, 0, flags));
}

std::vector<float> decodedFloats(const std::filesystem::path& file)
{
    const KA_HSTREAM d = KA_StreamCreateFile(false, file.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    std::vector<float> out;
    std::vector<float> block(4096);
    for (;;) {
        // Sizes are in bytes: up to 16384 are asked for, and a return of 8192 means 2048 floats.
        const uint32_t got = KA_ChannelGetData(d, block.data(), static_cast<uint32_t>(block.size() * 4));
        // An error ends the loop like the end of the file does, so the caller gets what was
        // decoded until then and should check the length.
        if (got == static_cast<uint32_t>(-1) || got == 0)
            break;
        out.insert(out.end(), block.begin(), block.begin() + got / 4);
    }
    KA_StreamFree(d);
    return out;
}

AudioSession::AudioSession(uint32_t freq, uint32_t speed)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, speed);
    // gtest's ASSERT macros can't be used in a constructor, so the test goes on after a failed
    // start.
    EXPECT_TRUE(KA_Init(KA_DEVICE_DEFAULT, freq, 0)) << KA_ErrorGetCode();
}

AudioSession::~AudioSession()
{
    KA_Free();
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
}

PacedDevice::PacedDevice(uint32_t bufferMs)
{
    std::ofstream out(testHome() / ".asoundrc");
    out << "pcm_type.kavionull { lib \"" << KAVIO_TEST_PACED_PCM << "\" }\n"
        << "pcm.kaviopaced { type kavionull }\n";
    // Closed here so that the text is in the file when ALSA reads it during KA_Init.
    out.close();
    // The library ALSA loads for the device, to read its counts.
    library_ = ::dlopen(KAVIO_TEST_PACED_PCM, RTLD_NOW);
    if (library_) {
        // A name the library lacks gives null, which the check for `ok` below catches.
        played = reinterpret_cast<kavio_paced_played_frames_fn>(::dlsym(library_, "kavio_paced_played_frames"));
        firstLoud = reinterpret_cast<kavio_paced_first_loud_frame_fn>(
            ::dlsym(library_, "kavio_paced_first_loud_frame"));
        period = reinterpret_cast<kavio_paced_period_frames_fn>(::dlsym(library_, "kavio_paced_period_frames"));
        heardFrames = reinterpret_cast<kavio_paced_heard_fn>(::dlsym(library_, "kavio_paced_heard"));
        keepHeard_ = reinterpret_cast<kavio_paced_keep_heard_fn>(::dlsym(library_, "kavio_paced_keep_heard"));
        hold_ = reinterpret_cast<kavio_paced_hold_fn>(::dlsym(library_, "kavio_paced_hold"));
        rewritten = reinterpret_cast<kavio_paced_rewritten_frames_fn>(
            ::dlsym(library_, "kavio_paced_rewritten_frames"));
        // Keeping has to be on before anything plays. Without the switch, heardFrames is cleared
        // too, so `ok` stays false and heard() returns nothing.
        if (keepHeard_)
            keepHeard_(1);
        else
            heardFrames = nullptr;
    }
    ::unsetenv("KAVIO_AUDIO_DEVICE");
    KA_SetConfig(KA_CONFIG_BUFFER, bufferMs ? bufferMs : 160);
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "kaviopaced");
    // The checks run from left to right, so the library is not initialised at all when one of the
    // functions is missing.
    ok = played && firstLoud && period && heardFrames && hold_ && rewritten && KA_Init(KA_DEVICE_DEFAULT, 44100, 0) &&
         driverInUse() == "alsa";
}

PacedDevice::~PacedDevice()
{
    // The clock is let go first, so that closing does not have to wait for a device that stands
    // still.
    hold(false);
    KA_Free();
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
    KA_SetConfig(KA_CONFIG_BUFFER, 160);
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
    // Called before dlclose, after which none of the device's function pointers may be used.
    if (keepHeard_)
        keepHeard_(0);
    if (library_)
        ::dlclose(library_);
}

void PacedDevice::hold(bool held) const
{
    // Null when the library did not load; the destructor calls this in that case too.
    if (hold_)
        hold_(held ? 1 : 0);
}

std::vector<float> PacedDevice::heard() const
{
    std::vector<float> out;
    if (!heardFrames)
        return out;
    constexpr uint64_t kChunk = 1 << 16;
    // Reads chunks of 65536 frames until one comes back short. For 100000 frames the reads give
    // 65536 and 34464, and the vector is cut to 200000 floats. An exact multiple takes one more
    // read, which gives 0.
    for (uint64_t from = 0;;) {
        out.resize(static_cast<size_t>(2 * (from + kChunk)));
        // A frame is two floats, hence twice the frame number as the offset.
        const uint64_t n = heardFrames(out.data() + 2 * from, from, kChunk);
        from += n;
        if (n < kChunk) {
            out.resize(static_cast<size_t>(2 * from));
            return out;
        }
    }
}

AlsaCapture::AlsaCapture(uint32_t freq)
{
    // ALSA reads its configuration once per process, so every capture of a
    // process writes to the same file (the plug-in truncates it on open).
    file_ = testHome() / "capture.raw";
    const auto rc = testHome() / ".asoundrc";
    std::ofstream out(rc);
    // The null slave needs no sound card. The file gets the samples in the format the device was
    // opened with, which decides between finishFloats() and finishInts().
    out << "pcm.kaviocapture {\n  type file\n  slave { pcm \"null\" }\n  file \"" << file_.string()
        << "\"\n  format \"raw\"\n}\n";
    out.close();
    ::unsetenv("KAVIO_AUDIO_DEVICE");
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "kaviocapture");
    ok_ = KA_Init(KA_DEVICE_DEFAULT, freq, 0) && driverInUse() == "alsa";
}

AlsaCapture::~AlsaCapture()
{
    // finish() has already freed the library; a test that stops early leaves that to this line.
    if (!finished_)
        KA_Free();
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
}

std::vector<uint8_t> AlsaCapture::finish()
{
    finished_ = true;
    // The device must be closed before the file is read, or the last frames could still be
    // missing.
    KA_Free();
    return readFile(file_);
}

std::vector<float> AlsaCapture::finishFloats()
{
    const auto bytes = finish();
    // The bytes are taken as they are, with no conversion, and an incomplete last sample is
    // dropped: 10 bytes give 2 floats.
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

std::vector<int32_t> AlsaCapture::finishInts()
{
    const auto bytes = finish();
    std::vector<int32_t> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

StreamServer::StreamServer(const std::filesystem::path& audio, const std::filesystem::path& cert,
                           const std::filesystem::path& key)
{
    tls_ = !cert.empty();
    // With exec, Python takes the place of the shell that popen starts, so pclose waits for the
    // server itself.
    std::string cmd = "exec python3 \"" + (sourceDir() / "tests/platform/audio/stream_server.py").string() + "\" \"" +
                      audio.string() + "\"";
    if (tls_)
        cmd += " --tls \"" + cert.string() + "\" \"" + key.string() + "\"";
    pipe_ = ::popen(cmd.c_str(), "r");
    if (!pipe_)
        return;
    // Blocks until the server prints its port and process number, so url() can be used once the
    // constructor returns.
    if (std::fscanf(pipe_, "%d %d", &port_, &pid_) != 2)
        port_ = 0;
    EXPECT_GT(port_, 0) << "the stream server did not start";
}

StreamServer::~StreamServer()
{
    // Ended first, because pclose waits for the process to exit.
    if (pid_ > 0)
        ::kill(pid_, SIGTERM);
    if (pipe_)
        ::pclose(pipe_);
}

std::string StreamServer::url(const std::string& path) const
{
    // The address is the one the test certificate names; "localhost" would not match it.
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

bool StreamServer::get(const std::string& path) const
{
    // The socket speaks plain HTTP even when url() gives https.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    const std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    ok = ok && ::write(fd, req.data(), req.size()) == static_cast<ssize_t>(req.size());
    char buf[256];
    // One byte of an answer is enough: the status is not looked at, so an error page also counts
    // as true.
    ok = ok && ::read(fd, buf, sizeof buf) > 0;
    ::close(fd);
    return ok;
}

TestCertificates TestCertificates::make()
{
    const auto dir = makeTempDir("tls");
    // The order follows the struct's fields: CA, certificate, key.
    TestCertificates c{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    const auto d = dir.string();
    // Clients check an IP address against subjectAltName, so the common name alone would not do.
    std::ofstream(dir / "ext.cnf") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    const std::string q = " >/dev/null 2>&1";
    // The order matters: the last command signs the request of the second with the CA of the
    // first. -nodes leaves the keys without a passphrase, so openssl does not stop to ask for one.
    const std::string cmds[] = {
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout \"" + d + "/ca.key\" -out \"" + d +
            "/ca.pem\" -days 2 -subj \"/CN=Kavio Test CA\"" + q,
        "openssl req -newkey rsa:2048 -nodes -keyout \"" + d + "/server.key\" -out \"" + d +
            "/server.csr\" -subj \"/CN=127.0.0.1\"" + q,
        "openssl x509 -req -in \"" + d + "/server.csr\" -CA \"" + d + "/ca.pem\" -CAkey \"" + d +
            "/ca.key\" -CAcreateserial -out \"" + d + "/server.pem\" -days 2 -extfile \"" + d + "/ext.cnf\"" + q,
    };
    // A failed command fails the test but does not stop it, so the paths returned may name files
    // that were not made.
    for (const auto& cmd : cmds)
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return c;
}

} // namespace kavio::test
