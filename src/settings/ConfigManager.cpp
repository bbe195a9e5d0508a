// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ConfigManager.h"

#include "platform/log/Logger.h"
#include "settings/SettingsLocation.h"
#include "foundation/AtomicFile.h"
#include "foundation/RegularFile.h"
#include "platform/QtLogText.h"
#include "settings/ConfigCodec.h"
#include "settings/ConfigDecodeError.h"
#include "settings/ConfigMigration.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace kavio {

const Logger ConfigManager::logger_{"ConfigManager"};

namespace {

std::filesystem::path fsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

struct FileRead {
    std::optional<QByteArray> bytes;
    QString error;
    // The file is there but refused for its size: it counts as undecodable.
    bool tooLarge = false;
};

// All bytes of a settings file. Only regular files are opened (a FIFO would
// block the launch), and none beyond the size limit.
FileRead readFile(const QString& path)
{
    FileRead result;
    QFile file;
    if (!RegularFile::open(file, path, result.error))
        return result;
    // Sized from what the file holds rather than from the limit, which would
    // allocate the whole limit at every launch. One byte more than the file's
    // size is asked for, and the reading goes on to the end, in case it grew
    // since; never beyond one byte over the limit.
    constexpr qint64 limit = ConfigManager::maxFileSize + 1;
    QByteArray bytes;
    qint64 want = std::clamp<qint64>(file.size(), 0, ConfigManager::maxFileSize) + 1;
    while (bytes.size() < limit) {
        const qint64 start = bytes.size();
        const qint64 asked = std::min(want, limit - start);
        bytes.resize(static_cast<qsizetype>(start + asked));
        const qint64 got = file.read(bytes.data() + start, asked);
        bytes.resize(static_cast<qsizetype>(start + std::max<qint64>(got, 0)));
        if (got <= 0)
            break;
        want = 64 * 1024;
    }
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    if (bytes.size() > ConfigManager::maxFileSize) {
        result.error = QStringLiteral("The file is larger than %1 bytes").arg(ConfigManager::maxFileSize);
        result.tooLarge = true;
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

std::string_view view(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

} // namespace

ConfigManager::ConfigManager()
    : ConfigManager(SettingsLocation::folder())
{
}

ConfigManager::ConfigManager(QString applicationFolder)
    : folder_(std::move(applicationFolder))
{
}

QString ConfigManager::file(const char* name) const { return QDir(folder_).filePath(QString::fromLatin1(name)); }

QString ConfigManager::configPath() const { return file("config"); }

QString ConfigManager::oldConfigPath() const { return file("KaVio.config"); }

QString ConfigManager::rejectedConfigPath() const { return file("config.rejected"); }

Config ConfigManager::load() const
{
    // The old file first. Unreadable or not of the old format: it stays
    // where it is and is ignored, without a word.
    if (const auto old = readFile(oldConfigPath()); old.bytes) {
        std::optional<Config> migrated;
        try {
            migrated = ConfigMigration::migrate(ConfigCodec::decodeOld(view(*old.bytes)));
        } catch (const ConfigDecodeError&) {
        }
        if (migrated) {
            std::error_code ec;
            std::filesystem::remove(fsPath(oldConfigPath()), ec);
            if (ec)
                logger_.error("Can't delete old config: %@", {ec.message()});
            // An old file that can't be deleted would be migrated again at
            // every launch; a "config" written since then wins over it.
            if (!ec || !QFileInfo::exists(configPath())) {
                save(*migrated);
                logger_.debug("Old config migrated");
                return std::move(*migrated);
            }
        }
    }

    const auto restoreDefault = [this](const auto& reason) {
        logger_.error("Can't read config: %@. Restore default", {reason});
        return Config{};
    };
    // The first launch has no settings yet: the defaults, without an error.
    if (!QFileInfo::exists(configPath()) && !QFileInfo(configPath()).isSymLink()) {
        logger_.info("No config saved yet: the default settings are used");
        return Config{};
    }
    const auto read = readFile(configPath());
    if (!read.bytes) {
        if (read.tooLarge)
            keepRejected();
        return restoreDefault(read.error);
    }
    try {
        Config config = ConfigCodec::decode(view(*read.bytes));
        logger_.debug("Config loaded");
        return config;
    } catch (const ConfigDecodeError& e) {
        keepRejected();
        return restoreDefault(std::string(e.what()));
    }
}

void ConfigManager::keepRejected() const
{
    QString error;
    if (!AtomicFile::copy(configPath(), rejectedConfigPath(), maxFileSize * 2, error))
        logger_.error("Can't keep the unreadable config: %@", {error});
    else
        logger_.info("Unreadable config kept as %@", {rejectedConfigPath()});
}

bool ConfigManager::save(const Config& config, QString* error) const
{
    return saveEncoded(ConfigCodec::encode(config), error);
}

bool ConfigManager::saveEncoded(const std::string& bytes, QString* error) const
{
    QString why;
    const bool written = AtomicFile::write(configPath(), QByteArray::fromStdString(bytes), why);
    if (!written)
        logger_.error("Can't save config: %@", {why});
    if (!written && error)
        *error = why;
    return written;
}

} // namespace kavio
