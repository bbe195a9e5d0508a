// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace kavio {

enum class ClassicSkinVisStyle { spectrum = 0, oscilloscope = 1, off = 2 };
enum class ClassicSkinVisSpectrum { normal = 0, fire = 1, line = 2 };
enum class ClassicSkinVisOscilloscope { dot = 0, line = 1, solid = 2 };

// Where one skinned window sits and in which form it was left.
struct ClassicSkinWindowConfig {
    QString uuid; // the window kind's fixed identifier
    QPointF origin; // saved position
    std::optional<QSizeF> size; // resizable windows only
    bool shaded = false;
    bool isVisible = false;
    friend bool operator==(const ClassicSkinWindowConfig&, const ClassicSkinWindowConfig&) = default;
};

struct ClassicSkinVisConfig {
    ClassicSkinVisStyle type = ClassicSkinVisStyle::spectrum;
    ClassicSkinVisSpectrum spectrumStyle = ClassicSkinVisSpectrum::normal;
    ClassicSkinVisOscilloscope oscilloscopeStyle = ClassicSkinVisOscilloscope::line;
    bool isThick = true;
    bool showPeaksBars = true;
    int barsFalloff = 2; // index into the visualizer's bar fall-off steps (0 to 4)
    int peaksFalloff = 1; // index into its peak fall-off factors (0 to 4)
    friend bool operator==(const ClassicSkinVisConfig&, const ClassicSkinVisConfig&) = default;
};

struct ClassicSkinCommonConfig {
    bool enableSmoothWindowResizing = false;
    bool dimWindowTitleBars = true;
    bool useSkinnedMouseCursors = true;
    bool enableFontAntialiasing = true;
    bool displayPlaylistPosition = true;
    bool alwaysShowClutterbar = true;
    bool useSkinneFontForMainWindow = false;
    bool oldSchoolPlaylistButtonBehavior = false;
    friend bool operator==(const ClassicSkinCommonConfig&, const ClassicSkinCommonConfig&) = default;
};

// The classic skin plug-in's settings. Stored as its plug-in settings
// record through ConfigMapper. Main thread.
struct ClassicSkinConfig {
    std::vector<ClassicSkinWindowConfig> windows;
    ClassicSkinVisConfig visualizer;
    ClassicSkinCommonConfig common;
    friend bool operator==(const ClassicSkinConfig&, const ClassicSkinConfig&) = default;

    // The one settings value of the module, made with the defaults on first
    // use; the plug-in replaces it with what it read, the preferences change it.
    static ClassicSkinConfig& shared();
};

} // namespace kavio
