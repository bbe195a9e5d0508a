// SPDX-License-Identifier: GPL-3.0-or-later
// Add-ons from the private library folder: their extensions and formats.
#include "AudioEngineTestPeer.h"
#include "EngineFixture.h"

#include <QSet>

#include <cmath>
#include <cstring>

namespace kavio::test {
namespace {

class AddonTest : public EngineTest {
protected:
    std::filesystem::path folder_ = makeTempDir("lib");

    void SetUp() override
    {
        EngineTest::SetUp();
        std::filesystem::permissions(folder_, std::filesystem::perms(0755));
    }
    void addAddon(const std::string& name)
    {
        std::filesystem::copy_file(KAVIO_ENGINE_TEST_ADDON, folder_ / name);
        std::filesystem::permissions(folder_ / name, std::filesystem::perms(0755));
    }
    void addGarbage(const std::string& name)
    {
        const std::vector<uint8_t> bytes(64, 0x7f);
        std::filesystem::copy_file(writeBytes(name, bytes), folder_ / name);
        std::filesystem::permissions(folder_ / name, std::filesystem::perms(0644));
    }
    AudioEngine& makeAddonEngine()
    {
        AudioEngine::Parts parts;
        parts.addonFolder = folder_.string();
        return makeEngine(std::move(parts));
    }
    std::string logged(const std::string& name) { return "Read plugin: " + (folder_ / name).string(); }
};

TEST_F(AddonTest, AddonsAddTheirExtensionsOnceAndDecodeTheirFormat)
{
    // Two copies of the test add-on claim the same extensions.
    addAddon("libkavio-audio-kraw.so");
    addAddon("libkavio-audio-kraw-copy.so");
    LogCapture log;
    AudioEngine& e = makeAddonEngine();
    EXPECT_TRUE(log.contains(logged("libkavio-audio-kraw.so")));
    EXPECT_TRUE(log.contains(logged("libkavio-audio-kraw-copy.so")));
    EXPECT_TRUE(log.contains("Adding supported extensions: kraw, kr"));
    const QStringList exts = e.supportedExtensions();
    EXPECT_EQ(exts.count("kraw"), 1);
    EXPECT_EQ(exts.count("kr"), 1);
    EXPECT_EQ(exts.size(), QSet<QString>(exts.begin(), exts.end()).size());

    // Half a second of a quiet 440 Hz tone at 8 kHz, mono. (FFmpeg's raw
    // AMR and H.263 probes take some louder float data for theirs, and
    // FFmpeg is asked before the add-ons.)
    std::vector<uint8_t> bytes = {'K', 'R', 'A', 'W', 0x40, 0x1f, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 4000; ++i) {
        const float v = 0.1f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 8000.0));
        uint8_t raw[4];
        std::memcpy(raw, &v, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    e.openStream(q(writeBytes("tone.kraw", bytes)));
    const KA_CHANNELINFO info = AudioEngineTestPeer::channelInfo(e);
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_ADDON | 1u);
    EXPECT_EQ(info.freq, 8000u);
    EXPECT_NE(info.plugin, 0u);
    ASSERT_TRUE(KA_ChannelPlay(AudioEngineTestPeer::stream(e), false));
    EXPECT_TRUE(delegate().waitFor("ended"));
}

TEST_F(AddonTest, WhenAnAddonFailsTheEarlierOnesStayAndTheLaterOnesAreNotRead)
{
    addAddon("libkavio-audio-1.so");
    addAddon("libkavio-audio-2.so");
    addGarbage("libkavio-audio-3.so");
    addAddon("libkavio-audio-4.so");
    LogCapture log;
    AudioEngine& e = makeAddonEngine();
    EXPECT_TRUE(log.contains(logged("libkavio-audio-3.so")));
    EXPECT_FALSE(log.contains(logged("libkavio-audio-4.so")));
    EXPECT_TRUE(log.containsError("Error init plugins: Can't open audio stream"));
    EXPECT_EQ(e.supportedExtensions().count("kraw"), 2); // no de-duplication after a failure
}

TEST_F(AddonTest, AnAddonOthersCouldReplaceIsRefused)
{
    addAddon("libkavio-audio-kraw.so");
    std::filesystem::permissions(folder_ / "libkavio-audio-kraw.so", std::filesystem::perms(0777));
    LogCapture log;
    AudioEngine& e = makeAddonEngine();
    EXPECT_TRUE(log.containsError("Error init plugins: Unknown error"));
    EXPECT_FALSE(e.supportedExtensions().contains("kraw"));
}

} // namespace
} // namespace kavio::test
