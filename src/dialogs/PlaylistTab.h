#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QSlider;

namespace Ui {
class PlaylistTab;
}

namespace kavio {

// The preferences' Playlist tab, from PlaylistTab.ui: numbering, manual
// advance, the skin's font or a chosen one, and the text size. The font
// list holds every font family the system offers, in its order. Only the
// controls; the preferences panel fills and wires them. Main thread.
class PlaylistTab : public QWidget {
public:
    explicit PlaylistTab(QWidget* parent = nullptr);
    ~PlaylistTab() override;

    QCheckBox* showPlaylistNumbersCheckBox() const;
    QCheckBox* showZeroPadNumbersCheckBox() const;
    QCheckBox* useSkinFontCheckBox() const;
    QCheckBox* manualPlaylistAdvanceCheckBox() const;
    QSlider* fontSizeSlider() const;
    QComboBox* fontPopupButton() const;

private:
    std::unique_ptr<Ui::PlaylistTab> ui_;
};

} // namespace kavio
