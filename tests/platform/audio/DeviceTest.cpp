// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/output/AlsaSink.h"
#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kavio;
using namespace kavio::test;
using kavio::audio::AlsaSink;

// Checks how sound cards are recognised from text and names, and how an output is opened,
// re-opened or replaced by the no-sound device. The AlsaSink checks work on fixed strings, so they
// need no sound card. The other tests share library-wide state: once an output is initialised, a
// second plain KA_Init is refused, so each test frees its output or holds a session or capture
// object. A failing call is followed at once by KA_ErrorGetCode, before another call can change
// the code.
TEST(AudioDevices, CardsTextGivesTheDriverAndTransport)
{
    const std::string cards = " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                              "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
                              " 1 [DAC            ]: USB-Audio - USB Audio DAC\n"
                              "                      Some Vendor USB DAC at usb-0000:00:14.0-2, high speed\n"
                              "12 [Loopback       ]: Loopback - Loopback\n";
    struct Case {
        int card;
        std::string driver;
    };
    // Card 12 starts in the first column while 0 and 1 are indented, so the index has to be read
    // as a number. Card 3 is not listed and gives an empty driver.
    for (const Case& c : std::vector<Case>{{0, "HDA-Intel"}, {1, "USB-Audio"}, {12, "Loopback"}, {3, ""}})
        EXPECT_EQ(AlsaSink::driverOfCard(cards, c.card), c.driver) << c.card;
    EXPECT_EQ(AlsaSink::driverOfCard("--- no soundcards ---\n", 0), "");
    // One line has no index and the other has an index too large for a 32-bit int. Neither may be
    // taken for card 0.
    EXPECT_EQ(AlsaSink::driverOfCard("garbage [x]: \n 99999999999 [y]: z - w\n", 0), "");
    struct T {
        std::string driver, id;
        uint32_t transport;
    };
    // The driver alone is not enough: HDA-Intel is built-in with the id PCH but HDMI with the id
    // HDMI.
    for (const T& t : std::vector<T>{{"USB-Audio", "DAC", KA_TRANSPORT_USB},
                                     {"HDA-Intel", "PCH", KA_TRANSPORT_BUILTIN},
                                     {"HDA-Intel", "HDMI", KA_TRANSPORT_HDMI},
                                     {"Loopback", "Loopback", KA_TRANSPORT_VIRTUAL},
                                     {"bluealsa", "x", KA_TRANSPORT_BLUETOOTH},
                                     {"Something", "x", KA_TRANSPORT_UNKNOWN}})
        EXPECT_EQ(AlsaSink::transportOf(t.driver, t.id), t.transport) << t.driver;
    // The position in this list is the card number, so CARD=DAC resolves to 1.
    const std::vector<std::string> ids = {"PCH", "DAC"};
    struct N {
        std::string name;
        int card;
    };
    // Numbers and ids are both accepted after CARD=. An unknown id, a missing or huge number, and
    // a plug-in other than hw or plughw give -1.
    for (const N& n : std::vector<N>{{"hw:1,0", 1},
                                     {"hw:0", 0},
                                     {"plughw:CARD=1", 1},
                                     {"hw:CARD=DAC,DEV=0", 1},
                                     {"hw:CARD=Nope", -1},
                                     {"default", -1},
                                     {"hw:", -1},
                                     {"hw:99999999", -1},
                                     {"dmix:0", -1}})
        EXPECT_EQ(AlsaSink::cardOfDeviceName(n.name, ids), n.card) << n.name;
}

