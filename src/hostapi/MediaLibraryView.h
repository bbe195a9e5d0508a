// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QStringList>

#include <optional>

class QMimeData;
class QWidget;

namespace kavio {

// The library window's colours as the loaded skin gives them.
struct MediaLibraryColors {
    QColor backgroundColor;
    QColor textColor;
    QColor selectedColor;
    QColor dividerColor;
    QColor listviewHeaderBackgroundColor;
    QColor listviewHeaderTextColor;
    QColor windowBackgroundColor;
};

// The media library as the skin plug-in sees it: the view that the framed
// library window hosts. The library (not the plug-in) owns it.
//
// Threads: main thread only. Nothing fails.
class MediaLibraryView {
public:
    virtual ~MediaLibraryView() = default;

    // The library's content, to be put into the framed window; the window
    // takes it as its child and must not delete it after the library.
    virtual QWidget* view() = 0;
    // Takes the colours of a newly loaded skin and redraws.
    virtual void reloadStyle(const MediaLibraryColors& colors) = 0;
    // What a playlist takes from library rows dragged or pasted onto it:
    // each row's path, else its http(s) URL or local file URL, in drag
    // order. None when `mime` holds no library rows, when they are not
    // valid (the reason is logged) or when no row has anything playable;
    // the caller then reads the data in its other forms.
    virtual std::optional<QStringList> droppedRows(const QMimeData& mime) const = 0;
};

} // namespace kavio
