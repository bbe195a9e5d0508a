// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinPeekTestSupport.h"

#include "support/TestEnvironment.h"

#include <sstream>

namespace kavio::test {

::testing::AssertionResult rowsMatch(const QImage& actual, const PixelModel& expected)
{
    // A null image has height 0, so the loops below would never run and the comparison would pass;
    // it has to fail here instead.
    if (actual.isNull())
        return ::testing::AssertionFailure() << "the image is null";
    std::ostringstream problems;
    int badRows = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb got = actual.pixel(x, y);
            const auto want = expected(x, y);
            // An opaque or tinted pixel must match in all four channels, but where the model gives
            // nothing only the alpha counts, since the colour under alpha 0 can't be seen.
            const bool same = want ? got == *want : qAlpha(got) == 0;
            if (!same) {
                // Every bad row is counted, but only the first five are described.
                if (++badRows <= 5)
                    problems << "\n  row " << y << ": first difference at x " << x << ": got 0x" << std::hex << got
                             << ", want " << (want ? "0x" : "transparent") << (want ? *want : 0u) << std::dec;
                break;
            }
        }
    }
    if (badRows == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << badRows << " of " << actual.height() << " rows differ" << problems.str();
}

PixelModel composedModel(const QImage& main, const QImage& equalizer)
{
    // The images are captured by value, so the model stays usable after the caller's images are
    // gone.
    return [main, equalizer](int x, int y) -> std::optional<QRgb> {
        if (x < main.width() && y < main.height())
            return main.pixel(x, y);
        // With a main bitmap 116 rows high, y 116 gives row 0, y 231 gives row 115 and y 232 is
        // already transparent. A negative row means a point to the right of a narrower main
        // bitmap.
        const int row = y - main.height();
        if (row >= 0 && row < 116 && x < 275 && x < equalizer.width() && row < equalizer.height())
            return equalizer.pixel(x, row);
        return std::nullopt;
    };
}

std::filesystem::path writeSkin(const ZipWriter& zip, const std::string& name)
{
    const auto path = makeTempDir("skin") / name;
    if (!zip.write(path.string()))
        ADD_FAILURE() << "can't write " << path;
    return path;
}

ZipWriter simpleSkin(const QImage& main, const QImage& equalizer)
{
    ZipWriter zip;
    zip.addFolder("Skin/");
    zip.add("Skin/main.bmp", bmpBytes(main));
    zip.add("Skin/eqmain.bmp", bmpBytes(equalizer));
    return zip;
}

} // namespace kavio::test
