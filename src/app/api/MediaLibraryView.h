#pragma once

class QWidget;

namespace kavio {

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
    // Re-reads the library's colours from the current skin and redraws.
    virtual void reloadStyle() = 0;
};

} // namespace kavio
