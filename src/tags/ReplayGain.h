// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <taglib/tpropertymap.h>

#include <optional>
#include <string_view>

namespace kavio {

// A file's loudness tags as the playback layer applies them: gains in dB
// to the ReplayGain reference (-18 LUFS), peaks as a linear amplitude (1.0
// is full scale). A plain value; a field the file lacks (or holds no number
// for) is empty.
struct ReplayGain {
    std::optional<double> trackGain;
    std::optional<double> trackPeak;
    std::optional<double> albumGain;
    std::optional<double> albumPeak;

    bool empty() const { return !trackGain && !trackPeak && !albumGain && !albumPeak; }
    bool operator==(const ReplayGain&) const = default;
    // Takes the fields this lacks from `other`.
    void fillFrom(const ReplayGain& other);

    // From a TagLib property map, whichever tag it came from: REPLAYGAIN_*
    // keys (ID3v2 TXXX frames, Vorbis comments, APE items, MP4 freeform
    // atoms), and Opus's R128_TRACK_GAIN and R128_ALBUM_GAIN (Q7.8 fixed
    // point dB to -23 LUFS), which win over REPLAYGAIN_* gains in an Opus
    // file (`opus`). A value that can't be taken is left out and logged.
    // Any thread.
    static ReplayGain fromProperties(const TagLib::PropertyMap& map, bool opus);

    // A gain text ("-6.52 dB", "+1.5", "3,2 dB"): the number at its start,
    // in any locale; nullopt for none or a value no scanner writes (beyond
    // +-24 dB: a damaged tag).
    static std::optional<double> parseGain(std::string_view text);
    // A peak text ("0.988525"): nullopt for none, a negative or an absurd
    // value (above 64).
    static std::optional<double> parsePeak(std::string_view text);
    // An R128 gain ("-1024" is -4 dB to -23 LUFS), as a gain to the
    // ReplayGain reference (5 dB more); nullopt beyond +-24 dB as there.
    static std::optional<double> parseR128(std::string_view text);
};

} // namespace kavio
