// The output on a device that plays at the pace of a real card (the paced
// null plug-in of the playback-cost benchmark, loaded through a test
// .asoundrc): it writes whole periods of a buffer of over 100 ms, and the
// position and the spectrum follow what the device has played, not what
// was handed to it.
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace kavio;
using namespace kavio::test;

namespace {

class PacedDevice {
public:
    PacedDevice()
    {
        std::ofstream out(testHome() / ".asoundrc");
        out << "pcm_type.kavionull { lib \"" << KAVIO_TEST_PACED_PCM << "\" }\n"
            << "pcm.kaviopaced { type kavionull }\n";
        out.close();
        ::unsetenv("KAVIO_AUDIO_DEVICE");
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "kaviopaced");
        ok = KA_Init(KA_DEVICE_DEFAULT, 44100, 0) && KA_GetDevice() == KA_DEVICE_ALSA;
    }
    ~PacedDevice()
    {
        KA_Free();
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
        ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
    }
    bool ok = false;
};

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

TEST(PacedOutput, PositionAndSpectrumFollowWhatTheDeviceHasPlayed)
{
    PacedDevice device;
    ASSERT_TRUE(device.ok) << "the paced device opens, code " << KA_ErrorGetCode();
    KA_INFO info{};
    ASSERT_TRUE(KA_GetInfo(&info));
    EXPECT_GE(info.latency, 100u) << "a buffer of at least 100 ms";
    EXPECT_LE(info.latency, 250u);
    // One second of silence, then a full-scale tone in bin 100.
    const std::string hz = std::to_string(100.0 * 44100.0 / 1024.0);
    const auto wav = makeAudio(
        "late-tone.wav", "aevalsrc=exprs=if(gte(t\\,1)\\,sin(2*PI*" + hz + "*t)\\,0):s=44100:d=1.6", "-c:a pcm_f32le");
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    double toneSeen = -1;
    double aheadMost = -1.0;
    float fft[512];
    while (KA_ChannelIsActive(s) == KA_ACTIVE_PLAYING && secondsSince(start) < 10) {
        const double before = secondsSince(start);
        const double position = KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE));
        ASSERT_EQ(KA_ChannelGetData(s, fft, KA_DATA_FFT1024), 512u * 4);
        // The device can't have played more than the time since the start.
        aheadMost = std::max(aheadMost, position - secondsSince(start));
        if (toneSeen < 0 && fft[100] > 0.5f)
            toneSeen = before;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_LT(aheadMost, 0.01) << "the position never runs ahead of the device";
    ASSERT_GT(toneSeen, 0) << "the tone reached the spectrum";
    EXPECT_GE(toneSeen, 0.99) << "not before the device played it";
    EXPECT_LT(toneSeen, 1.0 + 0.3) << "and soon after";
    KA_StreamFree(s);
}
