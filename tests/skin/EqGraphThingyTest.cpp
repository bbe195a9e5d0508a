// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "skin/EqGraphThingy.h"

namespace kavio::test {

namespace {
constexpr int kEqMain = 12;

// The curve's rows per column (x 0-112), read back from the cached image;
// -1 where a column has no curve pixel, and every lit row must show the
// strip pixel of its own row.
std::vector<std::vector<int>> curveColumns(const QImage& curve)
{
    std::vector<std::vector<int>> columns(113);
    for (int x = 0; x < 113; ++x)
        for (int y = 0; y < 19; ++y)
            if (qAlpha(curve.pixel(x, y)) != 0)
                columns[std::size_t(x)].push_back(y);
    return columns;
}
} // namespace

class EqGraphThingyTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        skins::writeCompleteSkin(skinDir);
    }
};

TEST_F(EqGraphThingyTest, CurveRowsForFlatAndExtremeBands)
{
    struct Case {
        int value;
        int row;
    };
    for (const Case c : {Case{32, 9}, Case{63, 0}, Case{0, 18}}) {
        std::array<int, 10> values;
        values.fill(c.value);
        for (int row : EqGraphThingy::curveRows(values))
            ASSERT_EQ(row, c.row) << c.value;
    }
    EXPECT_EQ(EqGraphThingy::preampRow(0), 0);
    EXPECT_EQ(EqGraphThingy::preampRow(32), 9);
    EXPECT_EQ(EqGraphThingy::preampRow(63), 18);
    EXPECT_EQ(EqGraphThingy::preampRow(500), 18);
}

TEST_F(EqGraphThingyTest, DrawsBackgroundPreampAndCurveFromTheStrip)
{
    EqGraphThingy graph;
    graph.setFrame(0, 0, 113, 19);
    EXPECT_TRUE(showsNothing(renderAlone(graph), QRect(0, 0, 113, 19), 1)); // before the first skin load
    graph.loadSkin(skin());
    ASSERT_TRUE(graph.cachedCurveImage());
    const auto flat = curveColumns(*graph.cachedCurveImage());
    for (int x = 0; x < 113; ++x)
        EXPECT_EQ(flat[std::size_t(x)], (x >= 2 && x <= 110 ? std::vector<int>{9} : std::vector<int>{})) << x;

    graph.eqValues = {63, 32, 32, 32, 32, 32, 32, 32, 32, 32};
    graph.preampValue = 63;
    graph.rebuildCurveImage();
    const auto steep = curveColumns(*graph.cachedCurveImage());
    EXPECT_EQ(steep[2], std::vector<int>{0});
    // No gaps: each column touches the row of the column before it.
    for (int x = 3; x <= 14; ++x) {
        ASSERT_FALSE(steep[std::size_t(x)].empty()) << x;
        const int prevLast = steep[std::size_t(x) - 1].back();
        const auto& col = steep[std::size_t(x)];
        EXPECT_TRUE(col.front() <= prevLast + 1 && col.back() >= prevLast - 1) << x;
    }
    EXPECT_EQ(steep[14].back(), 9);

    for (int scale : {1, 2}) {
        graph.setScale(scale);
        const QImage render = renderAlone(graph);
        // The curve pixel takes the strip colour of its own row (strip at x 115).
        EXPECT_TRUE(showsSprite(render, QRect(2, 0, 1, 1), kEqMain, QPoint(115, 294), scale));
        EXPECT_TRUE(showsSprite(render, QRect(50, 9, 1, 1), kEqMain, QPoint(115, 303), scale));
        // Preamp 63: the line on the bottom row; elsewhere the background.
        EXPECT_TRUE(showsSprite(render, QRect(0, 18, 2, 1), kEqMain, QPoint(0, 314), scale));
        EXPECT_TRUE(showsSprite(render, QRect(0, 0, 2, 18), kEqMain, QPoint(0, 294), scale));
    }
}

TEST_F(EqGraphThingyTest, NoSheetNoCurve)
{
    std::filesystem::remove(skinDir / "EQMAIN.bmp");
    // A sheet that exists but can't be decoded gives no sheet (the built-in isn't used).
    skins::writeFile(skinDir / "EQMAIN.bmp", "not a bitmap");
    EqGraphThingy graph;
    graph.setFrame(0, 0, 113, 19);
    graph.loadSkin(skin());
    EXPECT_FALSE(graph.cachedCurveImage());
    EXPECT_TRUE(showsNothing(renderAlone(graph), QRect(0, 0, 113, 19), 1));
}

} // namespace kavio::test
