#include "platform/ApplicationIcon.h"

#include "platform/log/Logger.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The picture lives in this static library; referencing it here keeps the
// linker from dropping it.
static void initIconResources() { Q_INIT_RESOURCE(platform_icons); }

namespace kavio {

QList<int> ApplicationIcon::sizes() { return {16, 22, 24, 32, 48, 64, 96, 128, 256}; }

QIcon ApplicationIcon::icon()
{
    static const Logger log{"ApplicationIcon"};
    initIconResources();
    QSvgRenderer renderer{QString::fromLatin1(resourcePath)};
    QIcon icon;
    if (!renderer.isValid()) {
        log.error("Can't render the application icon");
        return icon;
    }
    for (const int size : sizes()) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace kavio
