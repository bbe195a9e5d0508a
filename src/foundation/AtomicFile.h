// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace kavio {

// Whole-file writes that never leave a truncated file: the bytes go to a
// temporary file beside the target, which replaces it only once complete.
// Any thread. Returns false with the reason in `error` when anything fails;
// the old file is then left as it was.
class AtomicFile {
public:
    static bool write(const QString& path, const QByteArray& bytes, QString& error);
};

} // namespace kavio
