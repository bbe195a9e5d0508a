// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/output/PulseSinkApi.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace kavio::audio {

namespace {

// Loads libpulse at run time and publishes one table of its function pointers for the whole
// process. get() first reads the atomic pointer without locking. Only when that is null does it
// take the mutex, open the library, look up the listed functions and store the finished table, so
// a reader sees either null or a complete table. A failed attempt publishes nothing, which is why
// the next call tries again.
constexpr const char* kLibrary = "libpulse.so.0";

std::mutex& mutex()
{
    static std::mutex m;
    return m;
}

std::atomic<const PulseSinkApi*>& current()
{
    static std::atomic<const PulseSinkApi*> api{nullptr};
    return api;
}

} // namespace

const PulseSinkApi* PulseSinkApi::get(std::string& why)
{
    if (const PulseSinkApi* api = current().load(std::memory_order_acquire))
        return api;
    std::lock_guard lock(mutex());
    // Another thread may have loaded the library while this one waited for the mutex; without this
    // second look a second table would be made and would replace the first.
    if (const PulseSinkApi* api = current().load(std::memory_order_acquire))
        return api;
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* e = dlerror();
        why = std::string("can't load ") + kLibrary + ": " + (e ? e : "unknown error");
        return nullptr;
    }
    auto* api = new PulseSinkApi();
    std::string missing;
// Puts the "pa_" prefix back for the lookup, so stream_write is asked for as "pa_stream_write".
// Only the first function not found is kept for the message, though the remaining lookups still
// run.
#define KAVIO_PULSE_LOOKUP(name)                                                                                       \
    api->name = reinterpret_cast<decltype(api->name)>(dlsym(library, "pa_" #name));                                    \
    if (!api->name && missing.empty())                                                                                 \
        missing = "pa_" #name;
    KAVIO_PULSE_FUNCTIONS(KAVIO_PULSE_LOOKUP)
#undef KAVIO_PULSE_LOOKUP
    if (!missing.empty()) {
        delete api;
        dlclose(library);
        why = std::string(kLibrary) + " lacks " + missing;
        return nullptr;
    }
    // Kept for the process's life: the library is never closed again.
    current().store(api, std::memory_order_release);
    return api;
}

bool PulseSinkApi::loaded() { return current().load(std::memory_order_acquire) != nullptr; }

} // namespace kavio::audio
