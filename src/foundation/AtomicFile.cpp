// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/AtomicFile.h"

#include <QSaveFile>

namespace kavio {

bool AtomicFile::write(const QString& path, const QByteArray& bytes, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace kavio
