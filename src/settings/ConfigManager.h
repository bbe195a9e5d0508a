// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/Config.h"

#include <QString>

namespace kavio {

class Logger;

// Loads the settings tree from "config" in the settings folder at
// launch, migrating the previous format's "KaVio.config" first when there
// is one, and writes the tree back. Used on the main thread only: load once
// while the controller is built, save at quit; no lock is taken.
class ConfigManager {
public:
    // Files bigger than this are not read: no settings file comes near it.
    static constexpr qint64 maxFileSize = 32 * 1024 * 1024;

    // The settings files in the settings folder (SettingsLocation::folder()).
    // The folder is not created here.
    ConfigManager();
    // The settings files in `applicationFolder` instead.
    explicit ConfigManager(QString applicationFolder);

    const QString& applicationFolder() const { return folder_; }
    QString configPath() const; // "config"
    QString oldConfigPath() const; // "KaVio.config"
    QString rejectedConfigPath() const; // "config.rejected"

    // Never fails: whatever goes wrong, a complete tree, at worst the
    // defaults, with the reason logged. In order:
    // - a decodable "KaVio.config" is migrated, deleted and the result
    //   saved to "config". When it can't be deleted, the deletion error is
    //   logged and "config" is read if it exists (else the migrated tree is
    //   used and saved), so a newer "config" is never lost to a re-migration.
    //   An old file that doesn't decode is left alone and ignored.
    // - "config" is read; one that exists but can't be decoded is first
    //   copied to "config.rejected", so the user's settings survive the
    //   defaults being written over it at quit.
    Config load() const;

    // Writes the tree to "config" atomically (a temporary file, synced and
    // renamed over the old one), so a crash or a full disk never leaves a
    // truncated file. On failure logs "Can't save config: %@" and returns
    // false; the old file is then unchanged.
    bool save(const Config& config) const;

private:
    QString file(const char* name) const;
    void keepRejected() const;

    QString folder_;
    static const Logger logger_;
};

} // namespace kavio
