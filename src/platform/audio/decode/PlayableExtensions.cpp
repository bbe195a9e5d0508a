// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/PlayableExtensions.h"

namespace kavio::audio {

std::span<const PlayableFormat> playableFormats()
{
    static const PlayableFormat table[] = {
        {"mp3", "mp3"},
        {"mp2", "mp3"},
        {"mp1", "mp3"},
        {"aac", "aac"},
        {"adts", "aac"},
        {"m4a", "mov"},
        {"m4b", "mov"},
        {"alac", "mov"},
        {"flac", "flac"},
        {"ogg", "ogg"},
        {"oga", "ogg"},
        {"opus", "ogg"},
        {"spx", "ogg"},
        {"wav", "wav"},
        {"w64", "w64"},
        {"aif", "aiff"},
        {"aiff", "aiff"},
        {"aifc", "aiff"},
        {"caf", "caf"},
        {"au", "au"},
        {"snd", "au"},
        {"wv", "wv"},
        {"ape", "ape"},
        {"mpc", "mpc"},
        {"tta", "tta"},
        {"ac3", "ac3"},
        {"eac3", "eac3"},
        {"dts", "dts"},
        {"amr", "amr"},
        {"wma", "asf"},
        {"mka", "matroska"},
        {"tak", "tak"},
        {"dsf", "dsf"},
        {"dff", "iff"},
        {"shn", "shn"},
        // Tracker modules, through libopenmpt: every type Debian's FFmpeg
        // reads, less its compressed wrappers (mmcmp, xpk) and .ppm, which
        // is a picture more often than not.
        {"mod", "libopenmpt"},
        {"s3m", "libopenmpt"},
        {"xm", "libopenmpt"},
        {"it", "libopenmpt"},
        {"mptm", "libopenmpt"},
        {"mtm", "libopenmpt"},
        {"669", "libopenmpt"},
        {"stm", "libopenmpt"},
        {"med", "libopenmpt"},
        {"okt", "libopenmpt"},
        {"far", "libopenmpt"},
        {"ult", "libopenmpt"},
        {"amf", "libopenmpt"},
        {"ams", "libopenmpt"},
        {"dbm", "libopenmpt"},
        {"digi", "libopenmpt"},
        {"dmf", "libopenmpt"},
        {"dsm", "libopenmpt"},
        {"dtm", "libopenmpt"},
        {"gdm", "libopenmpt"},
        {"ice", "libopenmpt"},
        {"imf", "libopenmpt"},
        {"j2b", "libopenmpt"},
        {"m15", "libopenmpt"},
        {"mdl", "libopenmpt"},
        {"mo3", "libopenmpt"},
        {"mms", "libopenmpt"},
        {"mt2", "libopenmpt"},
        {"nst", "libopenmpt"},
        {"plm", "libopenmpt"},
        {"psm", "libopenmpt"},
        {"pt36", "libopenmpt"},
        {"ptm", "libopenmpt"},
        {"sfx", "libopenmpt"},
        {"sfx2", "libopenmpt"},
        {"st26", "libopenmpt"},
        {"stk", "libopenmpt"},
        {"stp", "libopenmpt"},
        {"umx", "libopenmpt"},
        {"wow", "libopenmpt"},
    };
    return table;
}

std::vector<std::string> playableExtensions()
{
    std::vector<std::string> out;
    for (const PlayableFormat& f : playableFormats())
        out.emplace_back(f.ext);
    return out;
}

} // namespace kavio::audio
