#include "SkinTestSupport.h"

#include "skin/Visualizer.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace kavio::test {

namespace {

VisualizerRGBColor pixelAt(const Visualizer& v, int x, int y)
{
    const QRgb p = v.picture().pixel(x, y);
    return {std::uint8_t(qRed(p)), std::uint8_t(qGreen(p)), std::uint8_t(qBlue(p))};
}

// The rows of column x (top first) that don't show the background grid.
std::vector<int> litRows(const Visualizer& v, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < v.pixelData().height; ++y) {
        const long k = long(y) * v.pixelData().width + x;
        const VisualizerRGBColor bg = (k % 2 == 0 && y % 2 == 1) ? v.colors().dotColor : v.colors().backgroundColor;
        if (!(pixelAt(v, x, y) == bg))
            rows.push_back(y);
    }
    return rows;
}

// Colours that tell bars, peaks and trace apart.
void writeViscolor(const std::filesystem::path& dir)
{
    QByteArray text = "0,0,0\n10,10,10\n";
    for (int i = 0; i < 16; ++i)
        text += QByteArray::number(100 + i) + ",0,0\n";
    for (int i = 0; i < 5; ++i)
        text += "0," + QByteArray::number(200 + i) + ",0\n";
    text += "0,0,250\n";
    skins::writeFile(dir / "viscolor.txt", text);
}

} // namespace

class VisualizerTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        writeViscolor(skinDir);
    }
    void make(Visualizer& v, int w, int h)
    {
        v.setFrame(0, 0, w, h);
        v.loadSkin(skin());
        v.config.isThick = false;
        v.applyFalloff();
    }
    std::vector<float> samples = std::vector<float>(512, 0.0f);
};

TEST_F(VisualizerTest, BackgroundGridAndNoPictureWithoutSamples)
{
    Visualizer v;
    make(v, 76, 16);
    EXPECT_EQ(v.pixelData().bytesPerRow, 228);
    EXPECT_FALSE(v.hasPicture());
    v.update(samples);
    ASSERT_TRUE(v.hasPicture());
    EXPECT_EQ(pixelAt(v, 0, 1), (VisualizerRGBColor{10, 10, 10}));
    EXPECT_EQ(pixelAt(v, 1, 1), (VisualizerRGBColor{0, 0, 0}));
    EXPECT_EQ(pixelAt(v, 0, 0), (VisualizerRGBColor{0, 0, 0}));
    v.update();
    EXPECT_FALSE(v.hasPicture());
    v.config.type = ClassicSkinVisStyle::off;
    v.update(samples);
    EXPECT_FALSE(v.hasPicture());

    Visualizer empty;
    empty.loadSkin(skin());
    empty.update(samples);
    EXPECT_FALSE(empty.hasPicture());
    EXPECT_TRUE(empty.picture().isNull());
}

TEST_F(VisualizerTest, LoudSampleDrawsAFullBarThatThenFallsWhileThePeakHangs)
{
    Visualizer v;
    make(v, 76, 16);
    samples[5] = 0.05f; // column 0, not thick
    v.update(samples);
    std::vector<int> full(16);
    for (int i = 0; i < 16; ++i)
        full[std::size_t(i)] = i;
    EXPECT_EQ(litRows(v, 0), full);
    // Normal style: row 15 (bottom) takes colour 15, row 0 colour 0.
    EXPECT_EQ(pixelAt(v, 0, 15), (VisualizerRGBColor{115, 0, 0}));
    EXPECT_EQ(pixelAt(v, 0, 1), (VisualizerRGBColor{101, 0, 0}));
    EXPECT_EQ(v.bars()[0], 240);
    EXPECT_EQ(v.peaks()[0], 240 * 16 - 3); // caught at 3840, then fell by 3
    // The last column stays background.
    EXPECT_TRUE(litRows(v, 75).empty());

    samples[5] = 0.0f;
    v.update(samples);
    EXPECT_EQ(v.bars()[0], 228); // falls by 12 sixteenths
    EXPECT_EQ(litRows(v, 0).size(), 15u); // 14 bar rows and the peak just above them
    EXPECT_EQ(pixelAt(v, 0, 1), (VisualizerRGBColor{0, 0, 250}));
    int lastPeak = v.peaks()[0];
    int lastFall = 3;
    for (int frame = 0; frame < 100; ++frame) {
        v.update(samples);
        const int fall = lastPeak - v.peaks()[0];
        if (v.peaks()[0] > 0) {
            EXPECT_GE(fall, lastFall) << "frame " << frame;
        }
        lastFall = fall;
        lastPeak = v.peaks()[0];
    }
    EXPECT_EQ(v.peaks()[0], 0);
    EXPECT_EQ(v.bars()[0], 0);
}

