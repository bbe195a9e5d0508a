// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/PlayerBaseView.h"
#include "skin/BigTimerDisplay.h"
#include "skin/BitrateDisplay.h"
#include "skin/ClutterBar.h"
#include "skin/MixrateDisplay.h"
#include "skin/MonoStereoView.h"
#include "skin/PlaylistInfoDisplay.h"
#include "skin/SkinHints.h"
#include "skin/StatusIndicator.h"
#include "skin/TitleDisplay.h"

#include <QStringList>

class QMimeData;

#include <functional>
#include <optional>

namespace kavio {

// The main window in its normal form, 275 x 116 unless the skin's hints
// size it: the MAIN background and every control of the classic main window
// (time digits, clutter bar, scrolling title, kbps and kHz digits, volume
// and balance, mono/stereo lights, play-state sign, the EQ/PL/shuffle/repeat
// toggles, the transport and the position slider), each at its classic
// place or where the skin's hints put it, and the stream line of the skins
// whose hints show one. Displays the hints hide stay hidden. Files dropped
// on it go to filesDragged. The plug-in sets the actions, the handlers and
// the values. Main thread.
class PlayerNormalView : public PlayerBaseView {
    Q_OBJECT
public:
    explicit PlayerNormalView(QWidget* parent = nullptr);

    BigTimerDisplay* const timerDisplay;
    ClutterBar* const clutterBar;
    TitleDisplay* const titleDisplay;
    BitrateDisplay* const bitrateDisplay;
    MixrateDisplay* const mixrateDisplay;
    Slider* const volumeSlider;
    Slider* const balanceSlider;
    MonoStereoView* const monoStereoView;
    StatusIndicator* const statusIndicator;
    Button* const equalizerButton;
    Button* const playlistButton;
    Button* const shuffleButton;
    Button* const repeatButton;
    // "128 kbps, 44 kHz, stereo" in the TEXT font, shown only by skins whose
    // hints ask for it.
    PlaylistInfoDisplay* const streamLine;

    std::function<void(int)> overItemHandler;
    std::function<void(std::optional<int>)> selectItemHandler;
    std::function<void(const QStringList&)> filesDragged;

    void setupViews() override;
    void reloadSkin() override;
    void updateState() override;
    void setStreamInfo(int bitrate, int sampleRate, int channels);
    // A feedback text (volume, balance, seek): in the stream line when the
    // skin's layout shows feedback there, else in the title until the next
    // title. None ends it, the stream line showing the stream again.
    void showFeedback(const std::optional<QString>& text);
    // Shows the clutter bar when `shown` and the skin's layout has one.
    void setClutterBarShown(bool shown);
    // The layout the view is in: the skin's hints as of the last reload.
    const SkinHints& layout() const { return layout_; }

    // The local paths of dropped URLs in their order (others skipped); none
    // when the data holds no URL at all, so the drop is refused.
    static std::optional<QStringList> droppedPaths(const QMimeData* data);
    // A drop of `data`: false (refused) without URLs; otherwise the local
    // paths go to filesDragged (when set) and the drop is accepted.
    bool performDrop(const QMimeData* data);

protected:
    void draw(QPainter& painter) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Places every control by `hints` and keeps them as the layout.
    void applyLayout(const SkinHints& hints);
    // Whether the layout lets a display show (while playing).
    bool layoutShows(const QWidget* display) const;

    SkinHints layout_;
    bool clutterBarShown_ = true;
    // The stream line's text while no feedback shows in it.
    QString streamText_;
    bool showsFeedback_ = false;
};

} // namespace kavio
