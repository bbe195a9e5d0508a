// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/ReplayGain.h"

#include "platform/log/Logger.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kavio {

namespace {

const Logger& logger()
{
    static const Logger l{"ReplayGain"};
    return l;
}

// Gains beyond this are damaged tags, not a scanner's: the loudest masters
// (about -5 LUFS) take some -13 dB and the quietest recordings (about
// -40 LUFS) some +22 dB to the -18 LUFS reference; +24 dB is also the
// library's largest factor (16), so a larger gain could not play anyway.
constexpr double kMaxGainDb = 24.0;
constexpr double kMaxPeak = 64.0;
constexpr double kR128ToReplayGainDb = 5.0; // -23 LUFS to -18 LUFS

std::optional<double> leadingNumber(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    std::string number(text.substr(at));
    // A decimal comma, as some taggers write it.
    if (const size_t comma = number.find(','); comma != std::string::npos && number.find('.') == std::string::npos)
        number[comma] = '.';
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end == number.data() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::string> first(const TagLib::PropertyMap& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty())
        return std::nullopt;
    return it->second.front().to8Bit(true);
}

} // namespace

std::optional<double> ReplayGain::parseGain(std::string_view text)
{
    const auto v = leadingNumber(text);
    if (!v || std::fabs(*v) > kMaxGainDb)
        return std::nullopt;
    return v;
}

std::optional<double> ReplayGain::parsePeak(std::string_view text)
{
    const auto v = leadingNumber(text);
    if (!v || *v < 0 || *v > kMaxPeak)
        return std::nullopt;
    return v;
}

std::optional<double> ReplayGain::parseR128(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    int q78 = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), q78);
    if (error != std::errc() || end == text.data() + at || q78 < -32768 || q78 > 32767)
        return std::nullopt;
    for (const char* p = end; p < text.data() + text.size(); ++p)
        if (*p != ' ')
            return std::nullopt; // an integer, nothing else
    const double db = q78 / 256.0 + kR128ToReplayGainDb;
    if (std::fabs(db) > kMaxGainDb)
        return std::nullopt;
    return db;
}

void ReplayGain::fillFrom(const ReplayGain& other)
{
    for (auto [mine, theirs] : {std::pair{&trackGain, &other.trackGain}, std::pair{&trackPeak, &other.trackPeak},
                                std::pair{&albumGain, &other.albumGain}, std::pair{&albumPeak, &other.albumPeak}})
        if (!*mine)
            *mine = *theirs;
}

ReplayGain ReplayGain::fromProperties(const TagLib::PropertyMap& map, bool opus)
{
    ReplayGain out;
    const auto read = [&](const char* key, auto parse) -> std::optional<double> {
        const auto text = first(map, key);
        if (!text)
            return std::nullopt;
        const std::optional<double> value = parse(*text);
        if (!value)
            logger().error("Ignored the damaged loudness tag %@=%@", {key, *text});
        return value;
    };
    out.trackGain = read("REPLAYGAIN_TRACK_GAIN", &ReplayGain::parseGain);
    out.trackPeak = read("REPLAYGAIN_TRACK_PEAK", &ReplayGain::parsePeak);
    out.albumGain = read("REPLAYGAIN_ALBUM_GAIN", &ReplayGain::parseGain);
    out.albumPeak = read("REPLAYGAIN_ALBUM_PEAK", &ReplayGain::parsePeak);
    if (opus) {
        // The Opus way; its decoder has applied the header's output gain already.
        if (const auto g = read("R128_TRACK_GAIN", &ReplayGain::parseR128))
            out.trackGain = g;
        if (const auto g = read("R128_ALBUM_GAIN", &ReplayGain::parseR128))
            out.albumGain = g;
    }
    return out;
}

} // namespace kavio
