// SPDX-License-Identifier: GPL-3.0-or-later
// The preamp and the ten bands on every stream, and the 0..63 to dB mapping.
#include "AudioEngineTestPeer.h"
#include "EngineFixture.h"

#include <atomic>
#include <cmath>

namespace kavio::test {
namespace {

// Checks how equalizer values from 0 to 63 become decibels and how these reach the preamp and the
// ten band effects of a stream. The mapping is tested alone first; the other cases set values on
// the engine, open a generated tone and read the effects' parameters back from the library. Values
// set before openStream are applied by it, while a stream already open gets them through
// applyEqualizer. Bands hold decibels, but the preamp holds a linear factor that ramps from its
// current level to a target.
TEST(AudioEngineGainsTest, ValuesMapToDecibelsWithADeadZoneAroundFlat)
{
    // The scale runs downwards, dB = 12 - value * 24 / 63, so 16 gives 12 - 6.0952 = 5.9048. By
    // that formula 31 and 32 would give +0.19 and -0.19; both are snapped to 0 because no whole
    // value lies exactly in the middle.
    const std::vector<std::pair<int, float>> cases = {
        {0, 12.0f},    {63, -12.0f},  {31, 0.0f},     {32, 0.0f},     {16, 5.9048f},
        {24, 2.8571f}, {30, 0.5714f}, {33, -0.5714f}, {40, -3.2381f}, {48, -6.2857f},
    };
    std::vector<int> values;
    for (const auto& c : cases)
        values.push_back(c.first);
    const std::vector<float> gains = AudioEngine::equalizerGains(values);
    ASSERT_EQ(gains.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(gains[i], cases[i].second, 1e-4) << cases[i].first;
    EXPECT_TRUE(AudioEngine::equalizerGains({}).empty());
}

class EqualizerTest : public EngineTest {
protected:
    KA_FX_VOLUME_PARAM preamp()
    {
        KA_FX_VOLUME_PARAM p{};
        EXPECT_TRUE(KA_FXGetParameters(AudioEngineTestPeer::preampEffect(engine()), &p)) << KA_ErrorGetCode();
        return p;
    }
    KA_PARAMEQ band(size_t i)
    {
        KA_PARAMEQ p{};
        EXPECT_TRUE(KA_FXGetParameters(AudioEngineTestPeer::bandEffects(engine())[i], &p)) << KA_ErrorGetCode();
        return p;
    }
    // Only opens the stream and doesn't play it, so the preamp's ramp stays at its start until a
    // test plays the channel.
    void open()
    {
        engine().openStream(q(AudioFixtures::lavfi("tone.wav", "sine=frequency=440:duration=2", "-c:a pcm_s16le")));
    }
};

TEST_F(EqualizerTest, EveryStreamGetsARisingPreampAndTenFlatBands)
{
    open();
    const KA_FX_VOLUME_PARAM p = preamp();
    EXPECT_FLOAT_EQ(p.fTarget, 1.0f);
    EXPECT_FLOAT_EQ(p.fCurrent, 0.0f);
    EXPECT_FLOAT_EQ(p.fTime, 0.5f);
    EXPECT_EQ(p.lCurve, 0u);
    for (size_t i = 0; i < 10; ++i) {
        const KA_PARAMEQ b = band(i);
        EXPECT_FLOAT_EQ(b.fCenter, AudioEngine::frequencies[i]);
        EXPECT_FLOAT_EQ(b.fBandwidth, 18.0f);
        EXPECT_FLOAT_EQ(b.fGain, 0.0f);
    }
    // A new stream has effects of its own.
    const KA_HFX first = AudioEngineTestPeer::preampEffect(engine());
    // Opening again replaces the stream, and the new preamp must start from silence again instead
    // of taking over the old one's level.
    open();
    EXPECT_NE(AudioEngineTestPeer::preampEffect(engine()), first);
    EXPECT_FLOAT_EQ(preamp().fCurrent, 0.0f);
}

TEST_F(EqualizerTest, AppliedValuesBecomeGainsAndThePreampTarget)
{
    AudioEngine& e = engine();
    AudioEngineEqualizer eq;
    eq.preamp = 0;
    eq.bands = {0, 63, 31, 32, 16, 24, 30, 33, 40, 48};
    e.setEqualizer(eq);
    e.setEqualizerEnabled(true);
    open(); // applied on open
    // Value 0 is +12 dB, and 10^(12/20) = 3.98107; value 63 further down is -12 dB, or 0.25119.
    EXPECT_NEAR(preamp().fTarget, 3.98107f, 1e-4);
    const std::vector<float> expected = {12.0f,   -12.0f,  0.0f,     0.0f,     5.9048f,
                                         2.8571f, 0.5714f, -0.5714f, -3.2381f, -6.2857f};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(band(i).fGain, expected[i], 1e-4) << i;

    eq.preamp = 63;
    e.setEqualizer(eq);
    e.applyEqualizer();
    EXPECT_NEAR(preamp().fTarget, 0.25119f, 1e-4);
    eq.preamp = 31;
    e.setEqualizer(eq);
    e.applyEqualizer();
    // Compared exactly: the dead zone yields 0 dB, which must become a factor of precisely 1.
    EXPECT_EQ(preamp().fTarget, 1.0f);
}

TEST_F(EqualizerTest, SwitchedOffTheEffectsStayNeutralWhateverTheValues)
{
    AudioEngine& e = engine();
    AudioEngineEqualizer eq;
    // Preamp and bands all stand at +12 dB, so anything that leaked through while switched off
    // would show clearly.
    eq.preamp = 0;
    eq.bands.fill(0);
    e.setEqualizer(eq);
    e.setEqualizerEnabled(true);
    open();
    e.setEqualizerEnabled(false);
    e.applyEqualizer();
    EXPECT_EQ(preamp().fTarget, 1.0f);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(band(i).fGain, 0.0f);
        EXPECT_FLOAT_EQ(band(i).fCenter, AudioEngine::frequencies[i]);
    }
    // No values are set again here: the +12 dB below shows that switching off kept them.
    e.setEqualizerEnabled(true);
    e.applyEqualizer();
    EXPECT_NEAR(band(0).fGain, 12.0f, 1e-4);
}

TEST_F(EqualizerTest, NewValuesContinueTheRampFromTheLevelReached)
{
    // The ramp of a new stream hasn't started (nothing played): applying
    // values keeps the level where it is instead of jumping.
    AudioEngine& e = engine();
    open();
    AudioEngineEqualizer eq;
    eq.preamp = 0;
    e.setEqualizer(eq);
    e.setEqualizerEnabled(true);
    e.applyEqualizer();
    const KA_FX_VOLUME_PARAM p = preamp();
    // Only the target moves. Had the level been set as well, a stream that hasn't sounded yet
    // would begin at full strength instead of rising.
    EXPECT_FLOAT_EQ(p.fCurrent, 0.0f);
    EXPECT_NEAR(p.fTarget, 3.98107f, 1e-4);
    EXPECT_FLOAT_EQ(p.fTime, 0.5f);
}

TEST_F(EqualizerTest, ValuesAppliedDuringTheRiseContinueFromTheLevelReached)
{
    AudioEngine& e = engine();
    open();
    const KA_HSTREAM h = AudioEngineTestPeer::stream(e);
    // Paused a tenth of a second in, the rise is part way.
    std::atomic<bool> paused{false};
    // The library takes a plain function pointer, so the callback is a static member and reaches
    // the flag through the user pointer.
    struct Pause {
        static void at(KA_HSYNC, uint32_t channel, uint32_t, void* user)
        {
            // Pausing inside the callback stops the ramp near 0.1 s of its 0.5 s; pausing from the
            // test thread would come at an unknown later point. The flag is set after the pause,
            // so whoever sees it reads a level that no longer moves.
            KA_ChannelPause(channel);
            static_cast<std::atomic<bool>*>(user)->store(true);
        }
    };
    ASSERT_NE(KA_ChannelSetSync(h, KA_SYNC_POS, KA_ChannelSeconds2Bytes(h, 0.1), &Pause::at, &paused), 0u);
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    ASSERT_TRUE(KA_ChannelPlay(h, false));
    ASSERT_TRUE(waitUntil([&] { return paused.load(); }));
    const float reached = preamp().fCurrent;
    // Strictly between the ends, so neither a restart from 0 nor a jump to the old target could
    // pass as continuing.
    EXPECT_GT(reached, 0.0f);
    EXPECT_LT(reached, 1.0f);
    AudioEngineEqualizer eq;
    eq.preamp = 0;
    e.setEqualizer(eq);
    e.setEqualizerEnabled(true);
    e.applyEqualizer();
    const KA_FX_VOLUME_PARAM p = preamp();
    EXPECT_FLOAT_EQ(p.fCurrent, reached);
    EXPECT_NEAR(p.fTarget, 3.98107f, 1e-4);
}

TEST_F(EqualizerTest, WithoutAStreamNothingHappens)
{
    AudioEngine& e = engine();
    // Switched on, so the calls below have work they would do if a stream were there; the handle
    // must stay 0.
    e.setEqualizerEnabled(true);
    e.setupEqualizer();
    e.applyEqualizer();
    EXPECT_EQ(AudioEngineTestPeer::preampEffect(e), 0u);
    open();
    // Kept to show that after stop() applyEqualizer neither clears the old handle nor creates a
    // new effect.
    const KA_HFX fx = AudioEngineTestPeer::preampEffect(e);
    e.stop();
    e.applyEqualizer(); // stale handles are not touched
    EXPECT_EQ(AudioEngineTestPeer::preampEffect(e), fx);
}

} // namespace
} // namespace kavio::test
