// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/ClassicSkinConfig.h"
#include "skin/PluginConfigRecords.h"

#include <QString>

#include <optional>
#include <vector>

namespace kavio {

// Turns the classic skin settings into their plug-in settings record and
// back. Every value is text: Bools "true"/"false", numbers in decimal,
// points and sizes "(x, y)". Reading never fails: missing or unusable values
// give the defaults. Stateless; any thread.
class ConfigMapper {
public:
    static ClassicSkinConfig classicSkinConfig(const std::vector<PluginConfig::Entity>& entities,
                                               const std::vector<PluginConfig::Value>& values);
    static PluginConfig::Common pluginConfig(const ClassicSkinConfig& config, const QString& pluginUuid);
    static ClassicSkinVisConfig visualizerConfig(const std::vector<PluginConfig::Value>& values);
    static ClassicSkinCommonConfig commonConfig(const std::vector<PluginConfig::Value>& values);

    // One window entry each way; none without "origin", "shaded" or "isVisible".
    static std::optional<ClassicSkinWindowConfig> windowConfig(const PluginConfig::Entity& entity);
    static PluginConfig::Entity pluginConfig(const ClassicSkinWindowConfig& window);

    // Reading the text forms (PluginValueText writes them).
    // True after leading blanks, a sign and zeros, for Y, y, T, t or 1-9.
    static bool truthValue(const QString& text);
    // An optional sign and decimal digits only, within 64 bits.
    static std::optional<long long> integerValue(const QString& text);
    // The first two numbers in the text, 0 for each that is missing.
    static QPointF pointValue(const QString& text);
};

} // namespace kavio
