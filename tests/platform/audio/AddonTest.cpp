// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>

using namespace kavio;
using namespace kavio::test;

namespace {

// The test add-on copied into a folder of its own with the given modes.
std::filesystem::path placeAddon(const std::string& name, mode_t fileMode, mode_t dirMode)
{
    // The folder's own mode is part of what the add-on tests vary, so the copy must not share a
    // folder with another case.
    const auto dir = makeTempDir("addons");
    const auto path = dir / name;
    // The modes are set with chmod after the copy, so the umask cannot take away a write bit that
    // a case needs.
    std::filesystem::copy_file(KAVIO_TEST_ADDON, path);
    ::chmod(path.c_str(), fileMode);
    ::chmod(dir.c_str(), dirMode);
    return path;
}

// Builds a file of 12 header bytes (the letters KRAW, then the rate and the channel count, lowest
// byte first) followed by the interleaved samples. A rate of 22050 (0x5622) is written as 22 56 00
// 00.
std::filesystem::path krawFile(uint32_t rate, uint32_t chans, const std::vector<float>& frames)
{
    std::vector<uint8_t> bytes = {'K', 'R', 'A', 'W'};
    for (uint32_t v : {rate, chans})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    const size_t head = bytes.size();
    bytes.resize(head + frames.size() * 4);
    // The samples keep the machine's own byte order, unlike the header numbers, which are put
    // together byte by byte.
    std::memcpy(bytes.data() + head, frames.data(), frames.size() * 4);
    return writeFile("tone.kraw", bytes);
}

} // namespace

TEST(AudioAddons, LoadsAnAddOnAndDecodesItsFormat)
{
    AudioSession session;
    const auto lib = placeAddon("libkavio-audio-kraw.so", 0644, 0755);
    const KA_HPLUGIN plugin = KA_PluginLoad(lib.c_str(), 0);
    ASSERT_NE(plugin, 0u) << KA_ErrorGetCode();
    const KA_PLUGININFO* info = KA_PluginGetInfo(plugin);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->formatc, 1u);
    EXPECT_STREQ(info->formats[0].exts, "*.kraw;*.kr");
    EXPECT_STREQ(info->formats[0].name, "Kavio raw float");
    EXPECT_EQ(info->formats[0].ctype, KA_CTYPE_STREAM_ADDON | 1);
    // A second load of the same path gives no second handle, and the first one stays usable for
    // the rest of the test.
    EXPECT_EQ(KA_PluginLoad(lib.c_str(), 0), 0u);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ALREADY);

    std::vector<float> frames(22050 * 2);
    // A ramp from 0 to 0.776 that repeats every 777 samples, so a read from a slightly wrong place
    // gives other values.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<float>(i % 777) / 1000.0f;
    const auto file = krawFile(22050, 2, frames);
    const KA_HSTREAM d = KA_StreamCreateFile(false, file.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    ASSERT_NE(d, 0u) << KA_ErrorGetCode();
    KA_CHANNELINFO ci{};
    KA_ChannelGetInfo(d, &ci);
    EXPECT_EQ(ci.plugin, plugin);
    EXPECT_EQ(ci.freq, 22050u);
    EXPECT_EQ(ci.ctype, KA_CTYPE_STREAM_ADDON | 1);
    EXPECT_EQ(KA_ChannelGetLength(d, KA_POS_BYTE), frames.size() * 4);
    // A frame is two floats, 8 bytes, so byte 8000 is frame 1000 and the first value read is
    // sample 2000: 2000 % 777 is 446, which gives 0.446.
    ASSERT_TRUE(KA_ChannelSetPosition(d, 1000 * 8, KA_POS_BYTE));
    float v[4];
    ASSERT_EQ(KA_ChannelGetData(d, v, sizeof v), sizeof v);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(v[i], frames[2000 + i]);
    // Freeing the add-on keeps it alive for the stream that uses it.
    ASSERT_TRUE(KA_PluginFree(plugin));
    // The handle is gone for lookups at once, while the stream goes on decoding.
    EXPECT_EQ(KA_PluginGetInfo(plugin), nullptr);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    // The read before took four floats, so this one goes on at sample 2004.
    ASSERT_EQ(KA_ChannelGetData(d, v, sizeof v), sizeof v);
    EXPECT_FLOAT_EQ(v[0], frames[2004]);
    // The stream is the last user of the add-on, so it is freed before the format is tried again.
    KA_StreamFree(d);
    // Without the add-on the format is unknown.
    EXPECT_EQ(KA_StreamCreateFile(false, file.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_FILEFORM);
}

TEST(AudioAddons, RefusesUnsafeOrBrokenFiles)
{
    AudioSession session;
    struct Case {
        std::filesystem::path path;
        int code;
    };
    const auto garbage = makeTempDir("addons") / "libkavio-audio-garbage.so";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the load is tried.
    std::ofstream(garbage) << "not a shared library";
    // The first four cases each add group or other write permission to the file or its folder,
    // against the 0644 and 0755 that load in the test above. The fifth passes a folder in place of
    // a file.
    const std::vector<Case> cases = {
        {placeAddon("libkavio-audio-a.so", 0664, 0755), KA_ERROR_DENIED},
        {placeAddon("libkavio-audio-b.so", 0646, 0755), KA_ERROR_DENIED},
        {placeAddon("libkavio-audio-c.so", 0644, 0777), KA_ERROR_DENIED},
        {placeAddon("libkavio-audio-d.so", 0644, 0775), KA_ERROR_DENIED},
        {makeTempDir("addons"), KA_ERROR_DENIED},
        {garbage, KA_ERROR_FILEOPEN},
        {"/nonexistent/libkavio-audio-x.so", KA_ERROR_FILEOPEN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KA_PluginLoad(c.path.c_str(), 0), 0u) << c.path;
        // The code is read straight after the failed load, before another library call.
        EXPECT_EQ(KA_ErrorGetCode(), c.code) << c.path;
    }
}

TEST(AudioAddons, PrivateLibraryFolderIsBesideTheExecutable)
{
    const std::string dir = KA_PrivateLibraryDir();
    // canonical() resolves links and throws when the folder is missing, so this also needs the
    // folder to exist, and the library must return the resolved path.
    EXPECT_EQ(dir, std::filesystem::canonical(binaryDir() / KAVIO_PRIVATE_LIB_SUBDIR).string());
}
