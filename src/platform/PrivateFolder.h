// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// The per-user private temporary folder: `$XDG_RUNTIME_DIR/<name>` when that
// variable holds an absolute path, else `<tmp>/<name>-<uid>` (<tmp> being
// $TMPDIR or /tmp). Nobody else may read it, and nobody else may have
// planted it: a symbolic link, a non-folder or a folder of another user is
// refused rather than used.
// Any thread; plain file-system calls.
class PrivateFolder {
public:
    // Where the folder is; touches nothing.
    static QString path(const QString& name);

    // Creates the folder with mode 0700 when missing (its parent must
    // exist), tightens the mode of an existing one of ours, and checks it.
    // Returns false with a readable `error` when it can't be made or is
    // refused.
    static bool ensure(const QString& path, QString* error);

    // Removes the folder and all it holds, for the end of a run; a missing
    // folder counts as success. A link, a non-folder or a folder of another
    // user is refused (false with `error`) and nothing is removed; links
    // inside are removed, never followed.
    static bool remove(const QString& path, QString* error);
};

} // namespace kavio
