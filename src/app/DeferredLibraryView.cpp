// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DeferredLibraryView.h"

#include "medialibrary/MLController.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>

namespace kavio {

DeferredLibraryView::DeferredLibraryView(Factory make)
    : make_(std::move(make))
{
}

DeferredLibraryView::~DeferredLibraryView()
{
    // The library's content goes with the library (it deletes its view),
    // then the holder unless a window took and deleted it already.
    controller_.reset();
    delete holder_.data();
}

MLController& DeferredLibraryView::controller() { return ensure(); }

MLController& DeferredLibraryView::ensure() const
{
    if (!controller_) {
        controller_ = make_();
        if (colors_)
            controller_->reloadStyle(*colors_);
        if (holder_) {
            holder_->removeEventFilter(const_cast<DeferredLibraryView*>(this));
            fill();
        }
    }
    return *controller_;
}

QWidget* DeferredLibraryView::view()
{
    if (!holder_) {
        holder_ = new QWidget;
        holder_->setObjectName(QStringLiteral("mediaLibraryHolder"));
        auto* layout = new QVBoxLayout(holder_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (controller_)
            fill();
        else
            holder_->installEventFilter(this);
    }
    return holder_;
}

void DeferredLibraryView::fill() const
{
    QWidget* content = controller_->view();
    if (!content || content->parentWidget() == holder_)
        return;
    holder_->layout()->addWidget(content);
    // Laid out and shown now, not by the layout's queued show: a fill
    // made from the holder's first paint draws in that same frame.
    holder_->layout()->activate();
    content->show();
}

void DeferredLibraryView::reloadStyle(const MediaLibraryColors& colors)
{
    if (controller_)
        controller_->reloadStyle(colors);
    else
        colors_ = colors;
}

std::optional<QStringList> DeferredLibraryView::droppedRows(const QMimeData& mime) const
{
    return ensure().droppedRows(mime);
}

bool DeferredLibraryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == holder_ && event->type() == QEvent::Paint && !controller_)
        ensure();
    return QObject::eventFilter(watched, event);
}

} // namespace kavio
