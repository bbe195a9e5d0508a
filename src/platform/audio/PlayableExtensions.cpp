/*
 * Lists the audio file extensions whose FFmpeg demuxer is present at run time.
 */
#include "platform/audio/PlayableExtensions.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kavio::audio {

std::vector<std::string> playableExtensions()
{
    // Extension and the demuxer that reads it.
    struct Entry {
        const char* ext;
        const char* demuxer;
    };
    // Several extensions may share a demuxer and then stand or fall together: without "aac", both
    // aac and adts are left out.
    static const Entry table[] = {
        {"mp3", "mp3"},      {"mp2", "mp3"},  {"mp1", "mp3"},   {"aac", "aac"},  {"adts", "aac"},  {"m4a", "mov"},
        {"m4b", "mov"},      {"alac", "mov"}, {"flac", "flac"}, {"ogg", "ogg"},  {"oga", "ogg"},   {"opus", "ogg"},
        {"spx", "ogg"},      {"wav", "wav"},  {"w64", "w64"},   {"aif", "aiff"}, {"aiff", "aiff"}, {"aifc", "aiff"},
        {"caf", "caf"},      {"au", "au"},    {"snd", "au"},    {"wv", "wv"},    {"ape", "ape"},   {"mpc", "mpc"},
        {"tta", "tta"},      {"ac3", "ac3"},  {"eac3", "eac3"}, {"dts", "dts"},  {"amr", "amr"},   {"wma", "asf"},
        {"mka", "matroska"}, {"tak", "tak"},  {"dsf", "dsf"},   {"dff", "iff"},  {"shn", "shn"},
    };
    std::vector<std::string> out;
    // The result keeps the table's order. FFmpeg matches a name against each of a demuxer's
    // comma-separated names, so "mov" finds the MP4 family's demuxer.
    for (const auto& e : table)
        if (av_find_input_format(e.demuxer))
            out.emplace_back(e.ext);
    return out;
}

} // namespace kavio::audio
