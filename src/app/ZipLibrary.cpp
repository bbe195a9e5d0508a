// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ZipLibrary.h"

#include "platform/log/Logger.h"

#include <dlfcn.h>

#include <mutex>

namespace kavio {

namespace {

// The library the headers are of (libzip-dev's).
constexpr const char* kLibraryFile = "libzip.so.4";

// F is deduced from the member passed in, so the address takes the signature the header declares
// for it. A missing symbol leaves the member null and gives false.
template <typename F>
bool find(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// Hands out an object only when every function pointer in it is set, so callers need to test the
// object alone and not each function. A pointer added to the class has to be looked up here too.
const ZipLibrary* load()
{
    static const Logger log("SkinArchive");
    // RTLD_NOW resolves the library's own undefined functions here, so a missing dependency fails
    // at this check and not in a later call. RTLD_LOCAL keeps its symbols out of the lookups of
    // libraries loaded afterwards.
    void* library = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Reading dlerror() clears it, so it is called once and the pointer kept.
        const char* e = dlerror();
        log.error("Can't load %@: %@. Skin archives can't be opened", {kLibraryFile, e ? e : "?"});
        return nullptr;
    }
    auto* z = new ZipLibrary();
    const bool all = find(library, "zip_open", z->open) && find(library, "zip_discard", z->discard) &&
                     find(library, "zip_get_num_entries", z->get_num_entries) &&
                     find(library, "zip_get_name", z->get_name) &&
                     find(library, "zip_file_get_external_attributes", z->file_get_external_attributes) &&
                     find(library, "zip_stat_init", z->stat_init) && find(library, "zip_stat_index", z->stat_index) &&
                     find(library, "zip_fopen_index", z->fopen_index) && find(library, "zip_fread", z->fread) &&
                     find(library, "zip_fclose", z->fclose) && find(library, "zip_get_error", z->get_error) &&
                     find(library, "zip_file_get_error", z->file_get_error) &&
                     find(library, "zip_error_init_with_code", z->error_init_with_code) &&
                     find(library, "zip_error_strerror", z->error_strerror) &&
                     find(library, "zip_error_fini", z->error_fini);
    // The lookups stop at the first missing name, leaving the later pointers null. Nobody else has
    // seen the object yet, so it can be deleted and the library unloaded.
    if (!all) {
        log.error("%@ is not a libzip this program can use. Skin archives can't be opened", {kLibraryFile});
        delete z;
        dlclose(library);
        return nullptr;
    }
    return z; // stays loaded for the life of the process
}

} // namespace

const ZipLibrary* ZipLibrary::get()
{
    static std::once_flag once;
    static const ZipLibrary* library = nullptr;
    // Threads arriving during the first load wait for it to finish. A null result is kept as well,
    // so a failed load is not tried again.
    std::call_once(once, [] { library = load(); });
    return library;
}

} // namespace kavio
