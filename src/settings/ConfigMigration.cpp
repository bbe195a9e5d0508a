// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ConfigMigration.h"

#include "settings/PluginValueText.h"

#include <cmath>
#include <limits>

namespace kavio {

namespace {

using Value = PluginConfig::Value;

// Old volume and balance were floats; truncate toward zero. A value beyond
// the 64-bit range (only a hand-edited file holds one) is clamped to it.
std::int64_t truncated(float value)
{
    // 2^63 is exact as a double, while the largest 64-bit integer (2^63 - 1) is not and would
    // round up to 2^63. Comparing with the power of two keeps the upper test correct.
    constexpr double limit = 9223372036854775808.0; // 2^63
    const double t = std::trunc(static_cast<double>(value));
    if (t >= limit)
        return std::numeric_limits<std::int64_t>::max();
    // Strictly less, unlike the upper test: -2^63 itself fits a signed 64-bit integer and goes
    // through the cast unchanged.
    if (t < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

// The integer part of a falloff step in 0...3, else the fallback (also for
// a value that is not a number).
std::int64_t falloffStep(double value, std::int64_t fallback)
{
    // The range test comes before the cast, so 3.9 gives 3, while 4 and -0.5 both give the
    // fallback. NaN fails both comparisons and ends there too.
    if (value >= 0 && value < 4)
        return static_cast<std::int64_t>(value);
    return fallback;
}

QString point(QPointF p) { return PluginValueText::pair(p.x(), p.y()); }

} // namespace

// Starts from a default Config and overwrites what the old format covers: first the common and
// sound settings, then one plug-in record with the window states and skin options. The record
// holds its values as text made by PluginValueText, so numbers, flags and points all pass through
// that formatter.
Config ConfigMigration::migrate(const OldConfigModel& old)
{
    Config config;
    auto& common = config.common;
    // The exact name "Default" stands for having no skin set. Any other name gets the file
    // extension the old format left out, so "Base" becomes "Base.wsz".
    if (old.skinFileName == QLatin1String("Default"))
        common.skin.reset();
    else
        common.skin = old.skinFileName + QStringLiteral(".wsz");
    common.alwaysOnTop = old.playerAlwaysOnTop;
    common.doubleSized = old.doubleSized;
    common.timeLeftMode = old.timerDisplayIsMinus;
    common.playlistTextSize = old.playlistFontSize;
    common.shuffleEnabled = old.shufflePlaylist;
    common.repeatingEnabled = old.repeatPlaylist;
    common.sendAnonymousStatistics = old.sendAnonymousStatistic;
    common.showPlaylistNumbers = old.showNumbersInPlaylist;
    common.playlistManuallyAdvanced = old.manualPlaylistAdvance;

    // The fraction is dropped, not rounded: 74.9 becomes 74 and -0.5 becomes 0.
    config.sound.volume = truncated(old.volume);
    config.sound.balance = truncated(old.balance);

    // The old file kept bottom-left corners; the skin windows are placed by
    // their top-left corner, so each window's old height is added to y.
    const double d = old.doubleSized ? 2 : 1;
    // A full window is 116 high and a shaded one 14, both times d. With y = 200 and double size,
    // the origin is at 200 + 232 = 432 when open and 200 + 28 = 228 when shaded.
    const QPointF mainOrigin(old.playerPosition.x(), old.playerPosition.y() + (old.playerShaded ? 14 * d : 116 * d));
    // The playlist does not follow the double-size factor: it adds its own stored height, or a
    // plain 14 when shaded. With y = 100 and a height of 232 the origin is at 332, or at 114 when
    // shaded.
    const QPointF playlistOrigin(old.playlistPosition.x(),
                                 old.playlistPosition.y() + (old.playlistShaded ? 14 : old.playlistSize.height()));
    const QPointF equalizerOrigin(old.equalizerPosition.x(),
                                  old.equalizerPosition.y() + (old.equalizerShaded ? 14 * d : 116 * d));

    const auto text = [](bool b) { return PluginValueText::boolean(b); };
    PluginConfig::Common record;
    record.uuid = QString::fromLatin1(classicSkinUuid);
    // One entity per window, keyed by the window's identifier. The old format has no hidden flag
    // for the main window, so that one is written as visible; the other two flags are negated,
    // because the old file says hidden and the record says visible. Only the playlist carries a
    // size.
    record.entities = {
        {QString::fromLatin1(mainWindowUuid),
         {{"origin", point(mainOrigin)}, {"shaded", text(old.playerShaded)}, {"isVisible", text(true)}}},
        {QString::fromLatin1(playlistWindowUuid),
         {{"origin", point(playlistOrigin)},
          {"shaded", text(old.playlistShaded)},
          {"isVisible", text(!old.playlistHidden)},
          {"size", PluginValueText::pair(old.playlistSize.width(), old.playlistSize.height())}}},
        {QString::fromLatin1(equalizerWindowUuid),
         {{"origin", point(equalizerOrigin)},
          {"shaded", text(old.equalizerShaded)},
          {"isVisible", text(!old.equalizerHidden)}}},
    };
    // Writes the position of the enumeration case, not its name:
    // OldConfigVisualizerType::oscilloscope is stored as 1. Reordering those enumerations would
    // change what is written here.
    const auto position = [](auto e) { return PluginValueText::integer(static_cast<std::int64_t>(e)); };
    // Two-case enumerations turn into flags here, such as thick bars or the analog title display.
    // The falloff fallbacks differ: 2 for the bars and 1 for the peaks.
    record.values = {
        {"visualizerType", position(old.visualizerType)},
        {"visualizerSpectrumStyle", position(old.spectrumType)},
        {"visualizerOscilloscopeStyle", position(old.oscilloscopeType)},
        {"visualizerIsThickBars", text(old.spectrumBandsType == OldConfigSpectrumBandsType::thick)},
        {"visualizerShowPeaksBars", text(old.spectrumPeaksEnabled)},
        {"visualizerBarsFalloff", PluginValueText::integer(falloffStep(old.analyzerFalloff, 2))},
        {"visualizerPeaksFalloff", PluginValueText::integer(falloffStep(old.peaksFalloff, 1))},
        {"dimWindowTitleBars", text(old.dimTitleBar)},
        {"useSkinnedMouseCursors", text(old.useStyledCursors)},
        {"enableFontAntialiasing", text(old.antialiasFonts)},
        {"alwaysShowClutterbar", text(old.alwaysShowClutterBar)},
        {"useSkinneFontForMainWindow", text(old.mainTitleDisplayType == OldConfigDisplayType::analog)},
        {"oldSchoolPlaylistButtonBehavior", text(old.playlistOldSchoolStyleButtons)},
    };
    // Replaces the whole list, so the result holds exactly this one plug-in record.
    config.values = {record};
    return config;
}

} // namespace kavio
