// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/AddonRegistry.h"

#include "platform/log/Logger.h"
#include "platform/audio/base/HandleCounter.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace kavio::audio {

// Loads decoder libraries, lists their formats and opens files through them. load checks the file,
// opens the library, validates the table its entry function returns and stores an Addon under a
// new handle; open then offers a path to each stored decoder in load order. Addons are shared
// between the list and the sources made from them, so unload only takes an add-on off the list
// while a source still plays. mutex_ guards the list, not the decoder calls.
const Logger AddonRegistry::log_{"AudioAddons"};

// Owns the library handle and the strings that `forms` and `info` point into, so it must stay at
// one address; it is only ever held by shared_ptr. Its destructor also cleans up when load fails
// after dlopen.
struct AddonRegistry::Addon {
    std::string path;
    void* library = nullptr;
    const KavioAddonInfo* addon = nullptr;
    std::vector<std::string> names;
    std::vector<std::string> exts;
    std::vector<KA_PLUGINFORM> forms;
    KA_PLUGININFO info{};
    ~Addon()
    {
        if (library)
            dlclose(library);
    }
};

namespace {

// A decoder of an add-on as a sample source; keeps the add-on loaded.
class AddonSource final : public SampleSource {
public:
    AddonSource(std::shared_ptr<AddonRegistry::Addon> addon, void* state, const SourceFormat& format)
        : addon_(std::move(addon))
        , state_(state)
        , format_(format)
    {
    }
    // The body runs before addon_ is released, so the library is still loaded while its close
    // function runs.
    ~AddonSource() override { addon_->addon->decoder.close(state_); }
    const SourceFormat& format() const override { return format_; }
    int64_t read(float* out, int64_t frames) override
    {
        const int64_t n = addon_->addon->decoder.read(state_, out, frames);
        // Any negative result becomes -1, and a count above the request is cut to `frames`.
        return n < 0 ? -1 : std::min(n, frames);
    }
    bool seek(int64_t frame) override
    {
        return addon_->addon->decoder.seek && addon_->addon->decoder.seek(state_, frame) == 0;
    }

private:
    std::shared_ptr<AddonRegistry::Addon> addon_;
    void* state_;
    SourceFormat format_;
};

// Mode 0644 passes, while 0664 fails on the group write bit.
bool safeOwnerAndMode(const struct stat& st)
{
    const bool owner = st.st_uid == 0 || st.st_uid == ::geteuid();
    return owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

AddonRegistry& AddonRegistry::instance()
{
    static auto* registry = new AddonRegistry();
    return *registry;
}

// Resolves the folder relative to the running executable: /opt/x/bin/app gives /opt/x/ plus the
// subfolder. Returns an empty string when the link can't be read or the folder doesn't exist.
std::string AddonRegistry::privateLibraryDir()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const auto dir = std::filesystem::weakly_canonical(exe.parent_path() / ".." / KAVIO_PRIVATE_LIB_SUBDIR, ec);
    if (ec || !std::filesystem::is_directory(dir, ec))
        return {};
    return dir.string();
}

int AddonRegistry::checkFile(const std::string& path, std::string& why)
{
    std::error_code ec;
    // Symlinks are resolved first, so the checks below apply to the real file and its real folder.
    const auto real = std::filesystem::canonical(path, ec);
    if (ec) {
        why = "not found";
        return KA_ERROR_FILEOPEN;
    }
    struct stat st { };
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return KA_ERROR_DENIED;
    }
    if (!safeOwnerAndMode(st)) {
        why = "unsafe owner or permissions";
        return KA_ERROR_DENIED;
    }
    // Whoever can write to the folder could replace the file, whatever the file's own mode is.
    struct stat dir { };
    if (::stat(real.parent_path().c_str(), &dir) != 0 || !safeOwnerAndMode(dir)) {
        why = "unsafe owner or permissions of its folder";
        return KA_ERROR_DENIED;
    }
    return KA_OK;
}