TEST_F(VisualizerTest, NarrowBarsStylesAndThickGaps)
{
    struct Case {
        ClassicSkinVisSpectrum style;
        VisualizerRGBColor bottom;
    };
    // 5-pixel bars in the narrow visualizer; fire anchors the ramp at the top
    // (colour m = 15 on the bottom row), line uses colour 15 - m = 0.
    const Case cases[] = {{ClassicSkinVisSpectrum::normal, {115, 0, 0}},
                          {ClassicSkinVisSpectrum::fire, {115, 0, 0}},
                          {ClassicSkinVisSpectrum::line, {100, 0, 0}}};
    for (const Case& c : cases) {
        Visualizer v;
        make(v, 38, 5);
        v.config.spectrumStyle = c.style;
        v.config.showPeaksBars = false;
        samples.assign(512, 0.05f);
        v.update(samples);
        EXPECT_EQ(litRows(v, 3), (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(pixelAt(v, 3, 4), c.bottom);
        if (c.style == ClassicSkinVisSpectrum::normal) {
            EXPECT_EQ(pixelAt(v, 3, 0), (VisualizerRGBColor{111, 0, 0}));
        }
        if (c.style == ClassicSkinVisSpectrum::line) {
            EXPECT_EQ(pixelAt(v, 3, 0), (VisualizerRGBColor{100, 0, 0}));
        }
    }

    Visualizer thick;
    make(thick, 76, 16);
    thick.config.isThick = true;
    samples.assign(512, 0.05f);
    thick.update(samples);
    for (int x = 0; x < 75; ++x)
        EXPECT_EQ(litRows(thick, x).empty(), x % 4 == 3) << "column " << x;
}

TEST_F(VisualizerTest, OscilloscopeRowsAndNonFiniteSamples)
{
    Visualizer v;
    make(v, 76, 16);
    v.config.type = ClassicSkinVisStyle::oscilloscope;
    for (auto style : {ClassicSkinVisOscilloscope::dot, ClassicSkinVisOscilloscope::line,
                       ClassicSkinVisOscilloscope::solid}) {
        v.config.oscilloscopeStyle = style;
        samples.assign(512, 0.0f);
        v.update(samples);
        for (int x = 0; x < 75; ++x)
            ASSERT_EQ(litRows(v, x), std::vector<int>{8}) << int(style) << " column " << x;
        EXPECT_EQ(pixelAt(v, 10, 8), (VisualizerRGBColor{0, 200, 0}));
    }
    // +1 is the top row, -1 the bottom; solid fills to the middle, line joins columns.
    samples.assign(512, 0.0f);
    samples[0] = 1.0f;
    samples[1] = -1.0f;
    v.config.oscilloscopeStyle = ClassicSkinVisOscilloscope::solid;
    v.update(samples);
    EXPECT_EQ(litRows(v, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(litRows(v, 1), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(pixelAt(v, 0, 0), (VisualizerRGBColor{0, 204, 0}));
    v.config.oscilloscopeStyle = ClassicSkinVisOscilloscope::line;
    v.update(samples);
    EXPECT_EQ(litRows(v, 0), std::vector<int>{0});
    EXPECT_EQ(litRows(v, 1).size(), 16u);
    EXPECT_EQ(litRows(v, 2), (std::vector<int>{8, 9, 10, 11, 12, 13, 14}));

    // Not a number, infinities and huge values: drawn as 0 or clamped, no crash.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f};
    samples.assign(512, 0.0f);
    for (std::size_t i = 0; i < std::size(bad); ++i)
        samples[i] = bad[i];
    v.config.oscilloscopeStyle = ClassicSkinVisOscilloscope::dot;
    v.update(samples);
    EXPECT_EQ(litRows(v, 0), std::vector<int>{8});
    EXPECT_EQ(litRows(v, 1), std::vector<int>{8});
    EXPECT_EQ(litRows(v, 3), std::vector<int>{0});
    EXPECT_EQ(litRows(v, 4), std::vector<int>{15});
    v.config.type = ClassicSkinVisStyle::spectrum;
    std::vector<float> spectrum(512, std::numeric_limits<float>::infinity());
    spectrum[5] = std::numeric_limits<float>::quiet_NaN();
    spectrum[6] = 3.0e38f;
    for (int i = 0; i < 500; ++i)
        v.update(spectrum);
    EXPECT_EQ(litRows(v, 0), std::vector<int>{15}); // no bar, the peak rests on the bottom row
    EXPECT_EQ(pixelAt(v, 0, 15), (VisualizerRGBColor{0, 0, 250}));
    EXPECT_EQ(litRows(v, 1).size(), 16u);

    Visualizer narrow;
    make(narrow, 38, 5);
    narrow.config.type = ClassicSkinVisStyle::oscilloscope;
    narrow.config.oscilloscopeStyle = ClassicSkinVisOscilloscope::solid;
    samples.assign(512, 0.0f);
    samples[0] = -1.0f;
    narrow.update(samples);
    EXPECT_EQ(litRows(narrow, 0), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(litRows(narrow, 37), std::vector<int>{2}); // the narrow trace uses every column
}

TEST_F(VisualizerTest, ClicksCycleTypeAndFalloffIndices)
{
    Visualizer v;
    make(v, 76, 16);
    int calls = 0;
    v.styleChangedHandler = [&] { ++calls; };
    v.show();
    const ClassicSkinVisStyle order[] = {ClassicSkinVisStyle::oscilloscope, ClassicSkinVisStyle::off,
                                         ClassicSkinVisStyle::spectrum};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(v.config.type, order[i]);
        EXPECT_EQ(calls, i + 1);
    }
    const std::tuple<int, int, int, float> falloffs[] = {
        {0, 0, 3, 1.05f}, {4, 4, 32, 1.6f}, {7, -1, 12, 1.1f}, {-3, 5, 12, 1.1f}};
    for (const auto& [bars, peaks, wantBars, wantPeaks] : falloffs) {
        v.config.barsFalloff = bars;
        v.config.peaksFalloff = peaks;
        v.applyFalloff();
        EXPECT_EQ(v.barsFalloff(), wantBars);
        EXPECT_FLOAT_EQ(v.peaksFalloff(), wantPeaks);
    }
}

TEST_F(VisualizerTest, DrawnMagnifiedWithoutSmoothing)
{
    Visualizer v;
    make(v, 76, 16);
    v.setScale(2);
    samples[5] = 0.05f;
    v.update(samples);
    const QImage render = renderAlone(v);
    ASSERT_EQ(render.size(), QSize(152, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 4; ++x) {
            const QRgb want = v.picture().pixel(x / 2, y / 2);
            ASSERT_EQ(render.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
        }
    // Resizing keeps a valid picture of the new size.
    v.setFrame(0, 0, 38, 5);
    EXPECT_FALSE(v.hasPicture());
    v.update(samples);
    EXPECT_EQ(v.picture().size(), QSize(38, 5));
}

} // namespace kavio::test
