// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/PreferencesTab.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class SkinTabView;
}

namespace kavio {

struct Config;

// The preferences' Skins tab, from SkinTabView.ui: the list of installed
// skins, the selected skin's readme as plain text, and the install and
// uninstall buttons (the install button offers files or a folder through
// its menu). Its setting is the skin in use (the settings tree's
// common.skin): load() lists the skins folder and selects the one in use,
// choosing a row stores it through `loadSkin`, which stores and loads the
// named skin (none: the built-in one) synchronously. Problems are logged,
// never shown. Main thread.
class SkinTabView : public QWidget, public PreferencesTab {
public:
    // What the tab needs of the host besides the settings tree.
    struct Host {
        // Skin-archive extensions ("wsz"), matched ignoring case.
        QStringList skinExtensions;
        // Where installed skins are, and the folder the active skin is
        // extracted into (its readme is read from there).
        QString skinsFolder;
        QString extractedSkinFolder;
        // Installs one skin archive the user picked; its installed name or
        // none. Empty: the tab copies the file itself (a regular file of at
        // most kMaxCopiedBytes, never over an installed one).
        std::function<std::optional<QString>(const QString& path)> installSkin;
        // Stores and loads the named skin; may be empty.
        std::function<void(std::optional<QString>)> loadSkin;
    };
    static constexpr qint64 kMaxCopiedBytes = 128LL * 1024 * 1024;
    // The largest readme read, as for every other text file of a skin.
    static constexpr qint64 kMaxReadmeBytes = 1 << 20;

    SkinTabView(const Config& config, Host host, QWidget* parent = nullptr);
    ~SkinTabView() override;

    QString title() const override;
    QString imageName() const override { return QStringLiteral("skins"); }
    QString toolBarIdentifier() const override;
    QWidget* widget() override { return this; }
    void load() override;
    void store() override;

    QPushButton* uninstallButton() const;
    QPlainTextEdit* skinDescriptionTextView() const;
    QListWidget* skinsTableView() const;
    QPushButton* installSkinsButton() const;

    // See PreferencesPanel.
    const QStringList& skinNames() const { return skinNames_; }
    void loadSkinNames();
    QString readmeText(const std::optional<QString>& skinName) const;
    void installSkins(const QStringList& paths);
    void deleteSelectedSkin();
    static std::optional<QString> chooseReadme(const QStringList& fileNames);

private:
    // Selects the active skin's row without loading it.
    void selectCurrentSkin();
    void showSkinState(int row);
    void installChosenSkins(bool folders);
    void loadSkin(const std::optional<QString>& name) const;

    std::unique_ptr<Ui::SkinTabView> ui_;
    const Config& config_;
    Host host_;
    QStringList skinNames_;
};

} // namespace kavio
