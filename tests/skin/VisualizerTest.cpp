// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "skin/Visualizer.h"

#include "platform/audio/mix/FftMagnitudes.h"
#include "skin/AnalyserScale.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <limits>
#include <random>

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
        skins::writeCodedSheet(skinDir, skins::sheetRecipe("MAIN")); // a skin, for its viscolor.txt to count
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
    samples[std::size_t(AnalyserScale::firstBin(0))] = 4.0f; // column 0, not thick: full even after the low tilt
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

    samples[std::size_t(AnalyserScale::firstBin(0))] = 0.0f;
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
        samples.assign(512, 4.0f);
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
    for (auto style :
         {ClassicSkinVisOscilloscope::dot, ClassicSkinVisOscilloscope::line, ClassicSkinVisOscilloscope::solid}) {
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
    spectrum[std::size_t(AnalyserScale::firstBin(0))] = std::numeric_limits<float>::quiet_NaN();
    int other = 1; // the first column that reads another bin
    while (AnalyserScale::firstBin(other) == AnalyserScale::firstBin(0))
        ++other;
    spectrum[std::size_t(AnalyserScale::firstBin(other))] = 3.0e38f;
    for (int i = 0; i < 500; ++i)
        v.update(spectrum);
    EXPECT_EQ(litRows(v, 0), std::vector<int>{15}); // no bar, the peak rests on the bottom row
    EXPECT_EQ(pixelAt(v, 0, 15), (VisualizerRGBColor{0, 0, 250}));
    EXPECT_EQ(litRows(v, other).size(), 16u);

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

namespace {

constexpr double kRate = 44100.0;

// The engine's reading of 1024 samples: a Hann-windowed FFT scaled so a
// full-scale sine reads 1.0 in its bin.
std::vector<float> spectrumOf(const std::vector<float>& mono)
{
    audio::FftMagnitudes fft(1024);
    std::vector<float> bins(512);
    fft.compute(mono.data(), bins.data());
    return bins;
}

std::vector<float> sine(double hz, double dbfs, int count = 1024, int start = 0)
{
    std::vector<float> s(static_cast<std::size_t>(count));
    const double a = std::pow(10.0, dbfs / 20.0);
    for (int i = 0; i < count; ++i)
        s[std::size_t(i)] = float(a * std::sin(2.0 * M_PI * hz * (i + start) / kRate));
    return s;
}

// Pink noise (a sum of first-order low-passes over white noise, -3 dB per
// octave), scaled to an RMS level.
std::vector<float> pinkNoise(int count, double rmsDbfs, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> white(0.0, 1.0);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, power = 0;
    std::vector<double> x(static_cast<std::size_t>(count));
    for (double& v : x) {
        const double w = white(gen);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        v = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
        power += v * v;
    }
    const double scale = std::pow(10.0, rmsDbfs / 20.0) / std::sqrt(power / count);
    std::vector<float> out(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = float(x[i] * scale);
    return out;
}

// The slot whose bins hold a frequency.
int slotOf(double hz)
{
    const int bin = int(std::lround(hz * 1024.0 / kRate));
    int slot = 0;
    while (slot + 1 < AnalyserScale::kSlots && AnalyserScale::firstBin(slot + 1) <= bin)
        ++slot;
    return slot;
}

} // namespace

TEST(AnalyserScale, SlotsSpreadLogarithmicallyAndRowsFollowDecibels)
{
    // Every slot reads at least one bin, the slots climb, and an octave
    // holds about the same number of them at the bottom and the top.
    EXPECT_EQ(AnalyserScale::firstBin(0), AnalyserScale::kLowBin);
    EXPECT_EQ(AnalyserScale::firstBin(AnalyserScale::kSlots), AnalyserScale::kHighBin);
    for (int f = 0; f < AnalyserScale::kSlots; ++f)
        EXPECT_LE(AnalyserScale::firstBin(f), AnalyserScale::firstBin(f + 1)) << f;
    EXPECT_NEAR(slotOf(400) - slotOf(200), slotOf(8000) - slotOf(4000), 2); // whole bins at the bottom

    struct Case {
        float level;
        int rows;
    };
    const Case cases[] = {
        {1.0f, 15},  {2.0f, 15}, {0.5f, 13}, {0.1f, 10}, {0.01f, 5},
        {0.001f, 0}, {1e-6f, 0}, {0.0f, 0},  {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AnalyserScale::rows(c.level), c.rows) << c.level;

    // Every row starts 4 dB above the last (-60 dB lights none, 0 dB all
    // 15): the level where it starts lights it, the float just below doesn't.
    EXPECT_EQ(AnalyserScale::rows(std::numeric_limits<float>::infinity()), 15);
    EXPECT_EQ(AnalyserScale::rows(std::numeric_limits<float>::denorm_min()), 0);
    for (int row = 1; row <= AnalyserScale::kRows; ++row) {
        const float start = float(std::pow(10.0, (-60.0 + 4.0 * row) / 20.0));
        // The first float that lights the row, searched upward from a hair
        // below its level (the scale rounds up by a few parts in ten million).
        float at = start * (1.0f - 1e-5f);
        while (AnalyserScale::rows(at) < row && at < 2 * start)
            at = std::nextafter(at, 2 * start);
        EXPECT_NEAR(at / start, 1.0, 1e-5) << "row " << row;
        EXPECT_EQ(AnalyserScale::rows(at), row);
        EXPECT_EQ(AnalyserScale::rows(std::nextafter(at, 0.0f)), row - 1) << "row " << row;
        EXPECT_EQ(AnalyserScale::rows(at * 1.05f), row); // a fraction of a dB more
    }
}

TEST_F(VisualizerTest, ToneLevelsStandAtTheirRowsInTheirSlot)
{
    // Sines of known level through the engine's FFT: 0 dBFS at 1 kHz fills
    // the view, every 4 dB less is a row less, an octave higher reads 3 dB
    // more, and the bar stands in the slot of the tone's frequency with its
    // neighbours a few slots away dark.
    struct Case {
        double hz;
        double dbfs;
        int rows;
    };
    const Case cases[] = {{1000, 0, 15}, {1000, -20, 10}, {1000, -40, 5},
                          {250, -20, 8}, {6000, -20, 11}, {1000, -70, 0}};
    for (const Case& c : cases) {
        Visualizer v;
        make(v, 76, 16);
        v.config.showPeaksBars = false;
        const std::vector<float> bins = spectrumOf(sine(c.hz, c.dbfs));
        v.update(bins);
        const int slot = slotOf(c.hz);
        // Within a slot of the tone's (a tone between two bins lights both).
        int tallest = 0;
        for (int x = std::max(0, slot - 1); x <= std::min(74, slot + 1); ++x)
            tallest = std::max(tallest, int(litRows(v, x).size()));
        EXPECT_NEAR(tallest, c.rows, 1) << c.hz << " Hz at " << c.dbfs << " dBFS";
        if (c.rows > 0) {
            EXPECT_TRUE(litRows(v, std::min(74, slot + 8)).empty()) << c.hz << " Hz: the spectrum stays narrow";
            EXPECT_TRUE(litRows(v, std::max(0, slot - 8)).empty() || slot < 8) << c.hz << " Hz";
        }
    }
}

TEST_F(VisualizerTest, PinkNoiseAtANormalLevelMovesTheBarsThroughTheMiddleRows)
{
    // -20 dBFS RMS pink noise, read as the player reads it (1024 samples,
    // 30 times a second) for two seconds: the bars stand well off the floor
    // over the whole width and keep moving, thick and thin alike.
    const std::vector<float> noise = pinkNoise(int(kRate) * 2 + 1024, -20.0, 7);
    for (const bool thick : {false, true}) {
        Visualizer v;
        make(v, 76, 16);
        v.config.isThick = thick;
        v.config.showPeaksBars = false;
        double sum = 0;
        int frames = 0, lowest = 16, changes = 0;
        std::vector<int> before(75, 0);
        for (int at = 0; at + 1024 <= int(noise.size()); at += 1470) {
            v.update(spectrumOf(std::vector<float>(noise.begin() + at, noise.begin() + at + 1024)));
            ++frames;
            for (int x = 0; x < 75; ++x) {
                if (thick && x % 4 == 3)
                    continue;
                const int h = int(litRows(v, x).size());
                sum += h;
                changes += h != before[std::size_t(x)];
                before[std::size_t(x)] = h;
                if (frames > 5)
                    lowest = std::min(lowest, h);
            }
        }
        const int columns = thick ? 57 : 75;
        const double mean = sum / (double(frames) * columns);
        EXPECT_GT(mean, 5.0) << (thick ? "thick" : "thin");
        EXPECT_LT(mean, 12.0) << (thick ? "thick" : "thin") << ": normal volume is no full-scale signal";
        EXPECT_GE(lowest, 2) << (thick ? "thick" : "thin") << ": no column lies flat";
        EXPECT_GT(changes, frames * columns / 4) << (thick ? "thick" : "thin") << ": the bars move";
    }
}

TEST_F(VisualizerTest, AFrameRepaintsOnlyThePixelsThatChanged)
{
    for (const int scale : {1, 2}) {
        QWidget window;
        auto* v = new Visualizer(&window);
        make(*v, 76, 16);
        v->setScale(scale);
        window.resize(v->size());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        PaintRegions paints;
        v->installEventFilter(&paints);
        // What a frame puts on screen: paint events, and the pixels that
        // went straight into the backing store.
        int straight = 0;
        const auto frame = [&](const std::vector<float>* s) {
            paints.painted = QRegion();
            paints.events = 0;
            straight = 0;
            const int before = v->straightPaints();
            if (s)
                v->update(*s);
            else
                v->update();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            straight = v->straightPaints() - before;
            if (straight > 0) {
                paints.painted += v->lastStraightRect();
                paints.events += straight;
            }
        };
        // The window's backing store at the view, and the view painted by
        // Qt: the same pixels, however they got there.
        const auto sameAsAPaint = [&] {
            const QImage stored = static_cast<QImage*>(window.backingStore()->paintDevice())
                                      ->copy(QRect(v->mapTo(&window, QPoint(0, 0)), v->size()))
                                      .convertToFormat(QImage::Format_RGB32);
            return stored == v->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QRect all(QPoint(0, 0), v->size());
        // One loud bin: a full bar in the columns whose slots read it (the
        // low slots share bins), in widget pixels.
        const int bin = AnalyserScale::firstBin(10);
        std::vector<float> loud = samples;
        loud[std::size_t(bin)] = 4.0f;
        QRect bar;
        for (int x = 0; x < Visualizer::kSlots; ++x) {
            const int first = AnalyserScale::firstBin(x);
            if (first <= bin && bin < std::max(first + 1, AnalyserScale::firstBin(x + 1)))
                bar |= QRect(x * scale, 0, scale, 16 * scale);
        }
        ASSERT_FALSE(bar.isEmpty());
        const struct {
            const char* what;
            const std::vector<float>* samples;
            QRegion expected; // empty: no paint at all
            bool exactly; // else somewhere within
        } cases[] = {
            {"the first picture shows the whole view", &samples, all, true},
            {"the same silent frame again", &samples, {}, true},
            {"a bar rises", &loud, bar, true},
            {"the bar and its peak stand still", &loud, {}, true},
            {"the bar falls, its peak hangs", &samples, bar, false},
            {"no samples: the picture goes", nullptr, all, true},
            {"still no picture", nullptr, {}, true},
        };
        for (const auto& c : cases) {
            frame(c.samples);
            SCOPED_TRACE(std::string(c.what) + ", scale " + std::to_string(scale));
            if (c.samples && c.samples != &samples && !c.expected.isEmpty()) {
                EXPECT_EQ(straight, 1) << "a moving picture goes straight to the screen";
            }
            if (c.expected.isEmpty()) {
                EXPECT_EQ(paints.events, 0);
            } else if (c.exactly) {
                EXPECT_GT(paints.events, 0);
                EXPECT_EQ(paints.painted, c.expected);
            } else {
                EXPECT_GT(paints.events, 0);
                EXPECT_TRUE((paints.painted - c.expected).isEmpty());
                EXPECT_NE(paints.painted, c.expected); // less than all of it
            }
            if (v->hasPicture()) {
                EXPECT_TRUE(sameAsAPaint()); // (grab() paints the view: after the counts)
            }
        }
        v->removeEventFilter(&paints);
    }
}

TEST_F(VisualizerTest, AStraightFrameIsHandedToTheScreenPutWithTheWindowsPixels)
{
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale == 1 ? "normal size" : "double size");
        QWidget window;
        auto* v = new Visualizer(&window);
        make(*v, 76, 16);
        v->setScale(scale);
        window.resize(v->width() + 24, v->height() + 24);
        v->move(12, 20);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // What the screen put is given: the window, its rectangle and its pixels there.
        struct Put {
            QWindow* window;
            QRect rect;
            QImage pixels;
        };
        std::vector<Put> puts;
        bool taken = true;
        v->screenPut = [&](QWindow& w, const QImage& image, const QRect& rect) {
            puts.push_back({&w, rect, image.copy(rect).convertToFormat(QImage::Format_RGB32)});
            return taken;
        };
        v->update(samples);
        QCoreApplication::processEvents();
        std::vector<float> loud = samples;
        loud[std::size_t(AnalyserScale::firstBin(40))] = 4.0f;
        for (const bool accepted : {true, false}) {
            SCOPED_TRACE(accepted ? "the put takes it" : "the put refuses: the flush shows it");
            taken = accepted;
            puts.clear();
            const int before = v->straightPaints();
            v->update(accepted ? loud : samples);
            QCoreApplication::processEvents();
            ASSERT_EQ(v->straightPaints(), before + 1);
            ASSERT_EQ(puts.size(), 1u);
            EXPECT_EQ(puts[0].window, window.windowHandle());
            const QRect inWindow = v->lastStraightRect().translated(v->pos());
            EXPECT_EQ(puts[0].rect, inWindow);
            EXPECT_EQ(puts[0].pixels, v->grab(v->lastStraightRect()).toImage().convertToFormat(QImage::Format_RGB32));
        }
    }
}

TEST_F(VisualizerTest, ACoveredViewIsRepaintedByQt)
{
    // A widget above the left half of the view: what changes there can only
    // be painted with the widgets stacked as they are, whether the widget
    // fills its background or paints over only part of the view (a label's
    // text, a mark).
    for (const bool fills : {true, false}) {
        SCOPED_TRACE(fills ? "an opaque widget above" : "a widget above that paints only part of it");
        QWidget window;
        auto* v = new Visualizer(&window);
        make(*v, 76, 16);
        window.resize(v->size());
        auto* cover = new QWidget(&window);
        cover->setGeometry(0, 0, 38, 16);
        cover->setAutoFillBackground(fills);
        cover->raise();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        v->update(samples);
        QCoreApplication::processEvents();
        std::vector<float> loud = samples;
        for (float& s : loud)
            s = 4.0f;
        PaintRegions paints;
        v->installEventFilter(&paints);
        v->update(loud);
        QCoreApplication::processEvents();
        EXPECT_EQ(v->straightPaints(), 0);
        EXPECT_GT(paints.events, 0);
        v->removeEventFilter(&paints);
    }
}

} // namespace kavio::test
