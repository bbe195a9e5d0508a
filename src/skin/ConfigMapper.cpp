// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/ConfigMapper.h"

#include "settings/PluginValueText.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace kavio {

namespace {

// Converts between the typed settings structs and lists of named text values. Reading goes through
// lookUp, then truthValue, integerValue or pointValue, and falls back to the struct's defaults
// where a value can't be used. Writing pairs the same names with text from PluginValueText through
// makeValue. The names are therefore spelled in both directions and must stay equal, except for
// the common flags, which share one table. No state is kept between calls.
PluginConfig::Value makeValue(const QString& name, const QString& value)
{
    PluginConfig::Value v;
    v.name = name;
    v.value = value;
    return v;
}

// Names match exactly, and the first entry wins if a name occurs twice.
std::optional<QString> lookUp(const std::vector<PluginConfig::Value>& values, const QString& name)
{
    for (const PluginConfig::Value& v : values)
        if (v.name == name)
            return v.value;
    return std::nullopt;
}

// An integer setting: missing, empty, unparsable or outside [lo, hi] gives none.
std::optional<int> rangedValue(const std::vector<PluginConfig::Value>& values, const QString& name, int lo, int hi)
{
    const auto text = lookUp(values, name);
    if (!text || text->isEmpty())
        return std::nullopt;
    const auto n = ConfigMapper::integerValue(*text);
    // Rejected rather than clamped: 5 for a range of 0 to 4 gives none, and the caller's default
    // applies. Passing this test also means the value fits an int.
    if (!n || *n < lo || *n > hi)
        return std::nullopt;
    return int(*n);
}

bool boolSetting(const std::vector<PluginConfig::Value>& values, const QString& name, bool fallback)
{
    const auto text = lookUp(values, name);
    // The fallback is only for a missing name. A value that is present but empty or unreadable
    // counts as false, even where the default is true.
    return text ? ConfigMapper::truthValue(*text) : fallback;
}

// Ties a stored name to its struct member, so reading and writing walk the same table and a new
// flag needs one row here.
struct CommonField {
    const char* name;
    bool ClassicSkinCommonConfig::*field;
};

// These strings are the stored names, so changing one makes values saved under the old name read
// as missing. The row order is also the order of writing.
constexpr CommonField kCommonFields[] = {
    {"enableSmoothWindowResizing", &ClassicSkinCommonConfig::enableSmoothWindowResizing},
    {"dimWindowTitleBars", &ClassicSkinCommonConfig::dimWindowTitleBars},
    {"useSkinnedMouseCursors", &ClassicSkinCommonConfig::useSkinnedMouseCursors},
    {"enableFontAntialiasing", &ClassicSkinCommonConfig::enableFontAntialiasing},
    {"displayPlaylistPosition", &ClassicSkinCommonConfig::displayPlaylistPosition},
    {"alwaysShowClutterbar", &ClassicSkinCommonConfig::alwaysShowClutterbar},
    {"useSkinneFontForMainWindow", &ClassicSkinCommonConfig::useSkinneFontForMainWindow},
    {"oldSchoolPlaylistButtonBehavior", &ClassicSkinCommonConfig::oldSchoolPlaylistButtonBehavior},
};

} // namespace

// Skips blanks, then one sign, then zeros, and judges the single character it stops at. " +007"
// stops at 7 and is true; "false" stops at f and is false; "0" runs out of text and is false.
bool ConfigMapper::truthValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

