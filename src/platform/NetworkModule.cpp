// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NetworkModule.h"

#include "platform/log/Logger.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <mutex>

namespace kavio {

namespace {

std::atomic<const NetworkModuleApi*> loadedApi{nullptr};

const Logger& log()
{
    static const Logger logger{"Network"};
    return logger;
}

} // namespace

const NetworkModuleApi* NetworkModule::open(const std::string& file)
{
    if (file.empty()) {
        log().error("Can't load the network module: the program's folder is unknown. Requests fail");
        return nullptr;
    }
    // Only a regular file (a link to one is followed): opening a FIFO or a
    // device would block or read what is no library.
    struct stat st { };
    const bool found = ::stat(file.c_str(), &st) == 0;
    if (!found || !S_ISREG(st.st_mode)) {
        log().error("Can't load the network module %@: %@. Requests fail",
                    {file, found ? "not a regular file" : "not found"});
        return nullptr;
    }
    // Local: Qt Network's symbols and those of what it links stay out of
    // the program's namespace.
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* e = ::dlerror();
        log().error("Can't load the network module %@: %@. Requests fail", {file, e ? e : "?"});
        return nullptr;
    }
    auto entry = reinterpret_cast<NetworkModuleEntry>(::dlsym(library, kNetworkModuleEntry));
    const NetworkModuleApi* api = entry ? entry() : nullptr;
    if (!api || api->version != kNetworkModuleVersion || !api->createSession) {
        log().error("Can't load the network module %@: it is not the network module of this version. Requests "
                    "fail",
                    {file});
        ::dlclose(library);
        return nullptr;
    }
    return api; // stays loaded for the life of the process
}

const NetworkModuleApi* NetworkModule::api()
{
    static std::once_flag once;
    std::call_once(once, [] { loadedApi = open(path()); });
    return loadedApi.load();
}

bool NetworkModule::loaded() { return loadedApi.load() != nullptr; }

std::string NetworkModule::path()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return (exe.parent_path().parent_path() / KAVIO_PRIVATE_LIB_SUBDIR / kNetworkModuleFile).lexically_normal();
}

} // namespace kavio
