// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/FfmpegModule.h"

#include "platform/audio/decode/AddonRegistry.h"
#include "platform/audio/decode/DsdHeaderCheck.h"
#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/Mp4AtomWalk.h"
#include "platform/audio/decode/OggCommentLimit.h"
#include "platform/log/Logger.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace kavio::audio {

namespace {

// Loads the FFmpeg module on demand and wraps it in two decoder descriptors, one for PCM and one
// for DSD over PCM. An open first checks the headers, then asks api() for the function table and
// passes the input on to the module. api() runs load() once and keeps the result in this pointer,
// which loaded() reads without starting a load. It stays null both before the first load and after
// a failed one.
std::atomic<const FfmpegModuleApi*> loadedApi{nullptr};

// Handed to the module's entry function as its log callback, so FFmpeg's lines end up in the
// program's log at debug level.
void logFfmpegLine(const char* line)
{
    static const Logger log("FFmpeg");
    log.debug("%@", {line});
}

const FfmpegModuleApi* load()
{
    static const Logger log("AudioDecoders");
    const std::string file = FfmpegModule::path();
    if (file.empty()) {
        log.error("Can't find the FFmpeg decoders: no private library folder beside the program. Only the "
                  "built-in formats play, at the output's rate");
        return nullptr;
    }
    // Local: the module's symbols (FFmpeg's among them) stay out of the
    // program's namespace.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the functions the module needs during dlopen, so a missing one shows up
    // here and not as a crash at some later call.
    if (!library) {
        const char* e = dlerror();
        log.error("Can't load the FFmpeg decoders %@: %@. Only the built-in formats play, at the output's rate",
                  {file, e ? e : "?"});
        return nullptr;
    }
    auto entry = reinterpret_cast<FfmpegModuleEntry>(dlsym(library, kFfmpegModuleEntry));
    // A library without the entry symbol gives a null api and so ends in the same branch as a
    // version mismatch.
    const FfmpegModuleApi* api = entry ? entry(&OpenInterrupt::state(), &logFfmpegLine) : nullptr;
    // The version is compared before the function pointers are read, since a table of another
    // version may be laid out differently.
    if (!api || api->version != kFfmpegModuleVersion || !api->open || !api->openDop || !api->makeResampler ||
        !api->resampledFrames || !api->resample || !api->freeResampler) {
        log.error("%@ is not the FFmpeg decoder module of this version. Only the built-in formats play, at "
                  "the output's rate",
                  {file});
        dlclose(library);
        return nullptr;
    }
    return api; // stays loaded for the life of the process
}

} // namespace

const FfmpegModuleApi* FfmpegModule::api()
{
    static std::once_flag once;
    // Threads that arrive during the first load wait for it to finish. A null result counts as
    // done too: the load isn't tried again, and its error is logged once.
    std::call_once(once, [] { loadedApi = load(); });
    return loadedApi.load();
}

bool FfmpegModule::loaded() { return loadedApi.load() != nullptr; }

std::string FfmpegModule::path()
{
    // An empty folder name gives an empty path, which load() reports as a missing library folder
    // without calling dlopen.
    const std::string dir = AddonRegistry::privateLibraryDir();
    return dir.empty() ? std::string() : dir + "/" + kFfmpegModuleFile;
}

