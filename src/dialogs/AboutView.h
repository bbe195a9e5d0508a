// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QTimer;

namespace kavio {

// The About panel's content, painted on black: eight copies of the title,
// from large coloured ones at the back to a white unscaled one in front,
// swaying and tilting; after a while they pulse one after the other. Over
// them the credits lines fade in one at a time, each at a random place.
// All scheduled steps belong to the view, so none runs once it is gone.
// Main thread only.
class AboutView : public QWidget {
public:
    // When things happen, in milliseconds after startAnimations().
    struct Timing {
        int firstText = 3000; // the first credits line fades in
        int textPeriod = 6000; // a new line after each period
        int pulse = 12000; // the titles start to pulse
        int fade = 1000; // each fade out and fade in
    };

    static constexpr int titleCount = 8;
    static constexpr QSize lineSize{480, 120};

    explicit AboutView(QStringList credits, Timing timing);
    ~AboutView() override;

    // The colours of the eight titles, back to front.
    void setupLayers();
    void startAnimations();
    // Fades the current credits line out, then the next one in at a new place.
    void showNextText();

    static QStringList defaultCredits();

    int currentTextIndex() const { return currentTextIndex_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    double lineOpacity(int index) const { return lines_.at(static_cast<size_t>(index)).opacity; }
    QPointF lineOrigin(int index) const { return lines_.at(static_cast<size_t>(index)).origin; }
    bool textTimerActive() const;
    bool swaying() const { return swayStart_.has_value(); }
    bool pulsing() const { return pulseStart_.has_value(); }
    // The scale of title `index` (back to front): 3 for the first, 1 for the last.
    static double titleScale(int index) { return 3.0 - 2.0 * index / 7.0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct CreditLine {
        QString text;
        QPointF origin;
        double opacity = 0.0;
    };
    void fade(int index, double to, std::function<void()> then);
    double elapsedSeconds() const;

    Timing timing_;
    std::vector<CreditLine> lines_;
    int currentTextIndex_ = -1;
    QTimer* textTimer_ = nullptr;
    QTimer* frameTimer_;
    QElapsedTimer clock_;
    std::array<QColor, titleCount> colors_;
    std::array<double, titleCount> swayRange_{};
    std::optional<double> swayStart_;
    std::optional<double> pulseStart_;
};

} // namespace kavio
