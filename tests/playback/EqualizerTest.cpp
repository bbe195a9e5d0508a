// SPDX-License-Identifier: GPL-3.0-or-later
// The equalizer service over a real engine on the no-sound device: the
// presets file, the values reaching the engine, automatic presets.
#include "AudioEngineTestPeer.h"
#include "EngineFixture.h"
#include "playback/Equalizer.h"
#include "settings/Config.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <thread>

namespace kavio::test {
namespace {

// Runs the Equalizer service against a real engine and a presets file in a folder of the test's
// own. Tests that need a particular file write it before calling make, because the presets are
// already loaded and applied when make returns. The callback installed there stands in for the
// controller and records each update with its thread. Results are then read from three sides: the
// service's presets, the saved file and the engine's values, with the preamp first in each list.
class EqualizerServiceTest : public EngineTest {
protected:
    std::unique_ptr<Equalizer> make()
    {
        // The service stays at the same address when the unique_ptr is returned, so the raw
        // pointer held by the callback remains good; a reference to the local eq would dangle.
        auto eq = std::make_unique<Equalizer>(config_, nullptr, engine(), folder_);
        // What the controller installs: make the values current and apply them.
        eq->setEqualizerUpdated([e = eq.get(), this](const std::vector<int>& values) {
            // Values and threads are appended together, so the same index in both vectors
            // describes one update.
            updates_.push_back(values);
            updateThreads_.push_back(QThread::currentThread());
            // applyCurrent takes no values of its own, so they must be stored before it runs.
            e->setCurrent(values);
            e->applyCurrent();
        });
        return eq;
    }
    QString file() const { return folder_ + "/equalizer"; }
    void writeFile(const QByteArray& bytes) const
    {
        QFile f(file());
        // A failed assertion leaves only this helper, not the calling test, which then goes on
        // with whatever file is there.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::vector<int> engineValues()
    {
        // Flattens the engine's separate preamp and bands into the eleven-value order of the
        // presets, so the two compare directly.
        const AudioEngineEqualizer e = engine().equalizer();
        std::vector<int> v{e.preamp};
        v.insert(v.end(), e.bands.begin(), e.bands.end());
        return v;
    }

    Config config_;
    QString folder_ = q(makeTempDir("eq"));
    std::vector<std::vector<int>> updates_;
    std::vector<QThread*> updateThreads_;
};

// All eleven numbers differ and lie within 0 to 63, so a swapped or shifted band can't go
// unnoticed.
const std::vector<int> sample{10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5};

TEST_F(EqualizerServiceTest, WithoutAFileTheDefaultsAreUsedWithoutAnError)
{
    // The engine starts with a preamp of 3, so finding 31 afterwards proves that the service
    // applied the defaults.
    AudioEngineEqualizer odd;
    odd.preamp = 3;
    engine().setEqualizer(odd);
    LogCapture capture;
    auto eq = make();
    // No presets file yet is the normal first launch.
    EXPECT_FALSE(capture.containsError(""));
    EXPECT_TRUE(capture.contains("No equalizer presets saved yet"));
    EXPECT_EQ(eq->presets(), EqualizerPreset::defaults());
    EXPECT_EQ(engineValues(), std::vector<int>(11, 31));
    EXPECT_FALSE(QFile::exists(eq->rejectedPresetsPath())) << "nothing to keep";
}

TEST_F(EqualizerServiceTest, PresetsRoundTripThroughTheFile)
{
    {
        // The inner scope destroys the first service, leaving the file as the only way for the
        // changes to reach the second.
        auto eq = make();
        eq->setCurrent(sample);
        eq->storePreset(Equalizer::PresetList::named, QStringLiteral("Mine"));
        eq->storePreset(Equalizer::PresetList::autoload, QStringLiteral("Song.mp3"));
        eq->saveCurrentAsDefault();
        // Index 0 is "Classical". Eighteen built-in presets plus "Mine" minus this one gives the
        // eighteen expected after loading.
        eq->removePreset(Equalizer::PresetList::named, 0);
        ASSERT_TRUE(eq->save());
    }
    EXPECT_EQ(readFile(file()).count('\n'), 0);
    LogCapture capture;
    auto eq = make();
    EXPECT_TRUE(capture.contains("Equalizer loaded"));
    EXPECT_FALSE(capture.containsError("Can't read equalizer data"));
    const EqualizerPreset p = eq->presets();
    EXPECT_EQ(p.current, sample);
    EXPECT_EQ(p.defaultValues, sample);
    ASSERT_EQ(p.list.size(), 18u);
    EXPECT_EQ(p.list.front().name, "Club") << "the deleted built-in preset stays deleted";
    EXPECT_EQ(p.list.back(), (EqualizerPresetItem{QStringLiteral("Mine"), sample}));
    ASSERT_EQ(p.autoload.size(), 1u);
    EXPECT_EQ(p.autoload[0], (EqualizerPresetItem{QStringLiteral("Song.mp3"), sample}));
    EXPECT_EQ(engineValues(), sample) << "loading applies the current values";
}

TEST_F(EqualizerServiceTest, ADamagedFileIsKeptAsideAndReplacedAtSave)
{
    const QByteArray damaged = R"({"current":[1,2,3],"default":[],"list":[]})"; // no "autoload"
    writeFile(damaged);
    LogCapture capture;
    auto eq = make();
    EXPECT_TRUE(capture.containsError("Can't read equalizer data: "));
    EXPECT_EQ(eq->presets(), EqualizerPreset::defaults());
    // The copy exists before any save, so the damaged text is already preserved when save
    // overwrites the original.
    EXPECT_EQ(readFile(eq->rejectedPresetsPath()), damaged);
    ASSERT_TRUE(eq->save());
    EXPECT_EQ(EqualizerPreset::decode(readFile(file()).toStdString()), EqualizerPreset::defaults());
    // Checked again because saving must not replace the preserved copy with the new contents.
    EXPECT_EQ(readFile(eq->rejectedPresetsPath()), damaged);
}

TEST_F(EqualizerServiceTest, AnEmptyListLoadsWithoutNamedPresets)
{
    writeFile(R"({"current":[],"default":[],"autoload":[],"list":[]})");
    auto eq = make();
    EXPECT_TRUE(eq->presets().list.empty());
    EXPECT_EQ(eq->presets().current, std::vector<int>(11, 31));
}

TEST_F(EqualizerServiceTest, OnlyTheFirstElevenValuesReachTheEngine)
{
    writeFile(R"({"current":[1,2,3,4,5,6,7,8,9,10,11,12],"default":[],"autoload":[],"list":[]})");
    auto eq = make();
    // The twelfth value stays in the service's data and is dropped only on the way to the engine.
    EXPECT_EQ(eq->presets().current.size(), 12u) << "kept as stored";
    EXPECT_EQ(engineValues(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    writeFile(R"({"current":[5,6],"default":[],"autoload":[],"list":[]})");
    // The new service is built and loaded before the assignment destroys the old one.
    eq = make();
    EXPECT_EQ(engineValues(), (std::vector<int>{5, 6, 31, 31, 31, 31, 31, 31, 31, 31, 31}));
}

TEST_F(EqualizerServiceTest, ValuesReachTheEffectsOfAnOpenStream)
{
    auto eq = make();
    engine().setEqualizerEnabled(true);
    engine().openStream(q(AudioFixtures::lavfi("eq-tone.wav", "sine=frequency=440:duration=1", "-c:a pcm_s16le")));
    eq->setCurrent(sample);
    eq->applyCurrent();
    // The preamp at index 0 is skipped, so gains[i] lines up with band effect i.
    const std::vector<float> gains = AudioEngine::equalizerGains({sample.begin() + 1, sample.end()});
    for (size_t i = 0; i < 10; ++i) {
        KA_PARAMEQ band{};
        ASSERT_TRUE(KA_FXGetParameters(AudioEngineTestPeer::bandEffects(engine())[i], &band));
        EXPECT_FLOAT_EQ(band.fGain, gains[i]) << i;
    }
    KA_FX_VOLUME_PARAM preamp{};
    ASSERT_TRUE(KA_FXGetParameters(AudioEngineTestPeer::preampEffect(engine()), &preamp));
    // The volume effect takes a linear factor, so decibels are converted as 10^(dB/20): 0 dB gives
    // 1 and -20 dB gives 0.1.
    EXPECT_FLOAT_EQ(preamp.fTarget, std::pow(10.0f, AudioEngine::equalizerGains({sample[0]})[0] / 20.0f));
}

TEST_F(EqualizerServiceTest, StoringReplacesAnExactNameInPlaceAndAppendsOtherwise)
{
    auto eq = make();
    eq->setCurrent(sample);
    // "Rock" is replaced where it stands, at index 9. "rock" differs in case, so it is appended at
    // index 18 and the list grows from 18 to 19.
    eq->storePreset(Equalizer::PresetList::named, QStringLiteral("Rock"));
    eq->storePreset(Equalizer::PresetList::named, QStringLiteral("rock"));
    const EqualizerPreset p = eq->presets();
    ASSERT_EQ(p.list.size(), 19u);
    EXPECT_EQ(p.list[9], (EqualizerPresetItem{QStringLiteral("Rock"), sample}));
    EXPECT_EQ(p.list[18], (EqualizerPresetItem{QStringLiteral("rock"), sample}));
    // With 19 entries the last index is 18, so this and -1 lie just outside either end and must
    // change nothing.
    eq->removePreset(Equalizer::PresetList::named, 19);
    eq->removePreset(Equalizer::PresetList::named, -1);
    EXPECT_EQ(eq->presets().list.size(), 19u);
    // applyCurrent isn't called in this test, so setting and storing the values is enough for the
    // engine to have them.
    EXPECT_EQ(engineValues(), sample);
}

TEST_F(EqualizerServiceTest, AutomaticPresetsMatchTheExactFileName)
{
    // Two entries share the name "Song.mp3" with values 1 and 2; the cases below expect 1, so the
    // first match wins.
    writeFile(R"({"current":[],"default":[],"list":[],"autoload":[)"
              R"({"name":"Song.mp3","values":[1,1,1,1,1,1,1,1,1,1,1]},)"
              R"({"name":"Song.mp3","values":[2,2,2,2,2,2,2,2,2,2,2]},)"
              R"({"name":"http://radio.example/live","values":[3,3,3,3,3,3,3,3,3,3,3]}]})");
    auto eq = make();
    struct Case {
        const char* path;
        // An empty optional means that no update may arrive at all.
        std::optional<int> value;
    };
    // A trailing slash leaves an empty last component, and the stream address is reduced to
    // "live", so neither finds its entry.
    const std::vector<Case> cases = {
        {"/music/Song.mp3", 1},
        {"/other/Song.mp3", 1},
        {"Song.mp3", 1},
        {"/music/song.mp3", {}},
        {"/music/Song.mp3.bak", {}},
        {"/music/Song.mp3/", {}},
        {"http://radio.example/live", {}}, // the lookup compares the last component only
    };
    for (const auto& c : cases) {
        updates_.clear();
        eq->applyAutoloadPreset(QString::fromUtf8(c.path));
        if (c.value) {
            // No events are processed here, so on the main thread the callback must run within the
            // call itself.
            ASSERT_EQ(updates_.size(), 1u) << c.path;
            EXPECT_EQ(updates_[0], std::vector<int>(11, *c.value)) << c.path;
        } else {
            EXPECT_TRUE(updates_.empty()) << c.path;
        }
    }
}

TEST_F(EqualizerServiceTest, AnAutomaticPresetFromThePlayWorkerReachesTheEngineAtOnceAndTheRestOnTheMainThread)
{
    writeFile(
        R"({"current":[],"default":[],"list":[],"autoload":[{"name":"a.flac","values":[9,8,7,6,5,4,3,2,1,0,9]}]})");
    auto eq = make();
    std::vector<int> seenByWorker;
    std::thread worker([&] {
        eq->applyAutoloadPreset(QStringLiteral("/x/a.flac"));
        // Read inside the worker, before the main thread can process an event, which shows that
        // the engine was set directly from this thread.
        seenByWorker = engineValues();
    });
    worker.join();
    const std::vector<int> expected{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9};
    EXPECT_EQ(seenByWorker, expected);
    // Joining the worker doesn't run queued events, so the service still holds its flat values at
    // this point.
    EXPECT_EQ(eq->current(), std::vector<int>(11, 31)) << "current is stored on the main thread";
    ASSERT_TRUE(waitUntil([&] {
        // The update waits in the main thread's event queue, so without this call the wait could
        // not succeed.
        QCoreApplication::processEvents();
        return !updates_.empty();
    }));
    EXPECT_EQ(updates_[0], expected);
    EXPECT_EQ(updateThreads_[0], QCoreApplication::instance()->thread());
    EXPECT_EQ(eq->current(), expected);
}

TEST_F(EqualizerServiceTest, AFailedSaveIsLoggedAndReported)
{
    // Built directly because make always uses the existing folder_, while saving has to fail here.
    auto eq = std::make_unique<Equalizer>(config_, nullptr, engine(), folder_ + "/missing-folder");
    LogCapture capture;
    EXPECT_FALSE(eq->save());
    EXPECT_TRUE(capture.containsError("Can't save equalizer presets: "));
}

TEST_F(EqualizerServiceTest, FormatsAreFoundByTheLowercasedExtension)
{
    auto eq = make();
    ASSERT_EQ(eq->formats().size(), 1u);
    EXPECT_EQ(eq->formatFor(QStringLiteral("/a/B.EQF")), eq->formats().front());
    EXPECT_EQ(eq->formatFor(QStringLiteral("/a/b.eqf")), eq->formats().front());
    EXPECT_EQ(eq->formatFor(QStringLiteral("/a/b.txt")), nullptr);
    // A file merely called "eqf" has no dot and so no extension.
    EXPECT_EQ(eq->formatFor(QStringLiteral("/a/eqf")), nullptr);
}

} // namespace
} // namespace kavio::test