KA_HPLUGIN AddonRegistry::load(const std::string& path, int& error)
{
    std::string why;
    error = checkFile(path, why);
    if (error != KA_OK) {
        log_.error("Can't load audio add-on %@: %@", {path, why});
        return 0;
    }
    std::error_code ec;
    const std::string real = std::filesystem::canonical(path, ec).string();
    std::lock_guard lock(mutex_);
    // Resolved paths are compared, so a second symlink to a loaded library counts as a duplicate.
    for (const auto& [h, a] : addons_)
        if (a->path == real) {
            error = KA_ERROR_ALREADY;
            return 0;
        }
    auto addon = std::make_shared<Addon>();
    addon->path = real;
    // RTLD_NOW makes unresolved symbols fail here instead of during playback; RTLD_LOCAL keeps the
    // add-on's symbols from resolving references in libraries loaded later.
    addon->library = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!addon->library) {
        const char* e = dlerror();
        log_.error("Can't load audio add-on %@: %@", {path, e ? e : "dlopen failed"});
        error = KA_ERROR_FILEOPEN;
        return 0;
    }
    auto entry = reinterpret_cast<KavioAudioAddonEntry>(dlsym(addon->library, KAVIO_AUDIO_ADDON_ENTRY));
    // Runs with mutex_ held, so the entry function must not call back into the registry.
    addon->addon = entry ? entry() : nullptr;
    const KavioAddonInfo* a = addon->addon;
    // The version is tested before the fields after it are read. `seek` may be missing, and an
    // add-on with no formats may leave `formats` null.
    if (!a || a->version != KAVIO_AUDIO_ADDON_VERSION || !a->decoder.open || !a->decoder.read || !a->decoder.close ||
        (a->formatCount > 0 && !a->formats) || a->formatCount > 64) {
        log_.error("Can't load audio add-on %@: %@", {path, "not an add-on of this version"});
        error = KA_ERROR_FILEFORM;
        return 0;
    }
    addon->names.reserve(a->formatCount);
    addon->exts.reserve(a->formatCount);
    for (uint32_t i = 0; i < a->formatCount; ++i) {
        addon->names.emplace_back(a->formats[i].name ? a->formats[i].name : "");
        addon->exts.emplace_back(a->formats[i].exts ? a->formats[i].exts : "");
    }
    // A separate loop, because the c_str() pointers are taken only once both string vectors are
    // complete and no longer move.
    for (uint32_t i = 0; i < a->formatCount; ++i)
        addon->forms.push_back(KA_PLUGINFORM{KA_CTYPE_STREAM_ADDON | a->formats[i].ctype, addon->names[i].c_str(),
                                             addon->exts[i].c_str()});
    addon->info.version = a->version;
    addon->info.formatc = a->formatCount;
    addon->info.formats = addon->forms.empty() ? nullptr : addon->forms.data();
    const KA_HPLUGIN h = nextHandle();
    addons_.emplace_back(h, std::move(addon));
    error = KA_OK;
    return h;
}

// The result points into the Addon, so it is valid only until the add-on is unloaded and its last
// source is gone.
const KA_PLUGININFO* AddonRegistry::info(KA_HPLUGIN handle) const
{
    std::lock_guard lock(mutex_);
    for (const auto& [h, a] : addons_)
        if (h == handle)
            return &a->info;
    return nullptr;
}

bool AddonRegistry::unload(KA_HPLUGIN handle)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(addons_.begin(), addons_.end(), [&](const auto& p) { return p.first == handle; });
    if (it == addons_.end())
        return false;
    // With no source left, dlclose runs right here, under mutex_.
    addons_.erase(it); // the library closes when its last stream is gone
    return true;
}

std::unique_ptr<SampleSource> AddonRegistry::open(const std::string& path, KA_HPLUGIN& plugin)
{
    // Working on a copy lets decoders open files without the lock, and its shared pointers keep
    // each library loaded if unload runs meanwhile.
    std::vector<std::pair<KA_HPLUGIN, std::shared_ptr<Addon>>> addons;
    {
        std::lock_guard lock(mutex_);
        addons = addons_;
    }
    for (const auto& [h, a] : addons) {
        KavioAddonStreamInfo info{};
        void* state = a->addon->decoder.open(path.c_str(), &info);
        if (!state)
            continue;
        // An accepted stream with an unusable format is closed and the next add-on gets its turn:
        // 500 Hz is refused, 48000 Hz with 2 channels passes.
        if (info.rate < 1000 || info.rate > 1536000 || info.channels < 1 || info.channels > 8) {
            a->addon->decoder.close(state);
            continue;
        }
        SourceFormat format;
        format.rate = info.rate;
        format.channels = info.channels;
        format.bits = info.bits;
        format.frames = info.frames;
        format.ctype = KA_CTYPE_STREAM_ADDON | info.ctype;
        format.seekable = a->addon->decoder.seek != nullptr;
        plugin = h;
        return std::make_unique<AddonSource>(a, state, format);
    }
    return nullptr;
}

} // namespace kavio::audio
