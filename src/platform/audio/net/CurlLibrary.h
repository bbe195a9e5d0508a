// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <curl/curl.h>

namespace kavio::audio {

// libcurl, loaded on the first download and initialised once: a player of
// local files never maps it and the thirty libraries it brings (TLS,
// Kerberos, LDAP, SSH; some 5 MiB of memory). The functions are libcurl's
// own, by the same names without the prefix. Any thread.
class CurlLibrary {
public:
    // The library; null, with the reason logged once, when it can't be loaded.
    static const CurlLibrary* get();
    // Whether it has been loaded into this process.
    static bool loaded();

    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
};

} // namespace kavio::audio
