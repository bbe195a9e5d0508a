// SPDX-License-Identifier: GPL-3.0-or-later
// The host's equalizer operations over the real equalizer service and the
// real engine: values in and out, automatic presets before a stream
// starts, and the presets menu acting on the same service.
#include "HostTestKit.h"
#include "app/CoreEqualizerControl.h"
#include "dialogs/EqualizerPresetsMenu.h"
#include "platform/StringTable.h"
#include "playback/Equalizer.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>

namespace kavio::test {
namespace {

class CoreEqualizerControlTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        equalizer = std::make_unique<Equalizer>(config, queue.get(), *engine, q(makeTempDir("eq")));
        // What the application installs: make the values current and apply them.
        equalizer->setEqualizerUpdated([this](const std::vector<int>& values) {
            equalizer->setCurrent(values);
            equalizer->applyCurrent();
        });
        control = std::make_unique<CoreEqualizerControl>(*equalizer);
        host->setEqualizer(control.get());
    }
    void TearDown() override
    {
        host->stop();
        host->waitForPlayWorker();
        host->setEqualizer(nullptr);
        control.reset();
        equalizer.reset();
        HostTest::TearDown();
    }
    std::vector<int> engineValues() const
    {
        const AudioEngineEqualizer e = engine->equalizer();
        std::vector<int> v{e.preamp};
        v.insert(v.end(), e.bands.begin(), e.bands.end());
        return v;
    }
    static QAction* actionTitled(QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    std::unique_ptr<Equalizer> equalizer;
    std::unique_ptr<CoreEqualizerControl> control;
};

TEST_F(CoreEqualizerControlTest, ValuesSetThroughTheHostBecomeCurrentAndReachTheEngine)
{
    struct Case {
        std::vector<int> written;
        std::vector<int> current;
    };
    const std::vector<Case> cases{
        {{0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 63}, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 63}},
        {{1, 2, 3}, {1, 2, 3, 31, 31, 31, 31, 31, 31, 31, 31}}, // short lists are padded with flat
        {std::vector<int>(11, 31), std::vector<int>(11, 31)},
    };
    for (const Case& c : cases) {
        host->setEqualizerValues(c.written);
        EXPECT_EQ(equalizer->current(), c.current);
        EXPECT_EQ(host->equalizerValues(), c.current);
        EXPECT_EQ(engineValues(), c.current);
    }
}

TEST_F(CoreEqualizerControlTest, TheFilesAutomaticPresetIsInTheEngineWhenTheStreamStarts)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    const QString file = q(toneFile(20, 700));
    const QString other = q(toneFile(20, 750));
    fill({file, other});
    const std::vector<int> preset{40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    host->setEqualizerValues(preset);
    equalizer->storePreset(Equalizer::PresetList::autoload, QFileInfo(file).fileName());
    host->setEqualizerValues(std::vector<int>(11, 31));

    // Switched off: the preset is not looked at.
    playAndWait(0);
    EXPECT_EQ(engineValues(), std::vector<int>(11, 31));

    config.sound.equalizerAutoEnable = true;
    playAndWait(1); // no preset for this file: the values stay
    EXPECT_EQ(engineValues(), std::vector<int>(11, 31));
    playAndWait(0);
    EXPECT_EQ(engineValues(), preset);
    EXPECT_EQ(host->playbackState().kind, State::Kind::playing);
    // The rest (the current values) follows on the main thread.
    QCoreApplication::processEvents();
    EXPECT_EQ(host->equalizerValues(), preset);
}

TEST_F(CoreEqualizerControlTest, ThePresetsMenuIsBuiltOnceAndActsOnTheSameService)
{
    QMenu* menu = host->equalizerPresetsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(host->equalizerPresetsMenu(), menu);
    ASSERT_EQ(menu->actions().size(), 3);
    QMenu* load = control->presetsCommands().loadMenu();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(menu->actions().at(0)->menu(), load);

    host->setEqualizerValues({50, 50, 50});
    QAction* loadDefault = actionTitled(load, StringTable::text(StringTable::main, "eq.menu.preset.default"));
    ASSERT_NE(loadDefault, nullptr);
    loadDefault->trigger();
    EXPECT_EQ(host->equalizerValues(), equalizer->presets().defaultValues);
    EXPECT_EQ(engineValues(), equalizer->presets().defaultValues);
}

} // namespace
} // namespace kavio::test
