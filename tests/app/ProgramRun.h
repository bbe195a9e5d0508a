// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real kavio program as a subprocess, in a home of its own, on the
// no-sound device and the private session bus; its log is read as it comes.

#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace kavio::test {

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

// Whether the library window shows at the next launch of `home`, set in the
// windows' records an earlier run there wrote; false when there are none.
inline bool setLibraryWindowShownAtLaunch(const std::filesystem::path& home, bool shown)
{
    const std::filesystem::path settings = home / "config" / "Kavio" / "config";
    auto config = nlohmann::json::parse(readText(settings), nullptr, false);
    if (config.is_discarded())
        return false;
    bool found = false;
    for (auto& window : config["values"][0]["entities"])
        if (window["uuid"] == "CCCAAF15-D8B1-4EBA-8F0F-EFE09902958E")
            for (auto& value : window["values"])
                if (value["name"] == "isVisible") {
                    value["value"] = shown ? "true" : "false";
                    found = true;
                }
    if (found)
        writeText(settings, config.dump());
    return found;
}

// Not a first launch: the player starts with an empty queue, no demo.
inline void markLaunchedBefore(const std::filesystem::path& home)
{
    std::filesystem::create_directories(home / "config" / "Kavio");
    writeText(home / "config" / "Kavio" / "Kavio.conf", "[General]\nappIsRunnedEarly=true\n");
}

// One run of the program; its log (stderr) is read as it comes.
class ProgramRun {
public:
    // `fileSizeLimit`: no file the program writes can grow past it (a
    // write beyond fails as a write to a full disk does). `program`: the
    // binary run, the build's by default. `environment`: variables set over
    // the run's own (such as another session bus address).
    ProgramRun(const std::filesystem::path& home, const QStringList& arguments = {},
               const std::filesystem::path& workingFolder = {}, std::optional<rlim_t> fileSizeLimit = {},
               const std::filesystem::path& program = binaryDir() / "bin" / "kavio",
               const std::map<QString, QString>& environment = {})
    {
        if (fileSizeLimit) {
            process_.setChildProcessModifier([limit = *fileSizeLimit] {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit r{};
                ::getrlimit(RLIMIT_FSIZE, &r);
                r.rlim_cur = limit;
                ::setrlimit(RLIMIT_FSIZE, &r);
            });
        }
        if (!workingFolder.empty())
            process_.setWorkingDirectory(QString::fromStdString(workingFolder.string()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const auto dir = [&](const char* name) {
            std::filesystem::create_directories(home / name);
            return QString::fromStdString((home / name).string());
        };
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir("runtime"));
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KAVIO_AUDIO_DEVICE"), QStringLiteral("none"));
        env.insert(QStringLiteral("KAVIO_LOG"), QStringLiteral("stderr"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), PrivateBus::instance().address);
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        process_.setProcessEnvironment(env);
        process_.setReadChannel(QProcess::StandardError);
        process_.start(QString::fromStdString(program.string()), arguments);
    }
    ~ProgramRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Waits until the log holds `text` (false when the program ended first).
    bool waitForLog(const QByteArray& text)
    {
        const QDeadlineTimer deadline(60000);
        // What an earlier event loop turn read in is already buffered: it
        // counts before any wait, which only ends on new output.
        log_ += process_.readAllStandardError();
        while (!log_.contains(text)) {
            if (!running() || deadline.hasExpired()) {
                log_ += process_.readAllStandardError();
                return log_.contains(text);
            }
            process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
            log_ += process_.readAllStandardError();
        }
        return true;
    }

    // Waits for the program to end by itself; the exit code, -1 for a crash.
    // The test's own event loop runs meanwhile (for services it offers on
    // the bus).
    int waitForExit()
    {
        const QDeadlineTimer deadline(60000);
        // The end is seen either by the wait or by the event loop; the state
        // tells which it was (waitForFinished is false for a program that
        // had ended already).
        while (running()) {
            if (deadline.hasExpired()) {
                noteThreads();
                return -2;
            }
            if (!process_.waitForFinished(20))
                QCoreApplication::processEvents();
        }
        log_ += process_.readAllStandardError();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    // Sends `signal` and waits for the end; the exit code, -1 for a crash.
    int endWith(int signal)
    {
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        return waitForExit();
    }

    const QByteArray& log() const { return log_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }

private:
    // A program that doesn't end: the log gets what it wrote since and the
    // stacks of its threads: each thread's name and kernel wait channel
    // from /proc, then gdb's backtraces (with what gdb said when it
    // couldn't attach), where the machine has gdb.
    void noteThreads()
    {
        log_ += process_.readAllStandardError();
        const std::string pid = std::to_string(process_.processId());
        log_ += "\n--- the program's threads, still running (name: wait channel):\n";
        std::error_code error;
        for (const auto& task :
             std::filesystem::directory_iterator(std::filesystem::path("/proc") / pid / "task", error)) {
            std::string name = readText(task.path() / "comm");
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            log_ += QByteArray::fromStdString(task.path().filename().string() + " " + name + ": " +
                                              readText(task.path() / "wchan") + "\n");
        }
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start(QStringLiteral("gdb"),
                  {QStringLiteral("-nx"), QStringLiteral("-batch"), QStringLiteral("-p"), QString::fromStdString(pid),
                   QStringLiteral("-ex"), QStringLiteral("set pagination off"), QStringLiteral("-ex"),
                   QStringLiteral("set debuginfod enabled off"), QStringLiteral("-ex"),
                   QStringLiteral("thread apply all bt")});
        gdb.closeWriteChannel();
        if (!gdb.waitForStarted(10000)) {
            log_ += "--- no gdb: " + gdb.errorString().toUtf8() + "\n";
            return;
        }
        const bool ended = gdb.waitForFinished(60000);
        log_ += "--- gdb:\n" + gdb.readAll();
        if (!ended) {
            log_ += "--- gdb didn't end within 60 s\n";
            gdb.kill();
            gdb.waitForFinished();
        }
    }

    QProcess process_;
    QByteArray log_;
};

// The running player's MPRIS properties, read over the private bus.
inline QVariant mprisProperty(const QString& name)
{
    QDBusConnection bus = QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("program-test"));
    QDBusInterface properties(QStringLiteral("org.mpris.MediaPlayer2.kavio"), QStringLiteral("/org/mpris/MediaPlayer2"),
                              QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    const QDBusReply<QDBusVariant> reply = properties.call(QStringLiteral("Get"),
                                                           QStringLiteral("org.mpris.MediaPlayer2.Player"), name);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

inline QString mprisTitle()
{
    const QVariant metadata = mprisProperty(QStringLiteral("Metadata"));
    if (!metadata.canConvert<QDBusArgument>())
        return {};
    return qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>()).value(QStringLiteral("xesam:title")).toString();
}

} // namespace kavio::test
