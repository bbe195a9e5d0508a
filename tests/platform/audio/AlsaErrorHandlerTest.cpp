// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/output/AlsaErrorHandler.h"
#include "platform/log/Logger.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kavio::audio {
namespace {

// Everything written to the process's stderr while `work` runs.
template <typename F>
std::string stderrDuring(F work)
{
    // Text still buffered from before must go to the real stderr, not into the capture.
    std::fflush(stderr);
    char name[] = "/tmp/kavio-stderr-XXXXXX";
    // mkstemp fills in the name, so it needs a writable array. The file loses its name at once and
    // lives until its descriptors are closed.
    const int capture = ::mkstemp(name);
    ::unlink(name);
    // Swapping the descriptor itself also catches what C libraries print; the saved copy brings
    // the old stderr back.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture, STDERR_FILENO);
    work();
    // Flushed while stderr still points at the capture, or buffered text would end up on the
    // terminal.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Both descriptors share one file offset, left at the end by the writes, so the file is
    // rewound before reading.
    std::string text;
    ::lseek(capture, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = ::read(capture, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(capture);
    return text;
}

TEST(AlsaErrorHandler, AlsasOwnComplaintsGoToTheLogAtDebugLevelNotToTheTerminal)
{
    AlsaErrorHandler::install();
    AlsaErrorHandler::install(); // twice is once
    test::LogCapture log;
    snd_pcm_t* pcm = nullptr;
    int result = 0;
    // An unknown PCM name makes ALSA complain ("Unknown PCM ...").
    const std::string printed = stderrDuring(
        [&] { result = snd_pcm_open(&pcm, "kavio_no_such_pcm", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK); });
    EXPECT_LT(result, 0);
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    // ALSA may log several lines for one failed open: each must have the level and prefix, but one
    // naming the PCM is enough.
    bool logged = false;
    for (const auto& entry : log.entries()) {
        if (entry.category != "ALSA")
            continue;
        EXPECT_EQ(entry.level, Logger::Level::Debug) << entry.message;
        EXPECT_NE(entry.message.find("ALSA lib "), std::string::npos) << entry.message;
        logged = logged || entry.message.find("kavio_no_such_pcm") != std::string::npos;
    }
    EXPECT_TRUE(logged) << "ALSA's message reached the log";
}

} // namespace
} // namespace kavio::audio
