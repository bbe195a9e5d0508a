// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Skinnable.h"
#include "skin/View.h"

#include <QColor>
#include <QFont>

#include <optional>

namespace kavio {

// The one line of the shaded playlist: the song's title in capitals on the
// left, cut with an ellipsis, and its length against the right edge, in a
// system font made small enough for the line to fit the display's height,
// and the text colour of the TEXT sheet, drawn straight onto
// the skin's shade strip (only over the built-in strip, in a box of the
// TEXT sheet's background colour). Main thread.
class PlSongDisplay : public View, public Skinnable {
    Q_OBJECT
public:
    explicit PlSongDisplay(QWidget* parent = nullptr);

    std::optional<QColor> textColor;
    // The box behind the letters; none: the strip shows through.
    std::optional<QColor> backgroundColor;
    std::optional<QFont> font;
    // The font family of the skin's pledit.txt, taken on loadSkin.
    QString skinFontName = QStringLiteral("Arial");
    QString fontName = QStringLiteral("Arial");
    bool useSkinFont = false;
    bool antialiasText = true;
    std::optional<QString> text;
    std::optional<QString> duration;

    // The family of the skin's pledit.txt (useSkinFont) or fontName, at 10
    // pixels; "Arial" (or what fontconfig gives for it) when it is missing.
    void updateFont();
    // Without a title, shows the "playlist.shaded.nofile" text.
    void showPlaceholder();
    // Shows a song's title (the placeholder without one) and length; a
    // reader listening hears the new line.
    void showSong(const std::optional<QString>& title, const std::optional<QString>& length);
    void loadSkin(const Skin& skin) override;

    // The title as written (not in capitals) and the length.
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;

    // The font of a family at 10 skin pixels, or Arial's when it is missing.
    static QFont fontOf(const QString& family);
    // `font` at the largest pixel size up to its own whose lines are at most
    // `height` pixels high (at least 1 pixel); `font` itself for a height of
    // 0 or less (nothing laid out yet).
    static QFont fittedTo(QFont font, double height);
    // The font the line is drawn in: font, fitted to the display's height.
    QFont drawnFont() const;

protected:
    void draw(QPainter& painter) override;
};

} // namespace kavio