std::optional<long long> ConfigMapper::integerValue(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    // Empty text must stop here, since the first character is read next.
    if (latin.size() != text.size() || latin.isEmpty())
        return std::nullopt;
    const char* begin = latin.constData();
    const char* end = begin + latin.size();
    const char* digits = (*begin == '+' || *begin == '-') ? begin + 1 : begin;
    // A sign alone has no digits.
    if (digits == end)
        return std::nullopt;
    // Checks each character first, so blanks, points and trailing letters make the whole text
    // unusable: "12a" gives none, not 12.
    for (const char* p = digits; p != end; ++p)
        if (*p < '0' || *p > '9')
            return std::nullopt;
    // from_chars takes a minus sign but no plus sign.
    const char* from = *begin == '-' ? begin : digits;
    long long value = 0;
    // Reports numbers beyond 64 bits as an error instead of wrapping: 9223372036854775808, one
    // above the largest, gives none.
    const auto result = std::from_chars(from, end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

QPointF ConfigMapper::pointValue(const QString& text)
{
    // Finds numbers anywhere and ignores brackets and commas, with optional sign, fraction and
    // exponent: "(12, -3.5e1)" gives 12 and -35.
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    double coordinates[2] = {0, 0};
    int found = 0;
    for (auto it = number.globalMatch(text); it.hasNext() && found < 2;) {
        bool ok = false;
        const double v = it.next().captured(0).toDouble(&ok);
        // A number that is too large becomes 0 but still uses up its place, so "(1e999, 5)" gives
        // 0 and 5, not 5 and 0.
        coordinates[found++] = ok && std::isfinite(v) ? v : 0;
    }
    return QPointF(coordinates[0], coordinates[1]);
}

ClassicSkinVisConfig ConfigMapper::visualizerConfig(const std::vector<PluginConfig::Value>& values)
{
    ClassicSkinVisConfig vis;
    // The range 0 to 2 covers exactly the enum's values, so the cast can't make an unnamed one.
    // The two style settings below work the same way.
    if (const auto v = rangedValue(values, QStringLiteral("visualizerType"), 0, 2))
        vis.type = ClassicSkinVisStyle(*v);
    if (const auto v = rangedValue(values, QStringLiteral("visualizerSpectrumStyle"), 0, 2))
        vis.spectrumStyle = ClassicSkinVisSpectrum(*v);
    if (const auto v = rangedValue(values, QStringLiteral("visualizerOscilloscopeStyle"), 0, 2))
        vis.oscilloscopeStyle = ClassicSkinVisOscilloscope(*v);
    vis.isThick = boolSetting(values, QStringLiteral("visualizerIsThickBars"), vis.isThick);
    vis.showPeaksBars = boolSetting(values, QStringLiteral("visualizerShowPeaksBars"), vis.showPeaksBars);
    // The visualizer has five steps (0 to 4), and an index of 4 reads back as written.
    vis.barsFalloff = rangedValue(values, QStringLiteral("visualizerBarsFalloff"), 0, 4).value_or(2);
    // The fallbacks 2 and 1 repeat the defaults in ClassicSkinVisConfig; change them together.
    vis.peaksFalloff = rangedValue(values, QStringLiteral("visualizerPeaksFalloff"), 0, 4).value_or(1);
    return vis;
}

ClassicSkinCommonConfig ConfigMapper::commonConfig(const std::vector<PluginConfig::Value>& values)
{
    ClassicSkinCommonConfig common;
    // The fresh struct supplies each flag's own default as the fallback.
    for (const CommonField& f : kCommonFields)
        common.*f.field = boolSetting(values, QLatin1String(f.name), common.*f.field);
    return common;
}

std::optional<ClassicSkinWindowConfig> ConfigMapper::windowConfig(const PluginConfig::Entity& entity)
{
    const auto origin = lookUp(entity.values, QStringLiteral("origin"));
    const auto shaded = lookUp(entity.values, QStringLiteral("shaded"));
    const auto visible = lookUp(entity.values, QStringLiteral("isVisible"));
    // Only presence is tested. An origin without any number still gives a window, placed at 0, 0.
    if (!origin || !shaded || !visible)
        return std::nullopt;
    ClassicSkinWindowConfig window;
    window.uuid = entity.uuid;
    window.origin = pointValue(*origin);
    window.shaded = truthValue(*shaded);
    window.isVisible = truthValue(*visible);
    // Absence is kept as an unset size, which differs from a size of 0, 0.
    if (const auto size = lookUp(entity.values, QStringLiteral("size"))) {
        const QPointF wh = pointValue(*size);
        window.size = QSizeF(wh.x(), wh.y());
    }
    return window;
}

PluginConfig::Entity ConfigMapper::pluginConfig(const ClassicSkinWindowConfig& window)
{
    PluginConfig::Entity entity;
    entity.uuid = window.uuid;
    entity.values.push_back(
        makeValue(QStringLiteral("origin"), PluginValueText::pair(window.origin.x(), window.origin.y())));
    entity.values.push_back(makeValue(QStringLiteral("shaded"), PluginValueText::boolean(window.shaded)));
    entity.values.push_back(makeValue(QStringLiteral("isVisible"), PluginValueText::boolean(window.isVisible)));
    // Left out when unset, so that reading back gives an unset size again.
    if (window.size)
        entity.values.push_back(
            makeValue(QStringLiteral("size"), PluginValueText::pair(window.size->width(), window.size->height())));
    return entity;
}

ClassicSkinConfig ConfigMapper::classicSkinConfig(const std::vector<PluginConfig::Entity>& entities,
                                                  const std::vector<PluginConfig::Value>& values)
{
    ClassicSkinConfig config;
    // Entries without the required names are dropped, and the others keep their order.
    for (const PluginConfig::Entity& entity : entities)
        if (auto window = windowConfig(entity))
            config.windows.push_back(*window);
    config.visualizer = visualizerConfig(values);
    config.common = commonConfig(values);
    return config;
}

PluginConfig::Common ConfigMapper::pluginConfig(const ClassicSkinConfig& config, const QString& pluginUuid)
{
    PluginConfig::Common record;
    record.uuid = pluginUuid;
    // Calls the overload for one window, once for each entry.
    for (const ClassicSkinWindowConfig& window : config.windows)
        record.entities.push_back(pluginConfig(window));
    const ClassicSkinVisConfig& vis = config.visualizer;
    const auto number = [](int v) { return PluginValueText::integer(v); };
    // The styles are stored as their enum numbers, so renumbering an enum would change the meaning
    // of saved records.
    record.values.push_back(makeValue(QStringLiteral("visualizerType"), number(int(vis.type))));
    record.values.push_back(makeValue(QStringLiteral("visualizerSpectrumStyle"), number(int(vis.spectrumStyle))));
    record.values.push_back(
        makeValue(QStringLiteral("visualizerOscilloscopeStyle"), number(int(vis.oscilloscopeStyle))));
    record.values.push_back(makeValue(QStringLiteral("visualizerIsThickBars"), PluginValueText::boolean(vis.isThick)));
    record.values.push_back(
        makeValue(QStringLiteral("visualizerShowPeaksBars"), PluginValueText::boolean(vis.showPeaksBars)));
    record.values.push_back(makeValue(QStringLiteral("visualizerBarsFalloff"), number(vis.barsFalloff)));
    record.values.push_back(makeValue(QStringLiteral("visualizerPeaksFalloff"), number(vis.peaksFalloff)));
    for (const CommonField& f : kCommonFields)
        record.values.push_back(makeValue(QLatin1String(f.name), PluginValueText::boolean(config.common.*f.field)));
    return record;
}

} // namespace kavio
