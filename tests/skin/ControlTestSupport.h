// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SkinTestSupport.h"

#include <QWidget>

namespace kavio::test {

// A shown (offscreen) parent for controls that are driven with QTest.
class ControlTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        host.resize(600, 200);
        host.show();
    }
    // The coded sheet of that name, written into the test's skin folder.
    int writeSheet(const char* name)
    {
        const auto& recipe = skins::sheetRecipe(name);
        skins::writeCodedSheet(skinDir, recipe);
        return recipe.number;
    }
    QWidget host;
};

} // namespace kavio::test
