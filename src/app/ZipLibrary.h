// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <zip.h>

namespace kavio {

// libzip, loaded when the first skin archive is unpacked: a player of the
// built-in skin never maps it nor the OpenSSL crypto library it brings
// (some 1.5 MiB of memory). The functions are libzip's own, by the same
// names without the prefix. Any thread.
class ZipLibrary {
public:
    // The library; null, with the reason logged once, when it can't be loaded.
    static const ZipLibrary* get();

    zip_t* (*open)(const char*, int, int*) = nullptr;
    void (*discard)(zip_t*) = nullptr;
    zip_int64_t (*get_num_entries)(zip_t*, zip_flags_t) = nullptr;
    const char* (*get_name)(zip_t*, zip_uint64_t, zip_flags_t) = nullptr;
    int (*file_get_external_attributes)(zip_t*, zip_uint64_t, zip_flags_t, zip_uint8_t*, zip_uint32_t*) = nullptr;
    void (*stat_init)(zip_stat_t*) = nullptr;
    int (*stat_index)(zip_t*, zip_uint64_t, zip_flags_t, zip_stat_t*) = nullptr;
    zip_file_t* (*fopen_index)(zip_t*, zip_uint64_t, zip_flags_t) = nullptr;
    zip_int64_t (*fread)(zip_file_t*, void*, zip_uint64_t) = nullptr;
    int (*fclose)(zip_file_t*) = nullptr;
    zip_error_t* (*get_error)(zip_t*) = nullptr;
    zip_error_t* (*file_get_error)(zip_file_t*) = nullptr;
    void (*error_init_with_code)(zip_error_t*, int) = nullptr;
    const char* (*error_strerror)(zip_error_t*) = nullptr;
    void (*error_fini)(zip_error_t*) = nullptr;
};

} // namespace kavio
