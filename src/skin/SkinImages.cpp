/*
 * Finds, decodes and caches skin sheets by name. A lookup goes from skinImage() to image(), which
 * asks SkinFiles for the skin's own file and turns to the compiled-in resource only when there is
 * none; load() then reads and decodes either kind. File sheets are kept with the modification time
 * and size they were read at, built-in ones by resource path alone. Both caches and the decode
 * counter belong to the one shared instance.
 */
#include "skin/SkinImages.h"

#include "platform/log/Logger.h"
#include "skin/SkinFiles.h"

#include <QFile>

#if defined(KAVIO_HAVE_DEFAULTSKIN) && __has_include("skin/defaultskin/DefaultSkin.h")
#include "skin/defaultskin/DefaultSkin.h"
#define KAVIO_INIT_DEFAULTSKIN 1
#endif

namespace kavio {

namespace fs = std::filesystem;

namespace {

// Registers the built-in skin's resources once, before the first lookup.
void initBuiltIns()
{
#ifdef KAVIO_INIT_DEFAULTSKIN
    static const bool done = [] {
        DefaultSkin::init();
        return true;
    }();
    (void)done;
#endif
}

// The largest sheet file read: a 4096 x 4096 sheet at 32 bits, with room
// for headers and palettes.
constexpr std::int64_t kMaxSheetBytes = std::int64_t(4096) * 4096 * 4 + 65536;
} // namespace

SkinImages::SkinImages() { initBuiltIns(); }

SkinImages& SkinImages::instance()
{
    static SkinImages images;
    return images;
}

QString SkinImages::builtInPath(const QString& fileName)
{
    // Static, so it can run before any instance exists; the resources are therefore registered
    // here too.
    initBuiltIns();
    return QStringLiteral(":/defaultskin/") + fileName.toLower();
}

void SkinImages::reload() { skinCache_.clear(); }

SkinImage SkinImages::load(const std::string& key, const fs::path& path, bool builtIn)
{
    static const Logger log{"SkinImages"};
    std::optional<QByteArray> bytes;
    if (builtIn) {
        QFile file(QString::fromStdString(key));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    } else {
        bytes = SkinFiles::readFile(path, kMaxSheetBytes);
    }
    if (!bytes)
        return nullptr;
    // Counted before decoding, so damaged data counts as well, while a file that can't be read
    // doesn't.
    ++decodeCount_;
    std::string error;
    const auto image = SkinSheet::decode(*bytes, &error);
    if (!image) {
        log.error("Can't load skin image %@: %@", {key, error});
        return nullptr;
    }
    return std::make_shared<const SkinSheet>(*image);
}

SkinImage SkinImages::image(const QString& name)
{
    auto path = SkinFiles::find(name + QStringLiteral(".bmp"));
    if (!path && name == QStringLiteral("NUMBERS"))
        path = SkinFiles::find(QStringLiteral("nums_ex.bmp"));
    if (!path && name == QStringLiteral("BALANCE"))
        path = SkinFiles::find(QStringLiteral("volume.bmp"));

    if (!path) {
        const std::string key = builtInPath(name + QStringLiteral(".bmp")).toStdString();
        if (auto it = builtInCache_.find(key); it != builtInCache_.end())
            return it->second;
        if (!QFile::exists(QString::fromStdString(key)))
            return nullptr;
        SkinImage sheet = load(key, {}, true);
        // A failed decode is kept as a null sheet and not tried again. reload() leaves this map
        // alone, since resources don't change with the skin.
        builtInCache_[key] = sheet;
        return sheet;
    }

    std::error_code ec;
    const auto modified = fs::last_write_time(*path, ec);
    // If either query fails, ec stays set: the cache is then neither consulted nor filled, and the
    // file is read anew on each lookup.
    const auto size = ec ? 0 : fs::file_size(*path, ec);
    const std::string key = path->string();
    if (!ec) {
        if (auto it = skinCache_.find(key);
            it != skinCache_.end() && it->second.modified == modified && it->second.size == size)
            return it->second.sheet;
    }
    // A null result is cached below like any other, so a damaged file is decoded and logged once
    // until it changes or reload() runs.
    SkinImage sheet = load(key, *path, false);
    if (!ec)
        skinCache_[key] = Entry{modified, size, sheet};
    return sheet;
}

SkinImage skinImage(const QString& name) { return SkinImages::instance().image(name); }

} // namespace kavio
