// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/PreferencesTab.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QSlider;

namespace Ui {
class PlaylistTab;
}

namespace kavio {

struct Config;

// The preferences' Playlist tab, from PlaylistTab.ui: numbering, manual
// advance, the skin's font or a chosen one, and the text size. The font
// list holds every font family the system offers, in its order. It shows
// and writes the settings tree's common values; a change the playlist
// window shows calls `refreshSkin`. A font list without a selection
// stores "Arial". Main thread.
class PlaylistTab : public QWidget, public PreferencesTab {
public:
    PlaylistTab(Config& config, std::function<void()> refreshSkin, QWidget* parent = nullptr);
    ~PlaylistTab() override;

    QString title() const override;
    QString imageName() const override { return QStringLiteral("playlist"); }
    QString toolBarIdentifier() const override;
    QWidget* widget() override { return this; }
    void load() override;
    void store() override;

    QCheckBox* showPlaylistNumbersCheckBox() const;
    QCheckBox* showZeroPadNumbersCheckBox() const;
    QCheckBox* useSkinFontCheckBox() const;
    QCheckBox* manualPlaylistAdvanceCheckBox() const;
    QSlider* fontSizeSlider() const;
    QComboBox* fontPopupButton() const;

private:
    // What the controls show, to tell which one the user changed.
    struct Shown {
        bool numbers = false;
        bool zeroPad = false;
        bool skinFont = false;
        bool manualAdvance = false;
        int font = -1;
        QString fontName;
        int textSize = 0;
    };
    Shown shown() const;

    std::unique_ptr<Ui::PlaylistTab> ui_;
    Config& config_;
    std::function<void()> refreshSkin_;
    Shown stored_;
    bool loading_ = false;
};

} // namespace kavio
