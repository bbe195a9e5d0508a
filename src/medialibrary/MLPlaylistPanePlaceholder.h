#pragma once

#include "medialibrary/MLComingSoonView.h"
#include "medialibrary/MLPlaylistPane.h"

namespace kavio {

// A stand-in for the playlist table while it is not built: it keeps the
// rows and the colours it is given and shows the placeholder text.
// Main thread.
class MLPlaylistPanePlaceholder : public MLComingSoonView, public MLPlaylistPane {
public:
    QWidget* paneWidget() override { return this; }
    void setItems(std::vector<MLPlaylistItem> items) override { items_ = std::move(items); }
    const std::vector<MLPlaylistItem>& items() const override { return items_; }
    void applyStyle(const MLStyle& style) override { setStyle(style); }

private:
    std::vector<MLPlaylistItem> items_;
};

} // namespace kavio
