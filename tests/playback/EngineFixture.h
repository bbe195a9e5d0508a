// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineTestKit.h"
#include "playback/AudioEngine.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace kavio::test {

// A device stand-in: facts the test chooses, or a failing query.
class FakeDeviceInfo : public AudioEngineDeviceInfo {
public:
    uint32_t transport = 0x76697274; // 'virt'
    bool fail = false;
    uint32_t defaultOutputDevice() const override
    {
        if (fail)
            throw CoreAudioError(23);
        return 7;
    }
    uint32_t transportType(uint32_t) const override { return transport; }
    double nominalSampleRate(uint32_t) const override { return 44100; }
    double maxSampleRate(uint32_t) const override { return 192000; }
    QString deviceName() const override { return QStringLiteral("Test DAC"); }
};

// A DSD-capable device stand-in.
class FakeDsdHelper : public AudioEngineDsdHelper {
public:
    explicit FakeDsdHelper(Capability c)
        : capability(c)
    {
    }
    Capability dsdCapability() const override { return capability; }
    Capability capability;
};

// Every engine test: the no-sound device on an unpaced clock (playback runs
// as fast as decoding; tests wait on callbacks), whatever output the
// environment of the run names (KAVIO_AUDIO_DEVICE, given back afterwards),
// a fresh engine with a recording delegate, no add-on folder unless a test
// makes one.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hadDevice_ = qEnvironmentVariableIsSet("KAVIO_AUDIO_DEVICE");
        device_ = qgetenv("KAVIO_AUDIO_DEVICE");
        qputenv("KAVIO_AUDIO_DEVICE", "none");
        KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 0);
    }
    void TearDown() override
    {
        destroyEngine();
        if (hadDevice_)
            qputenv("KAVIO_AUDIO_DEVICE", device_);
        else
            qunsetenv("KAVIO_AUDIO_DEVICE");
    }

    AudioEngine& makeEngine(AudioEngine::Parts parts = {})
    {
        destroyEngine();
        if (!parts.addonFolder)
            parts.addonFolder = std::string();
        engine_ = std::make_unique<AudioEngine>(std::move(parts));
        delegate_ = std::make_unique<RecordingDelegate>(engine_.get());
        engine_->setDelegate(delegate_.get());
        return *engine_;
    }
    void destroyEngine()
    {
        if (engine_)
            engine_->setDelegate(nullptr);
        engine_.reset();
        delegate_.reset();
    }
    AudioEngine& engine() { return engine_ ? *engine_ : makeEngine(); }
    RecordingDelegate& delegate()
    {
        engine();
        return *delegate_;
    }

    static QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

    std::unique_ptr<AudioEngine> engine_;
    std::unique_ptr<RecordingDelegate> delegate_;

private:
    bool hadDevice_ = false;
    QByteArray device_;
};

} // namespace kavio::test
