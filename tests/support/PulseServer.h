// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestEnvironment.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kavio::test {

// A PulseAudio server of the test's own: its runtime folder and home under
// the test folder, one null sink ("kavionull", no device behind it), the
// native protocol on a socket of its own, no session bus. use() points
// this process's PulseAudio clients at it (PULSE_SERVER, and a client
// configuration that never starts a server). Ended with the object.
class PulseServer {
public:
    PulseServer()
    {
        static int count = 0;
        dir_ = testHome() / ("pulse-" + std::to_string(++count));
        std::filesystem::create_directories(dir_ / "home");
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        std::ofstream(dir_ / "client.conf") << "autospawn = no\n";
        start();
    }
    ~PulseServer() { stop(); }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool ok() const { return pid_ > 0; }
    std::string address() const { return "unix:" + (dir_ / "native").string(); }
    // This process's clients talk to this server.
    void use() const
    {
        ::setenv("PULSE_SERVER", address().c_str(), 1);
        ::setenv("PULSE_CLIENTCONFIG", (dir_ / "client.conf").c_str(), 1);
    }

    // Starts the server (again); waits until it answers.
    bool start()
    {
        if (pid_ > 0)
            return true;
        const std::string home = "HOME=" + (dir_ / "home").string();
        const std::string runtime = "XDG_RUNTIME_DIR=" + dir_.string();
        const std::string socket = "module-native-protocol-unix socket=" + (dir_ / "native").string();
        std::vector<std::string> args = {"pulseaudio",
                                         "-n",
                                         "--daemonize=no",
                                         "--exit-idle-time=-1",
                                         "--use-pid-file=no",
                                         "--disallow-module-loading=no",
                                         "--log-level=error",
                                         "-L",
                                         socket,
                                         "-L",
                                         "module-null-sink sink_name=kavionull rate=48000"};
        std::vector<std::string> env = {home, runtime, "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                                        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")};
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0)
            return false;
        pid_ = pid;
        // Up to 30 s: a loaded machine starts a server slowly. The server
        // answers once its protocol module is loaded, before the sink is:
        // started means both.
        for (int i = 0; i < 300; ++i) {
            if (pactlStatus("info") == 0 && pactl("list short sinks").find("kavionull") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        stop();
        return false;
    }
    // Ends the server at once, as a crash would.
    void kill() { stop(SIGKILL); }

    // pactl's output for `args` (run against this server).
    std::string pactl(const std::string& args) const
    {
        std::string out;
        FILE* p = ::popen(command(args).c_str(), "r");
        if (!p)
            return out;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        ::pclose(p);
        return out;
    }
    int pactlStatus(const std::string& args) const { return std::system((command(args) + " >/dev/null 2>&1").c_str()); }

    // The server's playback streams with their properties (pactl's
    // "key = \"value\"" lines), empty when there is none.
    std::string streams() const { return pactl("list sink-inputs"); }
    // The value of `key` in such a listing (its first stream); empty when absent.
    static std::string property(const std::string& listing, const std::string& key)
    {
        const std::string start = key + " = \"";
        const size_t at = listing.find(start);
        if (at == std::string::npos)
            return {};
        const size_t from = at + start.size();
        return listing.substr(from, listing.find('"', from) - from);
    }

private:
    std::string command(const std::string& args) const
    {
        return "PULSE_SERVER='" + address() + "' PULSE_CLIENTCONFIG='" + (dir_ / "client.conf").string() + "' pactl " +
               args;
    }
    void stop(int signal = SIGTERM)
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        std::error_code ec;
        std::filesystem::remove(dir_ / "native", ec);
    }

    std::filesystem::path dir_;
    pid_t pid_ = 0;
};

} // namespace kavio::test
