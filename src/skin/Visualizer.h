// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/ClassicSkinConfig.h"
#include "skin/Skinnable.h"
#include "skin/View.h"
#include "skin/VisualizerColors.h"
#include "skin/VisualizerMapper.h"

#include <QImage>
#include <QRegion>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QWindow;

namespace kavio {

// The main window's spectrum analyser and oscilloscope. It owns a 24-bit
// RGB picture of exactly its own size, draws one frame into it per block of
// samples and shows it magnified without smoothing. Wide rules from 76
// pixels on, narrow ones below (the shade strip's 38 x 5). A frame
// allocates nothing: both buffers and the image over the draw buffer are
// made when the size changes. A frame marks for repainting only the pixels
// that differ from the frame on screen (their bounding rectangle), so bars
// and peaks that stand still cost nothing. What changed goes straight into
// the window's backing store and to the screen, without a paint event of
// the window's widgets, wherever nothing covers it (Qt's repaint
// otherwise); the pixels are those the view's paint draws. Non-finite
// samples count as 0. A click cycles spectrum -> oscilloscope -> off. Main
// thread.
class Visualizer : public View, public Skinnable {
    Q_OBJECT
public:
    struct PixelData {
        int width = 0;
        int height = 0;
        int bitsPerSample = 8;
        int samplesPerPixel = 3;
        int bytesPerPixel = 3;
        int bytesPerRow = 0;
        int bitsPerPixel = 24;
    };
    static constexpr int kSlots = 75;
    static constexpr int kWideWidth = 76;

    explicit Visualizer(QWidget* parent = nullptr);

    ClassicSkinVisConfig config;
    // Called after a click changed config.type.
    std::function<void()> styleChangedHandler;
    // Where set: shows `rect` of the window's backing-store image (window
    // pixels), just painted, on screen itself in place of the backing
    // store's flush; false where it can't, and the flush does.
    std::function<bool(QWindow& window, const QImage& image, const QRect& rect)> screenPut;

    void loadSkin(const Skin& skin) override;
    // Draws one frame and paints what changed of it at once (with the rest
    // of the window that is due); no samples or type off clears the picture
    // (repainted with the window's next paint).
    void update(const float* samples, std::size_t count);
    void update(const std::vector<float>& samples) { update(samples.data(), samples.size()); }
    void update() { update(nullptr, 0); }
    // Takes the fall rates from config (indices outside 0-4 give 12 and 1.1).
    void applyFalloff();
    // What a click does: spectrum -> oscilloscope -> off -> spectrum, then
    // styleChangedHandler.
    void cycleStyle();

    // A reader hears the style shown ("Spectrum analyzer") as the detail
    // and can press it as a click does.
    QAccessible::Role accessibleRole() const override { return QAccessible::Animation; }
    QString accessibleDetail() const override;
    bool isAccessiblyPressable() const override { return true; }
    void pressAccessibly() override { cycleStyle(); }

    const VisualizerColors& colors() const { return colors_; }
    const PixelData& pixelData() const { return pixelData_; }
    // True while a picture is shown.
    bool hasPicture() const { return hasPicture_; }
    // The picture being shown (over the draw buffer); null without pixels.
    const QImage& picture() const { return picture_; }
    int barsFalloff() const { return barsFalloff_; }
    float peaksFalloff() const { return peaksFalloff_; }
    const std::array<int, kSlots>& bars() const { return bars_; }
    const std::array<int, kSlots>& peaks() const { return tBx_; }

    // Frames that went straight into the backing store, their device
    // pixels, and the last one's rectangle (widget pixels).
    int straightPaints() const { return straightPaints_; }
    qint64 straightPixels() const { return straightPixels_; }
    QRect lastStraightRect() const { return lastStraightRect_; }

    static constexpr std::array<int, 5> kBarsFalloffValues{3, 6, 12, 16, 32};
    static constexpr std::array<float, 5> kPeaksFalloffValues{1.05f, 1.1f, 1.2f, 1.4f, 1.6f};

protected:
    void draw(QPainter& painter) override;
    void frameChanged() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void resizeBuffers(int width, int height);
    void makeBackground();
    // The samples of one frame.
    struct Samples {
        const float* data;
        std::size_t size;
    };
    void drawSpectrum(Samples s);
    void drawOscilloscope(Samples s);
    void drawNarrowOscilloscope(Samples s);
    void setPixel(int x, int y, const VisualizerRGBColor& color);
    // The bounding rectangle, in skin pixels, of the pixels where the draw
    // buffer differs from the frame on screen; the frame on screen becomes
    // the draw buffer.
    QRect takeChangedRect();
    // Puts `rect` (widget pixels) of the picture straight into the window's
    // backing store and flushes it; false where that can't be done.
    bool paintStraight(const QRect& rect);
    // `rect` (widget pixels) in the top-level window's coordinates, or an
    // empty rectangle when something may show over it there: an ancestor
    // that clips it, or a shown child of the view, or of an ancestor,
    // stacked above and reaching into it (whether it paints there or not).
    QRect uncoveredInWindow(const QRect& rect) const;

    VisualizerMapper mapper_;
    VisualizerColors colors_;
    PixelData pixelData_;
    std::vector<std::uint8_t> backgroundBuffer_;
    std::vector<std::uint8_t> drawBuffer_;
    // The pixels of the last frame shown (a copy of the draw buffer).
    std::vector<std::uint8_t> shownBuffer_;
    QImage picture_;
    bool hasPicture_ = false;
    std::array<int, kSlots> bars_{};
    std::array<int, kSlots> tBx_{};
    std::array<float, kSlots> tVx_{};
    int barsFalloff_ = 12;
    float peaksFalloff_ = 1.1f;
    int straightPaints_ = 0;
    qint64 straightPixels_ = 0;
    QRect lastStraightRect_;
    // The whole view in its window and that as a region, which the straight
    // paint tells the backing store of.
    QRect viewInWindow_;
    QRegion viewRegion_;
};

} // namespace kavio
