// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HostTestKit.h"

#include "fixtures/audio/WavReader.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kavio::test {

// The host on the capture output: what plays lands in capture() (and
// capture(2) after the output reopened at another format), at full volume.
class CaptureHostTest : public HostTest {
protected:
    void SetUp() override
    {
        dir_ = makeTempDir("capture");
        start("out");
    }
    void TearDown() override
    {
        finish();
        queue.reset();
        KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
        ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
    }
    // A new host (after finish()) capturing to `name`.wav; capture() reads it.
    void start(const std::string& name)
    {
        name_ = name;
        ::setenv("KAVIO_AUDIO_DEVICE", ("capture:" + (dir_ / (name + ".wav")).string()).c_str(), 1);
        HostTest::SetUp();
        ASSERT_EQ(driverInUse(), "capture");
        config.sound.volume = 100;
        host->setVolume(100);
    }
    // Plays the queue from its first entry until `ends` tracks ended and
    // nothing plays, and closes the output (the capture files are complete).
    void playThrough(int ends)
    {
        queue->setActiveIndex(0);
        host->play();
        ASSERT_TRUE(delegate->waitForEnded(ends));
        host->waitForPlayWorker();
        ASSERT_TRUE(waitUntil([&] { return !engine->hasStream(); }));
        finish();
    }
    // Stops and frees the library: the capture files are complete.
    void finish()
    {
        if (host) {
            host->stop();
            host->waitForPlayWorker();
            host->setDelegate(nullptr);
        }
        host.reset();
        playlistApi.reset();
        engine.reset();
    }
    WavFile capture(int n = 1) const { return WavFile::read(capturePath(n)); }
    bool hasCapture(int n) const { return std::filesystem::exists(capturePath(n)); }

    std::filesystem::path dir_;

private:
    std::filesystem::path capturePath(int n) const
    {
        return dir_ / (n == 1 ? name_ + ".wav" : name_ + "." + std::to_string(n) + ".wav");
    }
    std::string name_;
};

// The whole signal `shape` is a part of, as its reference WAV.
inline WavFile wholeSignal(const AudioFixtures::SignalShape& shape)
{
    return WavFile::read(AudioFixtures::wholeSignal(shape));
}

// `got`'s frames [at, at + count) are `want`'s [from, from + count).
inline void expectFrames(const WavFile& got, int64_t at, const WavFile& want, int64_t from, int64_t count)
{
    EXPECT_EQ(framesDiffer(got, at, want, from, count), "");
}

} // namespace kavio::test
