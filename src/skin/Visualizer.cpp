// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/Visualizer.h"

#include "platform/StringTable.h"
#include "skin/AnalyserScale.h"
#include "skin/Skin.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace kavio {

namespace {

// A sample, 0 when it is missing or not finite.
template <typename S>
float sampleAt(const S& s, std::size_t i)
{
    if (!s.data || i >= s.size)
        return 0.0f;
    const float v = s.data[i];
    return std::isfinite(v) ? v : 0.0f;
}

// Integer part of a non-negative value, limited to `limit` before the
// conversion so that no float-to-int conversion can overflow.
int truncatedAtMost(double value, int limit)
{
    if (!(value < limit))
        return limit;
    if (!(value > 0))
        return 0;
    return int(value);
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Peak fall speeds grow by a factor per frame; past this they are
// indistinguishable (the peak height is at most 15 x 256).
constexpr float kMaxPeakSpeed = 1.0e6f;

} // namespace

Visualizer::Visualizer(QWidget* parent)
    : View(parent)
{
}

void Visualizer::frameChanged()
{
    const int w = int(frame().width());
    const int h = int(frame().height());
    if (w != pixelData_.width || h != pixelData_.height || (drawBuffer_.empty() && w > 0 && h > 0))
        resizeBuffers(w, h);
}

void Visualizer::resizeBuffers(int width, int height)
{
    // The image over the old draw buffer goes first.
    picture_ = QImage();
    hasPicture_ = false;
    drawBuffer_.clear();
    drawBuffer_.shrink_to_fit();
    shownBuffer_.clear();
    shownBuffer_.shrink_to_fit();
    pixelData_ = PixelData{};
    pixelData_.width = std::max(width, 0);
    pixelData_.height = std::max(height, 0);
    pixelData_.bytesPerRow = pixelData_.width * 3;
    const std::size_t bytes = std::size_t(pixelData_.width) * std::size_t(pixelData_.height) * 3;
    if (bytes >= 1) {
        backgroundBuffer_.assign(bytes, 0);
        drawBuffer_.assign(bytes, 0);
        shownBuffer_.assign(bytes, 0);
        picture_ = QImage(drawBuffer_.data(), pixelData_.width, pixelData_.height, pixelData_.bytesPerRow,
                          QImage::Format_RGB888);
    } else {
        backgroundBuffer_.clear();
    }
}

void Visualizer::makeBackground()
{
    const int w = pixelData_.width;
    for (int y = 0; y < pixelData_.height; ++y) {
        for (int x = 0; x < w; ++x) {
            const long k = long(y) * w + x;
            const VisualizerRGBColor& c = (k % 2 == 0 && y % 2 == 1) ? colors_.dotColor : colors_.backgroundColor;
            std::uint8_t* p = backgroundBuffer_.data() + k * 3;
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
        }
    }
}

void Visualizer::loadSkin(const Skin& skin)
{
    colors_ = skin.visualizerColors();
    makeBackground();
    update();
}

void Visualizer::applyFalloff()
{
    const int b = config.barsFalloff;
    barsFalloff_ = b >= 0 && b <= 4 ? kBarsFalloffValues[std::size_t(b)] : kBarsFalloffValues[2];
    const int p = config.peaksFalloff;
    peaksFalloff_ = p >= 0 && p <= 4 ? kPeaksFalloffValues[std::size_t(p)] : kPeaksFalloffValues[1];
}

void Visualizer::update(const float* data, std::size_t count)
{
    const bool hadPicture = hasPicture_;
    if (!drawBuffer_.empty())
        std::memcpy(drawBuffer_.data(), backgroundBuffer_.data(), drawBuffer_.size());
    const Samples samples{data, data ? count : 0};
    if (samples.size > 0 && config.type != ClassicSkinVisStyle::off) {
        if (config.type == ClassicSkinVisStyle::spectrum)
            drawSpectrum(samples);
        else if (pixelData_.width >= kWideWidth)
            drawOscilloscope(samples);
        else
            drawNarrowOscilloscope(samples);
        hasPicture_ = !drawBuffer_.empty() && pixelData_.width > 0 && pixelData_.height > 0;
    } else {
        hasPicture_ = false;
    }
    const QRect changed = takeChangedRect();
    // A picture covers the whole view: what lies under it needn't be
    // painted first. Without one the window shows through.
    if (testAttribute(Qt::WA_OpaquePaintEvent) != hasPicture_)
        setAttribute(Qt::WA_OpaquePaintEvent, hasPicture_);
    // A frame is painted before returning, with whatever else of the window
    // is due: it then costs one pass of the event loop, not a second one
    // for a posted repaint. A picture that goes (a skin reload among them)
    // waits for the window's next paint.
    if (!hasPicture_) {
        if (hadPicture)
            QWidget::update(); // the window shows through again
    } else if (!hadPicture) {
        repaint();
    } else if (!changed.isEmpty()) {
        const int s = scale();
        const QRect rect(changed.topLeft() * s, changed.size() * s);
        if (!paintStraight(rect))
            repaint(rect);
    }
}

bool Visualizer::paintStraight(const QRect& rect)
{
    // Only what Qt's own paint would put there, only where nothing covers
    // it: the whole view is the picture, opaque, and this rectangle of it is
    // not under another widget.
    QWidget* top = window();
    QBackingStore* store = top->backingStore();
    QWindow* handle = top->windowHandle();
    if (!store || !handle || !handle->isExposed() || !isVisible() || handle->devicePixelRatio() != 1.0 ||
        size() != QSize(pixelData_.width, pixelData_.height) * scale())
        return false;
    // Usually nothing lies over the view: the backing store is then told of
    // the whole view, through a region kept from frame to frame (a frame
    // builds none), and what it is told of comes out right whether or not
    // it clears it (below). Else only the changed rectangle, where nothing
    // lies over it.
    const QRect storeRect(QPoint(0, 0), store->size());
    const QRect view = uncoveredInWindow(QRect(QPoint(0, 0), size()));
    const bool whole = !view.isEmpty() && storeRect.contains(view);
    const QRect target = whole ? rect.translated(view.topLeft()) : uncoveredInWindow(rect);
    if (target.isEmpty() || !storeRect.contains(target))
        return false;
    if (whole && view != viewInWindow_) {
        viewInWindow_ = view;
        viewRegion_ = QRegion(view);
    }
    store->beginPaint(whole ? viewRegion_ : QRegion(target));
    auto* image = store->paintDevice()->devType() == QInternal::Image ? static_cast<QImage*>(store->paintDevice())
                                                                      : nullptr;
    const QImage::Format format = image ? image->format() : QImage::Format_Invalid;
    const bool words = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                       format == QImage::Format_ARGB32_Premultiplied;
    const bool direct = words && image->devicePixelRatio() == 1.0;
    // What goes into the backing store, in the view and in the window. An
    // opaque store keeps what it is told of as it was, and outside the
    // changed rectangle that is the picture already: only the changed
    // pixels go in (a frame's bars, not the whole view). One with alpha
    // cleared all it was told of: the whole picture goes in.
    const bool kept = direct && format == QImage::Format_RGB32;
    const QRect from = whole && !kept ? QRect(QPoint(0, 0), size()) : rect;
    const QRect to = whole ? (kept ? target : view) : target;
    if (direct) {
        // The picture's pixels magnified by the scale, as drawImage without
        // smoothing puts them, opaque.
        // The source column steps every `s` pixels: counted, not divided
        // out at every pixel.
        const int s = scale();
        const int firstColumn = from.x() / s;
        const int firstPhase = from.x() % s;
        std::uint8_t* rows = image->bits(); // detached once, not at every row
        const qsizetype stride = image->bytesPerLine();
        for (int y = 0; y < from.height(); ++y) {
            const std::uint8_t* p = drawBuffer_.data() + std::size_t((from.y() + y) / s) * pixelData_.bytesPerRow +
                                    std::size_t(firstColumn) * 3;
            auto* row = reinterpret_cast<QRgb*>(rows + (to.y() + y) * stride) + to.x();
            if (s == 1) {
                for (int x = 0; x < from.width(); ++x, p += 3)
                    row[x] = qRgb(p[0], p[1], p[2]);
                continue;
            }
            int phase = firstPhase;
            for (int x = 0; x < from.width(); ++x) {
                row[x] = qRgb(p[0], p[1], p[2]);
                if (++phase == s) {
                    phase = 0;
                    p += 3;
                }
            }
        }
    } else {
        QPainter painter(store->paintDevice());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setClipRect(to);
        painter.translate(to.topLeft() - from.topLeft());
        painter.scale(scale(), scale());
        painter.drawImage(QRectF(0, 0, pixelData_.width, pixelData_.height), picture_);
    }
    store->endPaint();
    if (!direct || !screenPut || !screenPut(*handle, *image, target))
        store->flush(QRegion(target), handle);
    ++straightPaints_;
    straightPixels_ += qint64(target.width()) * target.height();
    lastStraightRect_ = rect;
    return true;
}

QRect Visualizer::uncoveredInWindow(const QRect& rect) const
{
    // The widgets' geometry alone, walked up to the window: no regions are
    // built (a frame asks this 30 times a second). Stricter than the
    // visible region, which leaves out only opaque widgets: any widget above
    // counts, since this paint goes after everything Qt painted there.
    const auto reaches = [](const QObject* object, const QRect& r) {
        if (!object->isWidgetType())
            return false;
        const auto* widget = static_cast<const QWidget*>(object);
        return !widget->isWindow() && widget->isVisible() && widget->geometry().intersects(r);
    };
    for (const QObject* child : children())
        if (reaches(child, rect))
            return {};
    QRect r = rect;
    const QWidget* w = this;
    while (!w->isWindow()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            return {};
        r.translate(w->pos());
        if (!parent->rect().contains(r))
            return {};
        // Siblings are stacked in the order of the parent's children: those
        // after this one lie above it.
        const QObjectList& siblings = parent->children();
        const auto self = std::find(siblings.cbegin(), siblings.cend(), w);
        if (self == siblings.cend())
            return {};
        for (auto above = std::next(self); above != siblings.cend(); ++above)
            if (reaches(*above, r))
                return {};
        w = parent;
    }
    return r;
}

QRect Visualizer::takeChangedRect()
{
    if (drawBuffer_.empty() || shownBuffer_.size() != drawBuffer_.size())
        return {};
    const int w = pixelData_.width;
    const std::size_t row = std::size_t(pixelData_.bytesPerRow);
    int left = w, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < pixelData_.height; ++y) {
        const std::uint8_t* now = drawBuffer_.data() + std::size_t(y) * row;
        const std::uint8_t* shown = shownBuffer_.data() + std::size_t(y) * row;
        if (std::memcmp(now, shown, row) == 0)
            continue;
        int first = 0;
        while (std::memcmp(now + first * 3, shown + first * 3, 3) == 0)
            ++first;
        int last = w - 1;
        while (std::memcmp(now + last * 3, shown + last * 3, 3) == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    if (top < 0)
        return {};
    std::memcpy(shownBuffer_.data(), drawBuffer_.data(), drawBuffer_.size());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void Visualizer::setPixel(int x, int y, const VisualizerRGBColor& color)
{
    if (x < 0 || y < 0 || x >= pixelData_.width || y >= pixelData_.height || drawBuffer_.empty())
        return;
    std::uint8_t* p = drawBuffer_.data() + (std::size_t(y) * pixelData_.width + x) * 3;
    p[0] = color.red;
    p[1] = color.green;
    p[2] = color.blue;
}

void Visualizer::drawSpectrum(Samples s)
{
    const int W = pixelData_.width;
    const int H = pixelData_.height;
    const bool wide = W >= kWideWidth;
    const int step = wide ? 1 : 2;
    // The rows of the last group read: the four columns of a thick bar
    // share them.
    int groupFrom = -1;
    int groupRows = 0;
    for (int x = 0; x <= W - 2; ++x) {
        const int f = step * x;
        if (f >= kSlots)
            break;
        // A thick bar stands for its group of four slots; a thin one for
        // its own slot (the narrow visualizer's for two).
        const int from = config.isThick ? (x & ~3) * step : f;
        const int to = config.isThick ? from + 4 * step : f + step;
        if (from != groupFrom) {
            groupFrom = from;
            groupRows = AnalyserScale::rows(AnalyserScale::level(s.data, s.size, from, std::min(to, kSlots)));
        }
        int h = groupRows;
        int& bar = bars_[std::size_t(f)];
        if (16 * h < bar) {
            bar -= barsFalloff_;
            h = floorDiv(bar, 16);
        } else {
            bar = 16 * h;
        }
        if (bar < 0)
            bar = 0;
        const int m = std::max(h, 0);
        int c = 15;
        if (config.spectrumStyle == ClassicSkinVisSpectrum::fire)
            c = m;
        else if (config.spectrumStyle == ClassicSkinVisSpectrum::line)
            c = 15 - m;
        int& peak = tBx_[std::size_t(f)];
        float& speed = tVx_[std::size_t(f)];
        if (256 * m >= peak) {
            peak = 256 * m;
            speed = 3.0f;
        }
        const int d = wide ? m : (5 * m) / 15;
        if (!(config.isThick && x % 4 == 3)) {
            for (int j = 0; j < d; ++j) {
                const int index = config.spectrumStyle == ClassicSkinVisSpectrum::line ? c : c - j;
                setPixel(x, H - 1 - j, colors_.barsColors[std::size_t(std::clamp(index, 0, 15))]);
            }
            if (config.showPeaksBars) {
                if (wide && peak <= 4095)
                    setPixel(x, H - 1 - peak / 256, colors_.peakColor);
                else if (!wide && peak <= 3839)
                    setPixel(x, H - 1 - (5 * peak) / 3840, colors_.peakColor);
            }
        }
        peak -= truncatedAtMost(double(speed), 1 << 20);
        speed = std::min(speed * peaksFalloff_, kMaxPeakSpeed);
        if (peak < 0)
            peak = 0;
    }
}

void Visualizer::drawOscilloscope(Samples s)
{
    const int W = pixelData_.width;
    const int H = pixelData_.height;
    bool havePrev = false;
    double prev = 0;
    for (int x = 0; x <= W - 2; ++x) {
        const double y = std::clamp((1.0 - double(sampleAt(s, std::size_t(x)))) * H * 0.5, 0.0, 15.0);
        const int ci = truncatedAtMost(std::fabs(y * 0.5 - 4.0), 4);
        const VisualizerRGBColor& color = colors_.oscilloscopeColors[std::size_t(ci)];
        const auto paint = [&](double v) { setPixel(x, int(v), color); };
        double v = y;
        switch (config.oscilloscopeStyle) {
        case ClassicSkinVisOscilloscope::dot:
            paint(y);
            break;
        case ClassicSkinVisOscilloscope::line: {
            const double t = havePrev ? prev : y;
            paint(v);
            if (t <= y) {
                for (v -= 1; v >= t; v -= 1)
                    paint(v);
            } else {
                for (v += 1; v < t; v += 1)
                    paint(v);
            }
            prev = y;
            havePrev = true;
            break;
        }
        case ClassicSkinVisOscilloscope::solid:
            paint(v);
            if (y <= 7) {
                for (v += 1; v <= 7; v += 1)
                    paint(v);
            } else {
                for (v -= 1; v > 7; v -= 1)
                    paint(v);
            }
            break;
        }
    }
}

void Visualizer::drawNarrowOscilloscope(Samples s)
{
    const int W = pixelData_.width;
    const int H = pixelData_.height;
    const VisualizerRGBColor& color = colors_.oscilloscopeColors[0];
    for (int x = 0; x <= W - 1; ++x) {
        const double y = std::clamp((1.0 - double(sampleAt(s, std::size_t(x)))) * H * 0.5, 0.0, 4.0);
        const auto paint = [&](double v) { setPixel(x, int(v), color); };
        double v = y;
        paint(v);
        if (config.oscilloscopeStyle != ClassicSkinVisOscilloscope::solid)
            continue;
        if (y >= 2) {
            for (v -= 1; v >= 2; v -= 1)
                paint(v);
        } else {
            for (v += 1; v <= 2; v += 1)
                paint(v);
        }
    }
}

void Visualizer::cycleStyle()
{
    switch (config.type) {
    case ClassicSkinVisStyle::spectrum:
        config.type = ClassicSkinVisStyle::oscilloscope;
        break;
    case ClassicSkinVisStyle::oscilloscope:
        config.type = ClassicSkinVisStyle::off;
        break;
    case ClassicSkinVisStyle::off:
        config.type = ClassicSkinVisStyle::spectrum;
        break;
    }
    applyFalloff();
    if (styleChangedHandler)
        styleChangedHandler();
}

QString Visualizer::accessibleDetail() const
{
    const char* key = "Analyzer.Type.None";
    switch (config.type) {
    case ClassicSkinVisStyle::spectrum:
        key = "Analyzer.Type.Spectrum";
        break;
    case ClassicSkinVisStyle::oscilloscope:
        key = "Analyzer.Type.Oscilliscope";
        break;
    case ClassicSkinVisStyle::off:
        break;
    }
    return StringTable::text(StringTable::classicSkin, QString::fromLatin1(key));
}

void Visualizer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        cycleStyle();
    View::mousePressEvent(event);
}

void Visualizer::draw(QPainter& painter)
{
    if (!hasPicture_ || picture_.isNull())
        return;
    painter.drawImage(QRectF(0, 0, pixelData_.width, pixelData_.height), picture_);
}

} // namespace kavio
