// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/CoreApi.h"
#include "app/CoreFileApi.h"
#include "app/CorePlaylistApi.h"
#include "app/EqualizerControl.h"
#include "app/Plugins.h"
#include "fixtures/audio/AudioFixtures.h"
#include "playback/AudioEngine.h"
#include "playback/AudioEngineDelegate.h"
#include "playback/AudioEngineTestPeer.h"
#include "playback/EngineTestKit.h"
#include "playback/PlaylistManager.h"
#include "settings/Config.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kavio::test {

// What the host and the engine tell their delegate: how often the state
// changed, which file each start played, how many tracks ended. Ends are
// handed to the host's end-of-track advance, as the application does.
class HostDelegate : public AudioEngineDelegate {
public:
    explicit HostDelegate(AudioEngine& engine)
        : engine_(engine)
    {
    }

    void playbackStateChanged() override
    {
        std::lock_guard lock(mutex_);
        ++states_;
        if (engine_.hasStream() && engine_.playbackState().kind == State::Kind::playing) {
            const KA_CHANNELINFO info = AudioEngineTestPeer::channelInfo(engine_);
            const std::string file = info.filename ? info.filename : "";
            if (started_.empty() || started_.back() != file || lastStream_ != AudioEngineTestPeer::stream(engine_))
                started_.push_back(file);
            lastStream_ = AudioEngineTestPeer::stream(engine_);
        }
        cv_.notify_all();
    }
    void trackEnded() override
    {
        if (onTrackEnded)
            onTrackEnded();
        std::lock_guard lock(mutex_);
        ++ended_;
        cv_.notify_all();
    }
    void showConnecting(const QString&) override { }

    bool waitForEnded(int count, std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return ended_ >= count; });
    }
    std::vector<std::string> started() const
    {
        std::lock_guard lock(mutex_);
        return started_;
    }
    int states() const
    {
        std::lock_guard lock(mutex_);
        return states_;
    }

    std::function<void()> onTrackEnded;

private:
    AudioEngine& engine_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int states_ = 0;
    int ended_ = 0;
    KA_HSTREAM lastStream_ = 0;
    std::vector<std::string> started_;
};

// A mono tone of `seconds` at a frequency of its own, so each file differs.
inline std::filesystem::path monoTone(double seconds, double frequency)
{
    AudioFixtures::ToneShape recipe;
    recipe.seconds = seconds;
    recipe.rate = 8000;
    recipe.channels = 1;
    recipe.frequency = frequency;
    return AudioFixtures::tone(recipe);
}

// The host as the application builds it, over the real engine on the "no
// sound" device, a real play queue and the given settings.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 0); // unpaced unless a test wants real time
        AudioEngine::Parts parts;
        parts.addonFolder = std::string();
        parts.outputDevice = outputDevice;
        engine = std::make_unique<AudioEngine>(std::move(parts));
        queue = std::make_unique<PlaylistManager>();
        queue->setSupportedExtensions(engine->supportedExtensions());
        playlistApi = std::make_unique<CorePlaylistApi>(*queue, *engine);
        fileApi = std::make_unique<CoreFileApi>(config, [](const QStringList&) { return true; });
        host = std::make_unique<CoreApi>(*engine, config, *queue, nullptr, plugins, plugins.skinExtensions(),
                                         *playlistApi, *fileApi);
        delegate = std::make_unique<HostDelegate>(*engine);
        delegate->onTrackEnded = [this] { host->advanceAfterTrackEnd(); };
        host->setDelegate(delegate.get());
    }
    void TearDown() override
    {
        host->stop();
        host->waitForPlayWorker();
        host->setDelegate(nullptr);
        host.reset();
        queue.reset();
        engine.reset();
        KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    }

    static QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
    static std::filesystem::path toneFile(double seconds, double frequency) { return monoTone(seconds, frequency); }
    void fill(const QStringList& paths)
    {
        queue->add(paths);
        queue->queue().sync([] {}); // the count answers at once while a fill runs
        ASSERT_EQ(queue->count(), paths.size());
    }
    std::string streamFile() const
    {
        const KA_CHANNELINFO info = AudioEngineTestPeer::channelInfo(*engine);
        return engine->hasStream() && info.filename ? info.filename : "";
    }
    // Plays and waits until the play worker is done with the request.
    void playAndWait(std::optional<int> index = std::nullopt)
    {
        host->play(index);
        host->waitForPlayWorker();
    }

    QString outputDevice; // the engine's choice of output (set before SetUp)
    Config config;
    Plugins plugins;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<PlaylistManager> queue;
    std::unique_ptr<CorePlaylistApi> playlistApi;
    std::unique_ptr<CoreFileApi> fileApi;
    std::unique_ptr<CoreApi> host;
    std::unique_ptr<HostDelegate> delegate;
};

} // namespace kavio::test
