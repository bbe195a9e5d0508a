// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/net/NetPlaylist.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>
#include <sstream>

namespace kavio::audio {

namespace {

// Tells whether a reply is a playlist, by its MIME type or the URL's ending, and picks the first
// http(s) URL out of a playlist's text. The two lists compared against are shared by all threads:
// setTypes replaces them under an exclusive lock, isPlaylist reads them under a shared one. Both
// sides are brought to lower case first, so the comparisons are plain.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool isHttpUrl(const std::string& s)
{
    // Eight characters cover the longer prefix; the size checks turn down a bare scheme with
    // nothing after it.
    const std::string l = lower(s.substr(0, 8));
    return (l.rfind("http://", 0) == 0 && s.size() > 7) || (l.rfind("https://", 0) == 0 && s.size() > 8);
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct Types {
    std::shared_mutex mutex;
    std::vector<std::string> mimeTypes; // lower case
    std::vector<std::string> suffixes; // ".ext", lower case
};

Types& types()
{
    // Not deleted at exit, so a thread still running then finds the lists and their mutex intact.
    static auto* t = new Types();
    return *t;
}

} // namespace

void NetPlaylist::setTypes(std::vector<std::string> mimeTypes, std::vector<std::string> extensions)
{
    for (std::string& type : mimeTypes)
        type = lower(type);
    std::vector<std::string> suffixes;
    for (const std::string& extension : extensions) {
        // An empty extension would become the suffix "." and match any path ending in a dot.
        if (extension.empty())
            continue;
        std::string suffix(1, '.');
        suffix += lower(extension);
        suffixes.push_back(std::move(suffix));
    }
    Types& t = types();
    std::unique_lock lock(t.mutex);
    t.mimeTypes = std::move(mimeTypes);
    t.suffixes = std::move(suffixes);
}

bool NetPlaylist::isPlaylist(const std::string& contentType, const std::string& url)
{
    // Parameters are cut off: "Audio/X-MpegURL; charset=utf-8" is compared as "audio/x-mpegurl".
    const std::string ct = lower(trim(contentType.substr(0, contentType.find(';'))));
    Types& t = types();
    std::shared_lock lock(t.mutex);
    // Must come before the audio/ test, because playlist types such as audio/x-mpegurl begin that
    // way too.
    if (std::find(t.mimeTypes.begin(), t.mimeTypes.end(), ct) != t.mimeTypes.end())
        return true;
    if (!ct.empty() && ct.rfind("audio/", 0) == 0)
        return false; // an audio reply is audio whatever the URL says
    // The query is no part of the ending: "/live.M3U?id=1" is compared as "/live.m3u".
    const std::string path = lower(url.substr(0, url.find_first_of("?#")));
    return std::any_of(t.suffixes.begin(), t.suffixes.end(),
                       [&](const std::string& suffix) { return endsWith(path, suffix); });
}

std::optional<std::string> NetPlaylist::firstHttpEntry(const std::string& body)
{
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '[')
            continue;
        // PLS: FileN=URL
        const std::string l = lower(t);
        if (l.rfind("file", 0) == 0) {
            const size_t eq = t.find('=');
            if (eq != std::string::npos) {
                // Lowering keeps the length, so the offset found in t fits l: "File12=" gives
                // "12".
                const std::string key = l.substr(4, eq - 4);
                if (!key.empty() &&
                    std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c); })) {
                    // Taken from t, not from the lowered copy, since a URL's path may depend on
                    // case.
                    const std::string v = trim(t.substr(eq + 1));
                    if (isHttpUrl(v))
                        return v;
                    continue;
                }
            }
        }
        // A plain URL with '=' in its query passes; a line such as "Title1=Name" doesn't.
        if (t.find('=') != std::string::npos && !isHttpUrl(t))
            continue; // other PLS keys
        if (isHttpUrl(t))
            return t;
    }
    return std::nullopt;
}

} // namespace kavio::audio
