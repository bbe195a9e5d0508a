// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace kavio {

// Where the settings live: $XDG_CONFIG_HOME/Kavio (~/.config/Kavio) holds
// "config" and the equalizer presets, as Linux programs keep settings; the
// library, the skins and the saved queue stay in the data folder
// (FileManager::applicationFolder()).
//
// Earlier versions kept the settings in the data folder: at launch,
// adopt() moves them over once. Each file is moved
// atomically (a hard link then the removal of the old name, or, across
// file systems, a complete copy renamed into place before the old file is
// removed), never over a file already in the settings folder, and the old
// file stays where it was whenever the move fails; that run reads and saves
// it where it is (configFolder(), presetFolder()). Any thread; never throws.
class SettingsLocation {
public:
    // The settings folder; not created here.
    static QString folder();

    // The file QSettings keeps the program's own defaults in
    // (<config folder>/Kavio/Kavio.conf).
    static QString userDefaultsPath();
    // QSettings opens that file without a care (a FIFO there would block
    // the launch) and saves through any link. Before the first QSettings is
    // made: a name there that is no regular file and no link to one (a
    // FIFO, a socket, a link to anything else or to nowhere) becomes an
    // empty regular file, as a save replaces it, with the reason logged.
    // Returns whether QSettings can use the file (a folder or a device of
    // that name can't be replaced: logged, false).
    static bool prepareUserDefaults();
    // Makes `folder` (mode 0700) and its missing parents; an existing
    // folder counts as success. False with the reason logged otherwise.
    static bool ensureFolder(const QString& folder);

    // The files that move: the settings, the presets and the kept copies of
    // unreadable ones, and the previous format's settings file.
    static QStringList movedFileNames();

    enum class Move {
        moved,
        nothingToMove, // no such file in the old folder
        targetExists, // the settings folder has its own: the old one stays
        failed, // logged; the old file stays
    };

    // Moves each of movedFileNames() from `dataFolder` into
    // `settingsFolder` (made with mode 0700 when missing). Logs what moved
    // (info) and what failed (error). Returns one result per name.
    static QList<Move> adopt(const QString& dataFolder, const QString& settingsFolder);

    // Where this run reads and saves the settings, after adopt() from
    // `dataFolder` to `settingsFolder` gave `moves`: the data folder while
    // the settings file there could not be moved ("config", or the previous
    // format's "KaVio.config" when neither folder has a "config"), so the
    // run keeps the user's settings and the move is retried next launch;
    // the settings folder otherwise. Reads nothing but whether
    // `settingsFolder` has a "config".
    static QString configFolder(const QList<Move>& moves, const QString& dataFolder, const QString& settingsFolder);
    // The same for the equalizer presets ("equalizer"). Pure.
    static QString presetFolder(const QList<Move>& moves, const QString& dataFolder, const QString& settingsFolder);

    // One file, as adopt() moves it; `error` gets the reason of a failure.
    static Move moveFile(const QString& from, const QString& to, QString* error);
};

} // namespace kavio
