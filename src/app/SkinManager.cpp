// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SkinManager.h"

#include "platform/log/Logger.h"
#include "app/Plugins.h"
#include "app/SkinArchiveUnpacker.h"
#include "hostapi/SkinPlugin.h"
#include "hostapi/SkinPluginDescriptor.h"
#include "foundation/AtomicFile.h"
#include "foundation/FileError.h"
#include "foundation/FileManager.h"
#include "foundation/RegularFile.h"
#include "platform/QtLogText.h"
#include "settings/Config.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <exception>

namespace kavio {

// Keeps the unpacked skin in the temporary folder, the active plug-in and the configured skin name
// in step. Loading has a fixed order: extractSkin fills the folder, activateSkinPlugin picks a
// plug-in by extension and has it reload, and only then is the name stored. Installing goes
// through copySkin, which passes a new name to installCopy, accepts identical bytes as they are,
// and asks before replacing different ones. A plug-in may be made before start(), but it is
// started and announced only once started_ is set.
const Logger SkinManager::log_{"SkinManager"};

namespace {

// pathExtension returns no dot, so a registered extension has to come without one too: "WSZ"
// matches "wsz" but not ".wsz".
bool sameExtension(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Without a "/" lastIndexOf gives -1, so the whole path is returned; a path ending in "/" gives
// "", which isSkinName refuses.
QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

SkinManager::SkinManager(CoreApiService& host, Playlist& playlist, MediaLibraryView* library, Config& config,
                         const Plugins& plugins)
    : host_(host)
    , playlist_(playlist)
    , library_(library)
    , config_(config)
    , plugins_(plugins)
{
}

// Defined here because the unique_ptr needs the complete SkinPlugin, which the header only
// forward-declares.
SkinManager::~SkinManager() = default;

QString SkinManager::pathExtension(const QString& path)
{
    // Only the last component is searched, so a dot in a folder name doesn't count: "/a.b/skin"
    // gives "", "x.y.wsz" gives "wsz".
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool SkinManager::isSkinName(const QString& name)
{
    // The name is appended to the skins folder's path, so a "/" or ".." could lead out of it, and
    // a NUL would end the path early in system calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

void SkinManager::start()
{
    if (started_)
        return;
    // Set before the call, since announcePlugin does nothing while the flag is false.
    started_ = true;
    announcePlugin();
}

void SkinManager::loadSkin(const std::optional<QString>& name)
{
    // Has to come first, because the plug-in reloads from the folder filled here. Its failures are
    // only logged, so the reload below runs either way.
    extractSkin(name);
    try {
        activateSkinPlugin(name);
    } catch (const std::exception& e) {
        log_.error("Can't load skin: %@", {std::string(e.what())});
        // Only the setting is kept as it was: activateSkinPlugin may already have switched
        // plug-ins before it threw.
        return;
    } catch (...) {
        log_.error("Can't load skin: %@", {"unknown error"});
        return;
    }
    config_.common.skin = name;
}

void SkinManager::installSkins(const QStringList& paths)
{
    const QStringList extensions = plugins_.skinExtensions();
    std::optional<QString> first;
    for (const QString& path : paths) {
        const QString extension = pathExtension(path);
        const bool isSkin = std::any_of(extensions.begin(), extensions.end(),
                                        [&](const QString& e) { return sameExtension(e, extension); });
        if (!isSkin)
            continue;
        // All matching archives are installed but only the first result is loaded below: with
        // "wsz" registered, a.wsz, notes.txt and b.wsz install two skins and load a.wsz. A late
        // yes to the replace question loads its skin by itself.
        const std::optional<QString> installed = copySkin(path, AfterReplace::SwitchToIt);
        if (installed && !first)
            first = installed;
    }
    if (first)
        loadSkin(first);
}

void SkinManager::extractSkin(const std::optional<QString>& name)
{
    try {
        // Emptied before the name is looked at, so no name or a refused one leaves the built-in
        // images. If this fails, unpacking would mix two skins, hence the return.
        FileManager::clearTemporaryFolder();
    } catch (const FileError& e) {
        log_.error("Can't extract skin: %@", {e.message()});
        return;
    }
    if (!name)
        return;
    if (!isSkinName(*name)) {
        log_.error("Can't extract skin: %@",
                   {QStringLiteral("\"%1\" is not the name of an installed skin").arg(*name)});
        return;
    }
    const QString archive = FileManager::skinsFolder() + QLatin1Char('/') + *name;
    // The archive reader opens by name and would wait on a FIFO forever:
    // anything there but a regular file is refused first.
    if (QFileInfo(archive).exists()) {
        QString error;
        // The descriptor only tests what kind of file is there and is closed again; extract opens
        // the archive by name. A missing archive skips this test and is reported through extract's
        // exception.
        const int fd = RegularFile::openDescriptor(archive, error);
        if (fd < 0) {
            log_.error("Can't extract skin: %@", {QStringLiteral("%1: %2").arg(*name, error)});
            return;
        }
        ::close(fd);
    }
    try {
        SkinArchiveUnpacker::extract(archive, FileManager::temporaryFolder());
    } catch (const SkinUnpackError& e) {
        log_.error("Can't extract skin: %@", {std::string(e.what())});
        // Half a skin mixed with the built-in images helps nobody.
        try {
            FileManager::clearTemporaryFolder();
        } catch (const FileError& again) {
            log_.error("Can't extract skin: %@", {again.message()});
        }
    }
}

void SkinManager::activateSkinPlugin(const std::optional<QString>& name)
{
    bool replaced = false;
    if (!name) {
        // The built-in images suit whichever plug-in is active, so one is made only when there is
        // none.
        if (!plugin_)
            replaced = replacePlugin(defaultType());
    } else {
        const QString extension = pathExtension(*name);
        if (!plugin_ || !sameExtension(plugin_->skinExtension(), extension)) {
            const SkinPluginDescriptor* type = nullptr;
            for (const SkinPluginDescriptor& candidate : plugins_.skinPlugins()) {
                if (sameExtension(candidate.skinExtension, extension)) {
                    type = &candidate;
                    break;
                }
            }
            // An extension no type claims never matches the active plug-in either, so each such
            // load makes a fresh default plug-in, even when a default one is active.
            replaced = replacePlugin(type ? type : defaultType());
        }
    }

    // The new plug-in reloads before it shows its windows, as at launch; it
    // is started even when the reload fails, so some window is left.
    std::exception_ptr failure;
    if (plugin_) {
        try {
            plugin_->reloadSkin();
        } catch (...) {
            // Held until announcePlugin has run, then rethrown with its original type, which
            // loadSkin's two handlers tell apart.
            failure = std::current_exception();
        }
    }
    if (replaced)
        announcePlugin();
    if (failure)
        std::rethrow_exception(failure);
}

void SkinManager::switchToDefaultPlugin()
{
    // Makes a new plug-in even when the active one is of the default type already, and, unlike
    // activateSkinPlugin, asks for no reload.
    if (replacePlugin(defaultType()))
        announcePlugin();
}

const SkinPluginDescriptor* SkinManager::defaultType() const
{
    return plugins_.skinPlugins().empty() ? nullptr : &plugins_.skinPlugins().front();
}

bool SkinManager::replacePlugin(const SkinPluginDescriptor* type)
{
    const bool hadPlugin = plugin_ != nullptr;
    if (plugin_) {
        // The settings have to be saved before reset() destroys the plug-in; the old one is gone
        // before the new one is created, so the two never overlap here.
        plugin_->saveConfig();
        plugin_.reset();
    }
    if (!type || !type->create) {
        log_.error("Can't make a skin plug-in: %@", {"no plug-in type is registered"});
        // Losing the old plug-in is a change too, so the handler hears of it with null; having had
        // none before is no change.
        return hadPlugin;
    }
    plugin_ = type->create(host_, playlist_, library_);
    return true;
}

void SkinManager::announcePlugin()
{
    if (!started_)
        return;
    if (plugin_)
        plugin_->start();
    if (pluginReplaced_)
        pluginReplaced_(plugin_.get());
}

std::optional<QString> SkinManager::copySkin(const QString& source, AfterReplace after)
{
    const QString fileName = lastComponent(source);
    if (!isSkinName(fileName))
        return refuse(source, QStringLiteral("the path names no file"));
    const QString target = FileManager::skinsFolder() + QLatin1Char('/') + fileName;
    // exists() follows links and is false for a dangling one, so the link test makes such a name
    // count as taken.
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return installCopy(source, fileName, false);
    // The name is installed: the same archive is the skin to switch to, a
    // different one replaces it only when the user says so.
    QString error;
    // Both files are held in memory for the comparison, each up to kMaxArchiveBytes, so 256 MiB at
    // worst.
    const std::optional<QByteArray> offered = RegularFile::read(source, kMaxArchiveBytes, error);
    if (!offered)
        return refuse(source, error);
    const std::optional<QByteArray> installed = RegularFile::read(target, kMaxArchiveBytes, error);
    if (!installed)
        return refuse(source, QStringLiteral("a skin of that name is installed already (%1)").arg(error));
    // This also covers a source that is the installed file itself, as when a skin is opened from
    // the skins folder.
    if (*offered == *installed) {
        log_.info("The skin %@ is installed already", {fileName});
        return fileName;
    }
    return askToReplace(source, fileName, after);
}

std::optional<QString> SkinManager::askToReplace(const QString& source, const QString& name, AfterReplace after)
{
    if (!replaceQuestion_) {
        log_.info("The installed skin %@ is kept; %@ is not installed", {name, source});
        return std::nullopt;
    }
    // Answered at once, the replaced skin is what copySkin installed;
    // answered later, the answer finishes the work itself.
    struct Asking {
        bool waiting = true;
        std::optional<QString> installed;
    };
    // Shared with the callback, which may run after this function has returned.
    auto asking = std::make_shared<Asking>();
    const auto answered = [this, alive = std::weak_ptr<bool>(alive_), asking, source, name, after](bool replace) {
        // `this` may be dangling by now, so nothing of the manager is touched before this test.
        if (alive.expired())
            return;
        if (!replace) {
            log_.info("The installed skin %@ is kept; %@ is not installed", {name, source});
            return;
        }
        const std::optional<QString> installed = installCopy(source, name, true);
        if (!installed)
            return;
        log_.info("The skin %@ is replaced by %@", {name, source});
        if (asking->waiting)
            asking->installed = installed;
        const bool current = config_.common.skin == name;
        // With SwitchToIt an answer given at once is left to copySkin's caller, which would
        // otherwise load the skin twice; a late one is loaded here. ReloadIfCurrent reloads in
        // both cases, but only the current skin.
        if ((after == AfterReplace::SwitchToIt && !asking->waiting) ||
            (after == AfterReplace::ReloadIfCurrent && current))
            loadSkin(installed);
    };
    replaceQuestion_(name, source, answered);
    // From here on an answer counts as late. The result below is none for a no, a failed install
    // or an answer still to come.
    asking->waiting = false;
    return asking->installed;
}

std::optional<QString> SkinManager::installCopy(const QString& source, const QString& fileName, bool replace)
{
    const QString folder = FileManager::skinsFolder();
    const QString target = folder + QLatin1Char('/') + fileName;
    // Copied under a name no skin list shows, tested there, then moved into
    // place: the source is read once, and nothing half-checked is installed.
    QString error;
    const int in = RegularFile::openDescriptor(source, error);
    if (in < 0)
        return refuse(source, error);
    AtomicFile staged(target);
    const bool copied = staged.open(error) && staged.copyFrom(in, kMaxArchiveBytes, error);
    ::close(in);
    if (!copied)
        return refuse(source, error);
    // The staged file has a temporary name, so the extension is taken from the final one.
    if (const std::optional<QString> reason = refusalReason(staged.temporaryPath(), pathExtension(fileName)))
        return refuse(source, *reason);
    // The tested copy takes the installed one's place in one step, or, for
    // a new name, never replaces whatever took the name meanwhile.
    if (!staged.commit(error, replace ? AtomicFile::Replace::always : AtomicFile::Replace::never))
        return refuse(source, error);
    return fileName;
}

std::optional<QString> SkinManager::refuse(const QString& source, const QString& reason) const
{
    log_.error("Can't copy skin: %@", {QStringLiteral("%1: %2").arg(source, reason)});
    if (refused_)
        refused_(source, reason);
    return std::nullopt;
}

std::optional<QString> SkinManager::refusalReason(const QString& path, const QString& extension) const
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return QStringLiteral("no scratch folder to test it in (%1)").arg(scratch.errorString());
    try {
        SkinArchiveUnpacker::extract(path, scratch.path());
    } catch (const SkinUnpackError& e) {
        return QString::fromStdString(e.what());
    }
    const SkinPluginDescriptor* type = nullptr;
    for (const SkinPluginDescriptor& candidate : plugins_.skinPlugins()) {
        if (sameExtension(candidate.skinExtension, extension)) {
            type = &candidate;
            break;
        }
    }
    // The same fallback as in activateSkinPlugin, so a skin is judged by the type that would load
    // it.
    if (!type)
        type = defaultType();
    // A type without this function judges no skins, and unpacking is test enough; an empty reason
    // means usable.
    if (type && type->unusableSkinReason) {
        const QString reason = type->unusableSkinReason(scratch.path());
        if (!reason.isEmpty())
            return reason;
    }
    return std::nullopt;
}

} // namespace kavio
