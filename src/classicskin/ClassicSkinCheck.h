// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace kavio {

// Whether an unpacked classic skin is worth installing: at least one of the
// sheets the windows are drawn from is there (found at any depth, ignoring
// case, as the skin loader finds it) and decodes. Pure over the folder; any
// thread.
class ClassicSkinCheck {
public:
    // The sheet files looked for, main window first.
    static const QStringList& sheetNames();

    // An empty text for a usable skin, else why it is not (English).
    static QString unusableReason(const QString& folder);
};

} // namespace kavio
