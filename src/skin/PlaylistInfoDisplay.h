// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Skinnable.h"
#include "skin/TitleDisplayMapper.h"
#include "skin/View.h"

#include <optional>

namespace kavio {

// A short text of the playlist window (the play times of the selection and
// of the list) in the bitmap font of the TEXT sheet, 5 pixels a character,
// 6 high, from the top-left corner. No background. Main thread.
class PlaylistInfoDisplay : public View, public Skinnable {
    Q_OBJECT
public:
    explicit PlaylistInfoDisplay(QWidget* parent = nullptr);

    TitleDisplayMapper mapper;
    std::optional<QString> text;

    // Stores the text and renders it; an absent text keeps the picture. A
    // reader listening hears a new text.
    void setText(const std::optional<QString>& text);
    void loadSkin(const Skin& skin) override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return text.value_or(QString()); }

    // The rendered picture's size (5 per character by 6).
    QSize textImageSize() const { return textImageSize_; }

protected:
    void draw(QPainter& painter) override;

private:
    void render();

    std::vector<QPoint> glyphs_;
    QSize textImageSize_;
};

} // namespace kavio