namespace {

// Files whose headers would make FFmpeg allocate without bound or recurse
// without end are refused before it (or its module) sees them.
bool headersWithinBounds(ByteInput& input)
{
    static const Logger log("AudioDecoders");
    const Mp4AtomWalk::Verdict atoms = Mp4AtomWalk::check(input);
    if (!Mp4AtomWalk::acceptable(atoms)) {
        log.error("Not opened: the MP4 atoms nest deeper than %d levels or number more than %d",
                  {Mp4AtomWalk::kMaxDepth, static_cast<int>(Mp4AtomWalk::kMaxAtoms)});
        return false;
    }
    // Only Invalid refuses the file. NotDsd passes, as inputs of other formats come through here
    // too.
    if (DsdHeaderCheck::check(input) == DsdHeaderCheck::Verdict::Invalid) {
        log.error("Not opened: the DSD header's rate, channels or block size are outside the format");
        return false;
    }
    return true;
}

// Reads nothing from the input: whatever the decoders earlier in the table left is accepted unless
// DSD over PCM was asked for.
bool probePcm(ByteInput&, const DecodeOptions& options) { return !options.dop; }

std::unique_ptr<SampleSource> openPcm(std::unique_ptr<ByteInput>& input, const DecodeOptions& options, int& error)
{
    // Done before api(), so a refused file doesn't cause the module to be loaded. `input` is still
    // owned by the caller at this point, and openDecoder can rewind it.
    if (!headersWithinBounds(*input)) {
        error = KA_ERROR_FILEFORM;
        return nullptr;
    }
    const FfmpegModuleApi* api = FfmpegModule::api();
    if (!api) {
        // Without the module this counts as an unknown format, which lets openDecoder go on to a
        // further decoder; `input` is still there.
        error = KA_ERROR_FILEFORM;
        return nullptr;
    }
    // From here the module owns the raw pointer, also when its open fails, so nothing on this side
    // may delete or rewind the input afterwards.
    return std::unique_ptr<SampleSource>(
        api->open(OggCommentLimit::wrap(std::move(input)).release(), &options, &error));
}

// The exact opposite of probePcm. A DSD over PCM request that fails here is therefore not picked
// up by the PCM descriptor later in the table.
bool probeDop(ByteInput&, const DecodeOptions& options) { return options.dop; }

std::unique_ptr<SampleSource> openDop(std::unique_ptr<ByteInput>& input, const DecodeOptions&, int& error)
{
    if (!headersWithinBounds(*input)) {
        error = KA_ERROR_FILEFORM;
        return nullptr;
    }
    const FfmpegModuleApi* api = FfmpegModule::api();
    if (!api) {
        error = KA_ERROR_FILEFORM;
        return nullptr;
    }
    // release() leaves `input` null before the call is made. If the open fails, openDecoder finds
    // no input left and ends its search, whatever the error code.
    return std::unique_ptr<SampleSource>(api->openDop(input.release(), &error));
}

} // namespace

// The files offered for FFmpeg; it also reads those the built-in decoders
// hand on, and streams.
constexpr PlayableFormat ffmpegFormats[] = {
    {"aac", "aac"},
    {"adts", "aac"},
    {"m4a", "mov"},
    {"m4b", "mov"},
    {"alac", "mov"},
    // Ogg Speex and Ogg FLAC (under the Ogg names of the Vorbis decoder).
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
constexpr const char* ffmpegMimeTypes[] = {
    "audio/aac",     "audio/x-aac",         "audio/mp4",       "audio/m4a",        "audio/x-m4a",
    "audio/x-m4b",   "audio/x-speex+ogg",   "audio/x-speex",   "audio/x-flac+ogg", "audio/x-oggflac",
    "audio/x-wav",   "audio/vnd.wave",      "audio/wav",       "audio/x-aiff",     "audio/x-aifc",
    "audio/x-aiffc", "audio/basic",         "audio/x-wavpack", "audio/x-ape",      "audio/x-musepack",
    "audio/x-tta",   "audio/tta",           "audio/ac3",       "audio/vnd.dts",    "audio/x-dts",
    "audio/AMR",     "audio/amr-encrypted", "audio/x-ms-wma",  "audio/wma",        "audio/x-matroska",
    "audio/x-dsf",   "audio/dsd",           "audio/dsf",       "audio/x-dsd",      "audio/x-dff",
    "audio/dff",     "audio/x-mod",         "audio/x-s3m",     "audio/x-xm",       "audio/x-it",
    "audio/x-stm",   "audio/x-mo3",
};

// Every format of the module's demuxer whitelist, PCM and DSD alike.
extern const DecoderDescriptor ffmpegDecoder = {"ffmpeg", &probePcm, &openPcm, ffmpegFormats, ffmpegMimeTypes};
// DSF and DSDIFF as DSD over PCM words, when the caller asks for them; the
// files are offered for FFmpeg.
extern const DecoderDescriptor dopDecoder = {"dop", &probeDop, &openDop, {}, {}};

} // namespace kavio::audio
