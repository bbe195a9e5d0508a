// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kavio {

// Why a skin archive gave no picture. The first two keep the numbers file
// managers' logs and scripts see as the thumbnailer's own error codes.
enum class PreviewError {
    fileNotFound = 0, // no file at the given path
    failedToLoadImage = 1, // a bitmap's bytes don't decode, or are too large to decode
    archiveUnreadable = 2, // the archive can't be opened, or an entry can't be read (damaged, CRC error, too big)
    bitmapsMissing = 3, // no "main" or no "eqmain" picture entry (.bmp, .png...)
};

// A failed preview: the kind and a human-readable description (the archive
// library's message where it gave one).
struct PreviewFailure {
    PreviewError error;
    std::string description;
};

} // namespace kavio
