// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ApplicationIconEngine.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>

namespace kavio {

namespace {

// Waits for the first paint of any window, then lets the engines offer
// every size and gives the application its icon again, which hands it to
// every window that has no icon of its own.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(std::shared_ptr<ApplicationIconEngine::Shared> shared);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::weak_ptr<ApplicationIconEngine::Shared> shared_;
    bool seen_ = false;
};

} // namespace

struct ApplicationIconEngine::Shared {
    QString pattern;
    QList<int> sizes;
    std::optional<bool> readable;
    bool allSizes = false;
    bool handingOver = false; // the windows there are are being given every size
    QHash<int, QPixmap> pictures;
    QPointer<QObject> watch;

    QString path(int size) const { return pattern.arg(size); }

    // A PNG reader only: asked to find the format (or even to check the
    // one named), Qt loads every image format plug-in and the libraries
    // behind them (Qt SVG among them).
    std::unique_ptr<QImageReader> reader(int size) const
    {
        auto made = std::make_unique<QImageReader>(path(size), "png");
        made->setAutoDetectImageFormat(false);
        return made;
    }

    bool valid()
    {
        if (!readable) {
            readable = !sizes.isEmpty() && std::all_of(sizes.cbegin(), sizes.cend(), [this](int size) {
                const auto picture = reader(size);
                return picture->canRead() && picture->size() == QSize(size, size);
            });
        }
        return *readable;
    }

    QPixmap picture(int size)
    {
        if (const auto found = pictures.constFind(size); found != pictures.constEnd())
            return *found;
        QImage image;
        if (valid())
            image = reader(size)->read();
        if (image.size() != QSize(size, size)) {
            image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        if (size <= largestEarlySize || !allSizes || handingOver)
            pictures.insert(size, pixmap);
        return pixmap;
    }

    QList<int> offered() const
    {
        if (allSizes)
            return sizes;
        QList<int> early;
        for (const int size : sizes)
            if (size <= largestEarlySize)
                early.append(size);
        return early.isEmpty() ? sizes : early;
    }

    void offerAll()
    {
        if (allSizes)
            return;
        allSizes = true;
        // The same icon again: Qt hands it to every window, which now takes
        // every size.
        if (!qGuiApp)
            return;
        handingOver = true;
        QGuiApplication::setWindowIcon(QGuiApplication::windowIcon());
        handingOver = false;
        // Every window has the large pictures now (Qt handed them over
        // before returning): they aren't kept, a window made later reads
        // them again.
        pictures.removeIf([](const auto& entry) { return entry.key() > largestEarlySize; });
    }
};

namespace {

FirstFrameWatch::FirstFrameWatch(std::shared_ptr<ApplicationIconEngine::Shared> shared)
    : shared_(std::move(shared))
{
}

bool FirstFrameWatch::eventFilter(QObject* watched, QEvent* event)
{
    // A window's paint arrives as an expose (or, for widgets, the update
    // request that draws the backing store); the larger pictures follow as
    // soon as that frame is out.
    const auto type = event->type();
    if (!seen_ && (type == QEvent::Expose || type == QEvent::UpdateRequest) && watched->isWindowType()) {
        seen_ = true;
        QTimer::singleShot(0, this, [this] {
            if (const auto shared = shared_.lock())
                shared->offerAll();
            deleteLater();
        });
    }
    return false;
}

} // namespace

ApplicationIconEngine::ApplicationIconEngine(QString pathPattern, QList<int> sizes)
{
    // Every icon of the same pictures shares what is read of them.
    static std::weak_ptr<Shared> current;
    if (auto existing = current.lock(); existing && existing->pattern == pathPattern) {
        shared_ = std::move(existing);
        return;
    }
    shared_ = std::make_shared<Shared>();
    current = shared_;
    shared_->pattern = std::move(pathPattern);
    std::sort(sizes.begin(), sizes.end());
    shared_->sizes = std::move(sizes);
    if (auto* app = qGuiApp) {
        auto* watch = new FirstFrameWatch(shared_);
        watch->setParent(app);
        app->installEventFilter(watch);
        shared_->watch = watch;
    } else {
        shared_->allSizes = true;
    }
}

ApplicationIconEngine::ApplicationIconEngine(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared))
{
}

bool ApplicationIconEngine::valid() const { return shared_->valid(); }

QList<int> ApplicationIconEngine::keptSizes() const
{
    QList<int> sizes = shared_->pictures.keys();
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

int ApplicationIconEngine::offeredSize(const QSize& asked) const
{
    // The smallest size that fills the request, or the largest there is.
    const int wanted = std::max(asked.width(), asked.height());
    for (const int size : shared_->sizes)
        if (size >= wanted)
            return size;
    return shared_->sizes.isEmpty() ? wanted : shared_->sizes.back();
}

void ApplicationIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
}

QPixmap ApplicationIconEngine::pixmap(const QSize& size, QIcon::Mode, QIcon::State)
{
    if (size.isEmpty())
        return {};
    const QPixmap picture = shared_->picture(offeredSize(size));
    if (picture.size() == size)
        return picture;
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QList<QSize> ApplicationIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> result;
    for (const int size : shared_->offered())
        result.append(QSize(size, size));
    return result;
}

QSize ApplicationIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = std::min({size.width(), size.height(), offeredSize(size)});
    return {side, side};
}

bool ApplicationIconEngine::isNull() { return !valid(); }

QString ApplicationIconEngine::key() const { return QStringLiteral("kavio-application-icon"); }

QIconEngine* ApplicationIconEngine::clone() const { return new ApplicationIconEngine(shared_); }

} // namespace kavio
