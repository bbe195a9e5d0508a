// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIconEngine>
#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>

namespace kavio {

// Reads the program's icon only at the sizes asked for, each once per
// process (all icons made by this engine share the pictures), from one
// picture per size. Until the first window has painted, it offers the
// window manager the small sizes only: the large ones take most of the
// work, and a window being set up for its first frame would otherwise wait
// for them. After that frame it
// offers every size and hands the windows the icon again, so each one ends
// up with all of them; the large pictures are not kept after that. Main
// thread.
class ApplicationIconEngine : public QIconEngine {
public:
    // `pathPattern` names the picture of each size, "%1" standing for the
    // size in pixels; there is one for each of `sizes`.
    ApplicationIconEngine(QString pathPattern, QList<int> sizes);

    // False when the pictures can't be read (the icon then stays empty).
    bool valid() const;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QString key() const override;
    QIconEngine* clone() const override;

    // The sizes whose pictures are kept read: those asked for, but once the
    // windows there are have every size, the small ones only.
    QList<int> keptSizes() const;

    // The largest size offered before the first frame.
    static constexpr int largestEarlySize = 64;

    struct Shared;

private:
    explicit ApplicationIconEngine(std::shared_ptr<Shared> shared);
    int offeredSize(const QSize& asked) const;

    std::shared_ptr<Shared> shared_;
};

} // namespace kavio
