// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/SkinPluginDescriptor.h"
#include "dialogs/ModalPanel.h"
#include "dialogs/SkinTabView.h"
#include "playback/AudioOutputChoice.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QStackedWidget;
class QToolBar;

namespace kavio {

class GeneralTab;
class PlaylistTab;
class PreferencesTab;
struct Config;

// The preferences window: a toolbar switching between its tabs, the
// built-in General, Playlist and Skins tabs and one tab per skin plug-in
// type that offers a preferences pane. Each tab is a PreferencesTab that
// loads its controls from the settings and stores every change at once
// (the host writes the file at quit); the window only lists them, puts
// them on the toolbar and asks each to load. A new tab is a PreferencesTab
// class and one line in the constructor's list. The Skins tab lists the
// archives in the skins folder, switches skins on selection
// (loadSkinHandler), shows the extracted skin's readme as plain text,
// installs files and folders the user picks, and deletes the selected
// skin. Built anew for each opening; opening shows General. Main thread
// only; problems are logged, never shown.
class PreferencesPanel : public ModalPanel {
public:
    // What the panel needs of the host besides the settings tree.
    struct Host {
        // Skin-archive extensions of the registered plug-in types ("wsz"),
        // matched ignoring case.
        QStringList skinExtensions;
        // Where installed skins are, and the folder the active skin is
        // extracted into (its readme is read from there).
        QString skinsFolder;
        QString extractedSkinFolder;
        // The plug-in types, in registry order; each one whose pane adopts
        // SkinPluginPreferences gets a tab.
        std::vector<SkinPluginDescriptor> pluginTypes;
        // Installs one skin archive the user picked (tests it, copies it,
        // tells the user when it is refused); its installed name or none.
        // Empty: the panel copies the file itself (a regular file of at
        // most kMaxCopiedBytes, never over an installed one).
        std::function<std::optional<QString>(const QString& path)> installSkin;
        // The sound outputs offered (Automatic, the devices, No sound) and
        // what a choice does (the General tab's output pop-up); empty: only
        // the stored choice is shown.
        std::vector<AudioOutputChoice> outputChoices;
        std::function<bool(const QString& id)> chooseOutput;
        // Whether the output in use is a sound server (the note on DSD).
        std::function<bool()> outputMixes;
        // The ReplayGain settings changed (the General tab): what plays takes
        // its new level.
        std::function<void()> levelsChanged;
    };
    static constexpr qint64 kMaxCopiedBytes = SkinTabView::kMaxCopiedBytes;

    static inline const QString generalIdentifier = QStringLiteral("PreferencesPanelGeneralItemIdentifier");
    static inline const QString playlistIdentifier = QStringLiteral("PreferencesPanelPlaylistItemIdentifier");
    static inline const QString skinsIdentifier = QStringLiteral("PreferencesPanelSkinsItemIdentifier");
    // Preferred readme names, lower case, in order of preference.
    static inline const QStringList readmeFiles = {QStringLiteral("file_id.diz"), QStringLiteral("read me.txt"),
                                                   QStringLiteral("readme.txt")};

    PreferencesPanel(Config& config, Host host);
    ~PreferencesPanel() override;

    // Asks the host to refresh the skinned windows (after a playlist text
    // setting changed). Set by the host after construction.
    std::function<void()> needUpdateUiHandler;
    // Asks the host to store and load the named skin (none: the built-in
    // one), synchronously. Set by the host after construction, so the
    // selection made while building does not reload the skin.
    std::function<void(std::optional<QString>)> loadSkinHandler;

    // Whether a preferences window is open already (so none is opened twice).
    static bool isOpen();

    GeneralTab* generalTabView() const { return generalTab_; }
    PlaylistTab* playlistTabView() const { return playlistTab_; }
    SkinTabView* selectSkinTabView() const { return skinTab_; }
    // The tabs in toolbar order.
    const std::vector<PreferencesTab*>& tabs() const { return tabs_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The toolbar's tab items in order, and the tab shown.
    QList<QAction*> toolbarItems() const;
    QWidget* currentTab() const;
    // Shows the tab of a toolbar item identifier; an unknown one changes nothing.
    void showTab(const QString& identifier);

    // The Skins tab's rows: the default entry, then every file of the skins
    // folder whose extension is a skin extension, in the folder's order.
    const QStringList& skinNames() const { return skinTab_->skinNames(); }
    void loadSkinNames() { skinTab_->loadSkinNames(); }
    // The text of the description view for a skin (none: the default
    // skin's text). Empty when the extracted folder holds no readme, or it
    // can't be read or is larger than kMaxReadmeBytes (logged).
    QString readmeText(const std::optional<QString>& skinName) const { return skinTab_->readmeText(skinName); }
    // The largest readme read, as for every other text file of a skin.
    static constexpr qint64 kMaxReadmeBytes = SkinTabView::kMaxReadmeBytes;
    // Copies `paths` (files, and every visible regular file below a
    // folder, flattened) into the skins folder, then rebuilds the list;
    // through Host::installSkin when set, which takes only the files of a
    // folder that have a skin extension. An
    // installed name is never overwritten.
    void installSkins(const QStringList& paths) { skinTab_->installSkins(paths); }
    // Deletes the selected skin, switching to the default skin first when
    // it is the active one.
    void deleteSelectedSkin() { skinTab_->deleteSelectedSkin(); }

    // Pure: which of the file names found directly in an extracted skin is
    // its readme: the first preferred readme name (any case), else the
    // first other .txt file that is no skin configuration file; none
    // without a candidate.
    static std::optional<QString> chooseReadme(const QStringList& fileNames)
    {
        return SkinTabView::chooseReadme(fileNames);
    }

private:
    void buildToolbar();
    void addToolbarItem(PreferencesTab& tab);
    void refreshSkin();

    Config& config_;
    Host host_;
    GeneralTab* generalTab_;
    PlaylistTab* playlistTab_;
    SkinTabView* skinTab_;
    std::vector<PreferencesTab*> tabs_;
    QToolBar* toolbar_ = nullptr;
    QActionGroup* toolbarGroup_ = nullptr;
    QStackedWidget* stack_ = nullptr;
};

} // namespace kavio
