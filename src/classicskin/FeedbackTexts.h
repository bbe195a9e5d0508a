// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kavio {

// The texts the classic skin shows in its title display and playlist
// window: feedback while a control is dragged, the title line, the play
// times. Pure functions over numbers and the "ClassicSkinStrings" table;
// any thread, nothing fails.
class FeedbackTexts {
public:
    // "0" is "?"; under an hour "m:ss", else "h:mm:ss".
    static QString formatTime(std::int64_t seconds);
    // "m:ss" with the minutes not folded into hours ("125:00").
    static QString minutesSeconds(std::int64_t seconds);

    // "Volume: 45%".
    static QString volumeText(int volume);
    // The centre detent: -23 to 23 become 0.
    static int balanceDetent(int balance);
    // The centre text for 0, else "Balance: 24% Left" / "... Right".
    static QString balanceText(int balance);
    // "Seek to: 01:23/04:56 (28%)" for the knob at `value` of `length` whole
    // seconds; a length below one second shows the target time alone
    // against 00:00 and 0%.
    static QString seekText(int value, int length);

    // The dB an equalizer value shows: 0 is +12, 63 is -12; |dB| <= 0.32
    // is exactly 0.
    static float equalizerDecibels(int value);
    // The band text for slider `tag` (0 the preamp, 1-10 the bands) at
    // `value`; none for a tag outside 0-10.
    static std::optional<QString> equalizerBandText(int tag, int value);

    // The clutter bar's hover text of item 0-4 (O, A, I, D, V); none for
    // any other item.
    static std::optional<QString> clutterBarText(int item, bool alwaysOnTop, bool doubleSized);

    // The title line's text: "4. Song" (position shown) or "Song"; the
    // path stands in for a missing title.
    static QString itemTitle(std::optional<int> shownPosition, const std::optional<QString>& title,
                             const QString& path);
    // The playlist window's times: the selection's total (items without a
    // length count nothing; "0:00" with nothing selected) and "/" the list's.
    static QString playlistInfo(const std::optional<std::vector<std::int64_t>>& selectedDurations,
                                std::optional<std::int64_t> totalDuration);

    // The main window's stream line of a skin that shows one: "128 kbps,
    // 44 kHz, stereo" for a bitrate in kbps, a sample rate in Hz (whole kHz
    // shown) and a channel count; a figure of 0 or less is left out.
    static QString streamInfo(int bitrate, int sampleRate, int channels);

    // "Kavio 1.2(345)".
    static QString defaultTitle(const QString& shortVersion, const QString& buildVersion);

    // The titles the desktop shows for the windows (task bar, window
    // list): the main window's "<entry> - Kavio" while an entry plays,
    // else "Kavio"; each other window's "Kavio <what it is>", found by its
    // window identifier (none for an identifier of no window).
    static QString mainWindowTitle(const std::optional<QString>& playingEntry);
    static std::optional<QString> windowTitle(const QString& windowIdentifier);
};

} // namespace kavio
