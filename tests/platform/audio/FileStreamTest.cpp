#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

using namespace kavio;
using namespace kavio::test;

TEST(AudioFileStream, PlaysToTheEndOnTheNoSoundDevice)
{
    AudioSession session;
    EXPECT_EQ(KA_GetDevice(), KA_DEVICE_NOSOUND);
    const auto wav = makeAudio("tone.wav", "sine=frequency=1000:duration=3:sample_rate=44100", "-ac 2 -c:a pcm_s16le");
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    KA_CHANNELINFO info{};
    ASSERT_TRUE(KA_ChannelGetInfo(s, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_WAV_PCM);
    EXPECT_STREQ(info.filename, wav.c_str());
    EXPECT_EQ(KA_ChannelGetLength(s, KA_POS_BYTE), 3u * 44100 * 2 * 4);
    EXPECT_DOUBLE_EQ(KA_ChannelBytes2Seconds(s, KA_ChannelGetLength(s, KA_POS_BYTE)), 3.0);
    SyncRecorder rec;
    ASSERT_NE(rec.watch(s, KA_SYNC_END), 0u);
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_STOPPED);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_STOPPED);
    EXPECT_EQ(KA_ChannelGetPosition(s, KA_POS_BYTE), 3u * 44100 * 2 * 4);
    EXPECT_TRUE(KA_StreamFree(s));
}
