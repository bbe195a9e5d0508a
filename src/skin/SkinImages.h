#pragma once

#include "skin/SkinSheet.h"

#include <QString>

#include <filesystem>
#include <map>
#include <string>

namespace kavio {

// The sheets of the current skin, decoded once per skin load. A lookup
// finds the skin's file (without regard to case, NUMBERS falling back to
// nums_ex.bmp and BALANCE to volume.bmp) or else the built-in sheet of that
// name; a file that exists but can't be decoded gives no sheet, and the
// built-in one is not used then. Decoded sheets stay cached until reload();
// a cached sheet is used only while its file is unchanged, so the result is
// always that of a fresh read. Main thread.
class SkinImages {
public:
    static SkinImages& instance();

    SkinImage image(const QString& name);

    // Forgets every decoded sheet of the skin (the next lookups read the
    // files again). Run when a skin is loaded.
    void reload();

    // How many sheets were decoded so far (tests check the cache with it).
    int decodeCount() const { return decodeCount_; }

    // The resource path of a built-in file: ":/defaultskin/<lower-case name>".
    static QString builtInPath(const QString& fileName);

private:
    SkinImages();
    SkinImage load(const std::string& key, const std::filesystem::path& path, bool builtIn);

    struct Entry {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        SkinImage sheet;
    };
    std::map<std::string, Entry> skinCache_;
    std::map<std::string, SkinImage> builtInCache_;
    int decodeCount_ = 0;
};

// The one way to get a skin sheet by name ("MAIN", "NUMBERS", ...).
SkinImage skinImage(const QString& name);

} // namespace kavio