TEST(AudioDevices, FallsBackToNoSoundWhenTheDeviceCantOpen)
{
    ::unsetenv("KAVIO_AUDIO_DEVICE");
    // The environment variable is cleared first because a value of "none" would force the no-sound
    // device and hide the failed open.
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "kavio_missing_device");
    {
        LogCapture logs;
        ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
        EXPECT_EQ(KA_GetDevice(), KA_DEVICE_NOSOUND);
        EXPECT_TRUE(logs.contains("No sound card found"));
        KA_Free();
    }
    // Asking for ALSA by number does not fall back as the default device does; the same missing
    // name is now an error.
    EXPECT_FALSE(KA_Init(deviceNumberOf("alsa"), 44100, 0));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_DRIVER);
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
    ASSERT_TRUE(KA_Init(deviceNumberOf("alsa"), 44100, 0));
    EXPECT_EQ(KA_GetDevice(), KA_DEVICE_NOSOUND) << "KAVIO_AUDIO_DEVICE=none forces the no-sound device";
    KA_Free();
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
}

TEST(AudioDevices, InitialisationAndRates)
{
    // These refused calls must leave the library uninitialised, or the session below could not
    // open its output.
    EXPECT_FALSE(KA_Init(5, 44100, 0));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_DEVICE);
    EXPECT_FALSE(KA_Init(KA_DEVICE_DEFAULT, 10, 0));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_FREQ);
    AudioSession session;
    EXPECT_FALSE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ALREADY);
    // KA_DEVICE_REINIT is what lets this call succeed while the session's output is open; without
    // it the result is KA_ERROR_ALREADY, as just checked.
    ASSERT_TRUE(KA_Init(KA_DEVICE_NOSOUND, 96000, KA_DEVICE_REINIT | KA_DEVICE_FREQ | KA_DEVICE_HOG));
    KA_INFO info{};
    ASSERT_TRUE(KA_GetInfo(&info));
    EXPECT_EQ(info.freq, 96000u);
    KA_DEVICEINFO dev{};
    ASSERT_TRUE(KA_GetDeviceInfo(KA_DEVICE_NOSOUND, &dev));
    EXPECT_STREQ(dev.name, "No sound");
    EXPECT_TRUE(dev.flags & KA_DEVICE_INIT);
    // Device numbers start at 0, so the count itself is the first number out of range.
    EXPECT_FALSE(KA_GetDeviceInfo(deviceCount(), &dev));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_DEVICE);
    KA_OUTPUTDEVICE out{};
    ASSERT_TRUE(KA_GetOutputDevice(&out));
    EXPECT_EQ(out.id, 0u);
    EXPECT_STREQ(out.name, "No sound");
    EXPECT_EQ(out.transport, KA_TRANSPORT_VIRTUAL);
    EXPECT_EQ(out.nominalRate, 96000u);
    // A stream at another rate plays through the re-opened output.
    const auto wav = AudioFixtures::lavfi("r48.wav", "sine=frequency=440:duration=0.5:sample_rate=48000",
                                          "-c:a pcm_s16le");
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    SyncRecorder rec;
    rec.watch(s, KA_SYNC_END);
    KA_ChannelPlay(s, false);
    EXPECT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    // The position counts the stream's own bytes, not the output's: 24000 frames at 48000 Hz are
    // exactly 0.5 s, even though the output runs at 96000 Hz.
    EXPECT_DOUBLE_EQ(KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)), 0.5);
    KA_StreamFree(s);
}

TEST(AudioDevices, HardwareFormatsProbeTheNamedDevice)
{
    AlsaCapture capture;
    ASSERT_TRUE(capture.ok());
    // The capture device ends in ALSA's null plug-in, which takes any format and rate.
    std::vector<KA_OUTPUTFORMAT> formats(64);
    const int n = KA_GetOutputFormats(formats.data(), static_cast<int>(formats.size()));
    ASSERT_GT(n, 0) << KA_ErrorGetCode();
    // The result is capped at the 64 entries the array holds before it is used as a size.
    formats.resize(static_cast<size_t>(std::min(n, 64)));
    bool deep = false;
    for (const auto& f : formats)
        deep = deep || (f.bits >= 24 && f.rate >= 176400);
    EXPECT_TRUE(deep);
    KA_INFO info{};
    KA_GetInfo(&info);
    // Probing other formats must not change the rate of the output already open.
    EXPECT_EQ(info.freq, 44100u);
}
