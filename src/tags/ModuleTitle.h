// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavio {

// The song name of the tracker module formats TagLib has no file type for,
// read from its fixed place in the header: MultiTracker (.mtm, 20 bytes at
// 4) and Composer 669 (.669, the first line of its song message). TagLib
// reads MOD, S3M, XM and IT itself. Pure; any thread. The caller asks only
// for files named as these formats.
class ModuleTitle {
public:
    // The number of leading bytes read() needs.
    static constexpr int kHeaderBytes = 40;
    // The name in `header` (the file's first bytes), trimmed; nullopt for
    // none, or bytes that are not one of these formats.
    static std::optional<QString> read(const QByteArray& header);
};

} // namespace kavio
