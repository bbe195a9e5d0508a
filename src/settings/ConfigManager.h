// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/Config.h"

#include <QString>

#include <string>

namespace kavio {

class Logger;

// Loads the settings tree from "config" in the settings folder at
// launch, migrating the previous format's "KaVio.config" first when there
// is one, and writes the tree back. Load once while the controller is
// built, save at quit, both on the main thread; saveEncoded, which reads
// nothing but the path, also from the thread the writes after changes run
// on. No lock is taken.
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
    // false (the reason in `error` when given); the old file is then
    // unchanged.
    bool save(const Config& config, QString* error = nullptr) const;
    // The same with the tree already encoded (ConfigCodec::encode): may run
    // on another thread than the encoding, as the writes after changes do.
    bool saveEncoded(const std::string& bytes, QString* error = nullptr) const;

private:
    QString file(const char* name) const;
    void keepRejected() const;

    QString folder_;
    static const Logger logger_;
};

} // namespace kavio
