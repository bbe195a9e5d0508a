// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/net/CurlLibrary.h"

#include "platform/log/Logger.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace kavio::audio {

namespace {

// The library the headers are of (libcurl4-openssl-dev's).
constexpr const char* kLibraryFile = "libcurl.so.4";

// Loads libcurl at run time and hands out a table of its functions. The first get() does the
// loading while other callers wait for it, and its result, a table or null, stands for the life of
// the process: a failed load is not tried again. loaded() just reads the atomic pointer and starts
// nothing.
std::atomic<const CurlLibrary*> loadedLibrary{nullptr};

template <typename F>
bool resolve(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

const CurlLibrary* load()
{
    static const Logger log("AudioNet");
    // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
    // library's names out of the global scope.
    void* library = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* e = dlerror();
        log.error("Can't load %@: %@. Nothing plays from the network", {kLibraryFile, e ? e : "?"});
        return nullptr;
    }
    auto* c = new CurlLibrary();
    using GlobalInit = CURLcode (*)(long);
    GlobalInit globalInit = nullptr;
    const bool all = resolve(library, "curl_global_init", globalInit) &&
                     resolve(library, "curl_easy_init", c->easy_init) &&
                     resolve(library, "curl_easy_setopt", c->easy_setopt) &&
                     resolve(library, "curl_easy_perform", c->easy_perform) &&
                     resolve(library, "curl_easy_getinfo", c->easy_getinfo) &&
                     resolve(library, "curl_easy_cleanup", c->easy_cleanup) &&
                     resolve(library, "curl_easy_strerror", c->easy_strerror) &&
                     resolve(library, "curl_slist_append", c->slist_append) &&
                     resolve(library, "curl_slist_free_all", c->slist_free_all);
    // The order matters: globalInit is called only once every name was found, so its pointer is
    // not null.
    if (!all || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        log.error("%@ is not a libcurl this program can use. Nothing plays from the network", {kLibraryFile});
        // The table goes together with the library, as its pointers would lead into unmapped code.
        delete c;
        dlclose(library);
        return nullptr;
    }
    return c; // stays loaded for the life of the process
}

} // namespace

const CurlLibrary* CurlLibrary::get()
{
    static std::once_flag once;
    std::call_once(once, [] { loadedLibrary = load(); });
    return loadedLibrary.load();
}

bool CurlLibrary::loaded() { return loadedLibrary.load() != nullptr; }

} // namespace kavio::audio
