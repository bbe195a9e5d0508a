#pragma once

#include "medialibrary/MLComingSoonView.h"
#include "medialibrary/MLSongsPane.h"

namespace kavio {

// A stand-in for the tracks table while it is not built: it keeps the rows,
// the saved column order and the colours it is given and shows the
// placeholder text. Main thread.
class MLSongsPanePlaceholder : public MLComingSoonView, public MLSongsPane {
public:
    QWidget* paneWidget() override { return this; }
    void setItems(std::vector<MLTrackItem> items) override { items_ = std::move(items); }
    const std::vector<MLTrackItem>& items() const override { return items_; }
    void restoreTableState(const MediaLibraryConfig& config) override { order_ = config.sortOrder; }
    std::map<QString, std::int64_t> columnsOrder() const override { return order_; }
    void applyStyle(const MLStyle& style) override { setStyle(style); }

private:
    std::vector<MLTrackItem> items_;
    std::map<QString, std::int64_t> order_;
};

} // namespace kavio
