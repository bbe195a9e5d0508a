// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kavio {

class Logger;

class CoreApiService;
class MediaLibraryView;
class Playlist;
class Plugins;
class SkinPlugin;
struct Config;
struct SkinPluginDescriptor;

// The skin operations of the controller: makes one installed skin current
// (unpacks its archive into the temporary folder and has a plug-in that
// handles its extension reload from there), installs archives into the
// skins folder, and owns the active skin plug-in. The controller owns one
// and forwards its skin operations here.
//
// Plug-ins are picked from the registry by the archive's extension,
// ignoring letter case; a name no type claims gets the default plug-in,
// the registry's first type. An outgoing plug-in always saves its settings
// before it is dropped. With an empty registry there is never a plug-in:
// every operation still runs, and the missing plug-in is logged.
//
// Threads: main thread only. Nothing throws outward except
// activateSkinPlugin; failures are logged ("Can't extract skin: %@",
// "Can't load skin: %@", "Can't copy skin: %@") and the rest goes on.
class SkinManager {
public:
    // Tells the owner which plug-in's windows and menu are the live ones:
    // called by start() and, after it, whenever the active plug-in changed
    // (not for a reload of the same one), once the new plug-in has been
    // started; so the handler can hang the plug-in's menu. The argument is
    // null only when no plug-in could be made.
    using PluginReplacedHandler = std::function<void(SkinPlugin* plugin)>;
    // Tells the user that the archive at `path` was not installed and why
    // (the program shows a modal alert); called after the refusal is logged.
    using RefusedHandler = std::function<void(const QString& path, const QString& reason)>;
    // Asks the user whether the installed skin `name` is to be replaced by
    // the different archive at `path` of the same name, and calls `answered`
    // once with the answer (true: replace it), at once or later: the
    // program asks in a modal question that doesn't hold up the drop or the
    // command line that brought the archive.
    using ReplaceQuestion =
        std::function<void(const QString& name, const QString& path, std::function<void(bool replace)> answered)>;

    // What a yes to the replace question does besides replacing the
    // installed archive.
    enum class AfterReplace {
        // The replacement becomes the current skin (an opened archive):
        // given at once, copySkin's result is loaded by its caller; given
        // later, it is loaded when the answer comes.
        SwitchToIt,
        // The current skin is reloaded when it is the one replaced, so the
        // windows show what is installed; another skin stays current (the
        // preferences install without switching).
        ReloadIfCurrent,
    };

    // The largest archive installed; SkinArchiveUnpacker unpacks at most 64 MiB, so
    // no usable archive comes near it.
    static constexpr qint64 kMaxArchiveBytes = 128LL * 1024 * 1024;

    // The services are handed to every plug-in made here and must outlive
    // this object; `library` may be null.
    SkinManager(CoreApiService& host, Playlist& playlist, MediaLibraryView* library, Config& config,
                const Plugins& plugins);
    ~SkinManager();
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    // The active plug-in, or null.
    SkinPlugin* plugin() const { return plugin_.get(); }

    // The library handed to plug-ins made from now on (null: none).
    void setPluginReplacedHandler(PluginReplacedHandler handler) { pluginReplaced_ = std::move(handler); }
    void setRefusedHandler(RefusedHandler handler) { refused_ = std::move(handler); }
    // Unset: an installed skin is never replaced.
    void setReplaceQuestion(ReplaceQuestion question) { replaceQuestion_ = std::move(question); }

    // Starts the active plug-in (SkinPlugin::start), once, at launch, then
    // calls the replaced handler. A plug-in that replaces it later is
    // started as soon as it is made and has reloaded the skin.
    void start();
    bool started() const { return started_; }

    // Makes the skin named `name` (a file name in the skins folder, none
    // for the built-in images) current: extractSkin, then
    // activateSkinPlugin; when that succeeds the name is stored as the
    // configured skin, else "Can't load skin: %@" is logged and the setting
    // stays as it was.
    void loadSkin(const std::optional<QString>& name);

    // Copies the skin archives among `paths` (those whose extension, in any
    // letter case, a registered type claims) into the skins folder, in
    // order (see copySkin), and loads the first one that copied or was
    // installed already.
    void installSkins(const QStringList& paths);

    // Empties the temporary folder and, with a name, unpacks that installed
    // archive into it. A name must be one path component (no "/", not "."
    // or ".."). Failures are logged as "Can't extract skin: %@"; a failed
    // unpacking leaves the folder empty, so the built-in images are shown.
    void extractSkin(const std::optional<QString>& name);

    // Makes sure a plug-in for the skin's extension is active (switching
    // plug-ins when needed) and has it reload the skin. Throws what the
    // plug-in's reload throws.
    void activateSkinPlugin(const std::optional<QString>& name);

    // Replaces the active plug-in (after it saved its settings) by a new one
    // of the default type; with an empty registry none is left.
    void switchToDefaultPlugin();

    // Copies the file at `source` into the skins folder under its file
    // name. Only a regular file of at most kMaxArchiveBytes is read (never
    // blocking on a FIFO or a device), and the copy is tested before it is
    // installed: it must unpack (SkinArchiveUnpacker's checks) and, when
    // the plug-in type for its extension judges skins, be usable to it.
    // When that name is installed already: the same bytes need no copy
    // (the name is returned, so the skin can be switched to); different
    // bytes replace the installed archive (renamed over it once tested)
    // only when the replace question says so, and then `after` says what
    // follows. An answer given at once makes the replaced name the result;
    // given later, the result is none, as it is for a no (which refuses
    // nothing and changes nothing). Returns the installed name, or none after
    // logging "Can't copy skin: %@" and telling the refused handler.
    // Nothing is left in the skins folder by a failure.
    std::optional<QString> copySkin(const QString& source, AfterReplace after = AfterReplace::ReloadIfCurrent);

    // Why the archive at `path` (a regular file) can't be installed as a
    // skin of extension `extension`: an English sentence, or none when it
    // unpacks and, for a type judging skins, is usable. Unpacks into a
    // private scratch folder that is removed again.
    std::optional<QString> refusalReason(const QString& path, const QString& extension) const;

    // The text after the last dot of the last path component ("" without
    // a dot). Pure.
    static QString pathExtension(const QString& path);
    // Whether `name` can name an installed skin: one path component, not
    // empty, not "." or "..". Pure.
    static bool isSkinName(const QString& name);

private:
    const SkinPluginDescriptor* defaultType() const;
    // Saves and drops the active plug-in, then makes one of `type` (none
    // for null); whether the active plug-in changed.
    bool replacePlugin(const SkinPluginDescriptor* type);
    // A different archive of an installed name: asks the replace question.
    std::optional<QString> askToReplace(const QString& source, const QString& name, AfterReplace after);
    // Copies, tests and installs `source` as `fileName`, in place of the
    // installed archive of that name when `replace`.
    std::optional<QString> installCopy(const QString& source, const QString& fileName, bool replace);
    // Logs that `source` was not installed, tells the refused handler;
    // none, for copySkin to return.
    std::optional<QString> refuse(const QString& source, const QString& reason) const;
    // After a change: once started, starts the new plug-in and tells the
    // replaced handler.
    void announcePlugin();

    static const Logger log_;
    CoreApiService& host_;
    Playlist& playlist_;
    MediaLibraryView* library_;
    Config& config_;
    const Plugins& plugins_;
    std::unique_ptr<SkinPlugin> plugin_;
    PluginReplacedHandler pluginReplaced_;
    RefusedHandler refused_;
    ReplaceQuestion replaceQuestion_;
    // Gone with the manager: a late answer to the question finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool started_ = false;
};

} // namespace kavio
