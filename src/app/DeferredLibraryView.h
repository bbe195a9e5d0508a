// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/MediaLibraryView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace kavio {

class MLController;

// The media library as the skin plug-in gets it at launch: a holder widget
// that takes the library's content once the library is built, which is on
// the holder's first paint (just before it draws), when controller() is
// first called, or when a drop asks for library rows. So building the
// library's widgets (and the fonts they resolve) comes after the main
// window can map; a library window shown at launch still draws its content
// in its first frame.
//
// Threads: main thread only. Nothing fails.
class DeferredLibraryView : public QObject, public MediaLibraryView {
public:
    using Factory = std::function<std::unique_ptr<MLController>()>;

    explicit DeferredLibraryView(Factory make);
    ~DeferredLibraryView() override;

    // The library, built now when it wasn't yet.
    MLController& controller();
    // Whether the library was built; null until then.
    MLController* built() const { return controller_.get(); }

    // MediaLibraryView. view() is the holder; a window that deleted it
    // gets a new one holding the library's (rebuilt) content.
    QWidget* view() override;
    void reloadStyle(const MediaLibraryColors& colors) override;
    std::optional<QStringList> droppedRows(const QMimeData& mime) const override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Builds the library when it wasn't yet (a drop asks through a const
    // call).
    MLController& ensure() const;
    // Puts the library's content into the holder and shows it there.
    void fill() const;

    Factory make_;
    mutable std::unique_ptr<MLController> controller_;
    mutable QPointer<QWidget> holder_;
    std::optional<MediaLibraryColors> colors_;
};

} // namespace kavio
