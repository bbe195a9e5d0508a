// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SkinTabView.h"

#include "dialogs/OpenPanel.h"
#include "dialogs/PreferencesPanel.h"
#include "foundation/DirectoryWalk.h"
#include "foundation/RegularFile.h"
#include "dialogs/SelectorWrapper.h"
#include "foundation/Windows1251.h"
#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "platform/log/Logger.h"
#include "settings/Config.h"

#include "ui_SkinTabView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

namespace kavio {

namespace fs = std::filesystem;

namespace {

// Lists the skin files of a folder and loads, installs and deletes them, through the callbacks in
// Host or directly on disk. skinNames_ and the list widget run in parallel: row 0 is the built-in
// skin, a later row i the file skinNames_[i], shown without its extension. A change of selection
// runs store(), which has the skin loaded and then shows the readme from the extraction folder.
// Installing and deleting finish with loadSkinNames() and then selectCurrentSkin(), both with the
// list's signals blocked so that refilling loads nothing.
QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

const Logger& log()
{
    static const Logger logger("PreferencesPanel");
    return logger;
}

// Takes what follows the last dot: "a.b.wsz" gives "wsz", while "a." and "a" both give an empty
// text.
QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

// A leading dot doesn't start an extension here, so ".wsz" stays whole and its row isn't blank;
// "a.b.wsz" becomes "a.b".
QString withoutExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? fileName : fileName.left(dot);
}

// Reads the selection and not the current row, which can stay set while nothing is selected; -1
// stands for no selection.
int selectedRow(const QListWidget* list)
{
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

} // namespace

SkinTabView::SkinTabView(const Config& config, Host host, QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::SkinTabView>())
    , config_(config)
    , host_(std::move(host))
{
    ui_->setupUi(this);
    ui_->uninstallButton->setText(text("preferences.tab.skins.uninstall"));
    ui_->installSkinsButton->setText(text("preferences.tab.skins.install"));

    // Changes of the selection made in code signal too, so they must block the list's signals or
    // they would load a skin.
    connect(ui_->skinsTableView, &QListWidget::itemSelectionChanged, this, [this] { store(); });
    SelectorWrapper::attach(ui_->uninstallButton, [this](QAbstractButton*) { deleteSelectedSkin(); });
    auto* chooser = new QMenu(ui_->installSkinsButton);
    SelectorWrapper::attach(chooser->addAction(text("preferences.tab.skins.install.files")),
                            [this](QAction*) { installChosenSkins(false); });
    SelectorWrapper::attach(chooser->addAction(text("preferences.tab.skins.install.folder")),
                            [this](QAction*) { installChosenSkins(true); });
    ui_->installSkinsButton->setMenu(chooser);
}

SkinTabView::~SkinTabView() = default;

QString SkinTabView::title() const { return text("PrefPanel.Header.Skins"); }
QString SkinTabView::toolBarIdentifier() const { return PreferencesPanel::skinsIdentifier; }

QPushButton* SkinTabView::uninstallButton() const { return ui_->uninstallButton; }
QPlainTextEdit* SkinTabView::skinDescriptionTextView() const { return ui_->skinDescriptionTextView; }
QListWidget* SkinTabView::skinsTableView() const { return ui_->skinsTableView; }
QPushButton* SkinTabView::installSkinsButton() const { return ui_->installSkinsButton; }

void SkinTabView::load()
{
    loadSkinNames();
    selectCurrentSkin();
}

// The chosen row is the skin in use: loading it stores it.
void SkinTabView::store()
{
    const int row = selectedRow(ui_->skinsTableView);
    // An emptied selection gives -1 and leaves the skin in use as it is.
    if (row < 0 || row >= skinNames_.size())
        return;
    ui_->uninstallButton->setEnabled(row != 0);
    // Loading comes before showSkinState(), which reads the readme from the extraction folder and
    // would otherwise find the previous skin there.
    loadSkin(row == 0 ? std::nullopt : std::optional<QString>(skinNames_[row]));
    showSkinState(row);
}

// The test is needed because calling an empty std::function throws.
void SkinTabView::loadSkin(const std::optional<QString>& name) const
{
    if (host_.loadSkin)
        host_.loadSkin(name);
}

// Rebuilds the names and then the rows; clearing the list drops the selection, so
// selectCurrentSkin() has to follow.
void SkinTabView::loadSkinNames()
{
    QStringList names{text("preferences.tab.skins.defaultSkinName")};
    const QStringList files =
        QDir(host_.skinsFolder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& file : files) {
        const QString extension = extensionOf(file);
        const bool isSkin = std::any_of(
            host_.skinExtensions.begin(), host_.skinExtensions.end(),
            [&](const QString& e) { return e.compare(extension, Qt::CaseInsensitive) == 0; });
        if (isSkin)
            names << file;
    }
    // By the name shown, letter case aside (the built-in skin stays first).
    std::sort(names.begin() + 1, names.end(), [](const QString& a, const QString& b) {
        // Names that differ only in case or extension, such as "Base.wsz" and "base.wsz", are
        // ordered by the full file name, so the result doesn't depend on the unsorted directory
        // listing.
        const int order = withoutExtension(a).compare(withoutExtension(b), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    skinNames_ = names;

    QListWidget* list = ui_->skinsTableView;
    // Clearing a list with a selected row would otherwise run store() in the middle of the refill.
    const QSignalBlocker blocker(list);
    list->clear();
    list->addItem(skinNames_.front());
    for (qsizetype i = 1; i < skinNames_.size(); ++i)
        list->addItem(withoutExtension(skinNames_[i]));
}

void SkinTabView::selectCurrentSkin()
{
    QListWidget* list = ui_->skinsTableView;
    int row = 0;
    if (config_.common.skin) {
        // The search starts at 1 so that a file named like the built-in skin's title can't match
        // row 0. A stored name that isn't in the folder leaves row 0 selected, without changing
        // the setting.
        const qsizetype found = skinNames_.indexOf(*config_.common.skin, 1);
        if (found > 0)
            row = static_cast<int>(found);
    }
    {
        // Without the blocker, merely showing the skin in use would run store() and load it again.
        const QSignalBlocker blocker(list);
        list->setCurrentRow(row);
    }
    list->scrollToItem(list->item(row));
    showSkinState(row);
}

void SkinTabView::showSkinState(int row)
{
    ui_->uninstallButton->setEnabled(row != 0);
    // Row 0 is passed on as none because skinNames_[0] is a translated title and not a file name.
    // Other rows must be valid indexes; both callers see to that.
    const std::optional<QString> name = row == 0 ? std::nullopt : std::optional<QString>(skinNames_[row]);
    ui_->skinDescriptionTextView->setPlainText(readmeText(name));
}

// A name from readmeFiles is returned at once, even when other texts came before it; the first
// other .txt is only remembered. If readmeFiles has none of "a.txt", "b.txt" and "pledit.txt", the
// answer is "a.txt". Names are compared in lower case but returned unchanged, so that they open on
// a case-sensitive file system.
std::optional<QString> SkinTabView::chooseReadme(const QStringList& fileNames)
{
    static const QStringList configurationFiles = {QStringLiteral("pledit.txt"), QStringLiteral("viscolor.txt"),
                                                   QStringLiteral("region.txt")};
    std::optional<QString> firstText;
    for (const QString& name : fileNames) {
        const QString lower = name.toLower();
        if (PreferencesPanel::readmeFiles.contains(lower))
            return name;
        if (!firstText && extensionOf(lower) == QLatin1String("txt") && !configurationFiles.contains(lower))
            firstText = name;
    }
    return firstText;
}

// The name only tells the built-in skin from the others: the text comes from whatever is in the
// extraction folder. Each failure gives an empty text.
QString SkinTabView::readmeText(const std::optional<QString>& skinName) const
{
    if (!skinName)
        return text("preferences.tab.skins.defaultSkinReadme");

    std::error_code ec;
    fs::directory_iterator it(DirectoryWalk::toPath(host_.extractedSkinFolder), ec);
    if (ec) {
        log().error("Error read skin readme: %@", {QString::fromLocal8Bit(ec.message().c_str())});
        return {};
    }
    QStringList files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        // is_regular_file() follows links, so a link to a file would pass without the second test.
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            files << DirectoryWalk::toQString(it->path().filename());
    }
    // Directory order is unspecified; sorting makes chooseReadme() pick the same file each time.
    files.sort();
    const std::optional<QString> readme = chooseReadme(files);
    if (!readme)
        return {};
    QFile file(host_.extractedSkinFolder + QLatin1Char('/') + *readme);
    if (!file.open(QIODevice::ReadOnly)) {
        log().error("Error read skin readme: %@", {file.errorString()});
        return {};
    }
    // A skin is outside input: a huge readme is refused unread.
    const QByteArray bytes = file.size() > kMaxReadmeBytes ? QByteArray() : file.read(kMaxReadmeBytes + 1);
    // One byte more than the limit is asked for, so a file that grows after the first size check
    // still shows: 1,048,577 bytes read means too large.
    if (file.size() > kMaxReadmeBytes || bytes.size() > kMaxReadmeBytes) {
        log().error("Error read skin readme: %@",
                    {QStringLiteral("%1 is larger than %2 bytes").arg(*readme).arg(kMaxReadmeBytes)});
        return {};
    }
    return Windows1251::decode(bytes);
}

void SkinTabView::installChosenSkins(bool folders)
{
    OpenPanel panel;
    panel.setWindowTitle(text("preferences.panel.skin.install.title"));
    if (folders) {
        panel.setOnlyDirectorySelection(true);
    } else {
        panel.setAllowsMultipleSelection(true);
        panel.setAllowedFileTypes(host_.skinExtensions);
    }
    // The pointer turns null if the tab is destroyed while the panel runs, and the handler then
    // does nothing.
    QPointer<SkinTabView> self(this);
    panel.selectedHandler = [self](const QStringList& paths) {
        if (self)
            self->installSkins(paths);
    };
    panel.run();
}

// Gathers the files from all paths first, then installs them one by one; a failed copy is logged
// and the rest go on. The list is refreshed once, at the end.
void SkinTabView::installSkins(const QStringList& paths)
{
    QStringList files;
    const auto logUnreadable = [](const fs::path& folder, const std::error_code& ec) {
        log().error("Error process path: %@ : %@",
                    {DirectoryWalk::toQString(folder), QString::fromLocal8Bit(ec.message().c_str())});
    };
    const bool throughHost = static_cast<bool>(host_.installSkin);
    const auto hasSkinExtension = [this](const QString& path) {
        const QString suffix = QFileInfo(path).suffix();
        return std::any_of(host_.skinExtensions.begin(), host_.skinExtensions.end(),
                           [&](const QString& e) { return e.compare(suffix, Qt::CaseInsensitive) == 0; });
    };
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        // Every visible regular file below a chosen folder; links are not followed.
        DirectoryWalk::walk(
            DirectoryWalk::toPath(path), false,
            [&](const DirectoryWalk::Entry& entry) {
                if (entry.type == DirectoryWalk::Type::File) {
                    const QString file = DirectoryWalk::toQString(entry.path);
                    // The extension test applies only to files found in folders that go to the
                    // host; files picked directly are passed on untested.
                    if (!throughHost || hasSkinExtension(file))
                        files << file;
                }
                return true;
            },
            logUnreadable);
    }

    for (const QString& path : files) {
        if (throughHost) {
            host_.installSkin(path);
            continue;
        }
        const QString name = QFileInfo(path).fileName();
        // This text is logged when the name is empty, as for a path ending in a slash, because
        // copy() is then not called.
        QString error = QStringLiteral("names no file");
        if (name.isEmpty() ||
            !RegularFile::copy(path, host_.skinsFolder + QLatin1Char('/') + name, kMaxCopiedBytes, error))
            log().error("Can't copy skin: %@", {QStringLiteral("%1: %2").arg(path, error)});
    }
    loadSkinNames();
    selectCurrentSkin();
}

void SkinTabView::deleteSelectedSkin()
{
    const int row = selectedRow(ui_->skinsTableView);
    // Row 0 is the built-in skin, which is never deleted.
    if (row <= 0 || row >= skinNames_.size())
        return;
    const QString name = skinNames_[row];
    // The skin in use is given up before its file goes, so that the setting doesn't keep naming a
    // deleted file.
    if (config_.common.skin == name)
        loadSkin(std::nullopt);
    QFile file(host_.skinsFolder + QLatin1Char('/') + name);
    if (!file.remove())
        log().error("Error delete skin: %@", {QStringLiteral("%1: %2").arg(name, file.errorString())});
    // The folder is read again even after a failed removal, so a file that is still there stays
    // listed.
    loadSkinNames();
    selectCurrentSkin();
}

} // namespace kavio
