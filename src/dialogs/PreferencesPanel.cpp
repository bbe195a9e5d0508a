#include "dialogs/PreferencesPanel.h"

#include "app/api/SkinPluginPreferences.h"
#include "dialogs/GeneralTab.h"
#include "dialogs/OpenPanel.h"
#include "dialogs/PlaylistTab.h"
#include "dialogs/SkinTabView.h"
#include "foundation/DirectoryWalk.h"
#include "foundation/RegularFile.h"
#include "foundation/SelectorWrapper.h"
#include "foundation/Windows1251.h"
#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "settings/Config.h"
#include "settings/RawValueEnum.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

namespace kavio {

namespace fs = std::filesystem;

namespace {

QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

QSettings userDefaults() { return QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio")); }

QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString withoutExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? fileName : fileName.left(dot);
}

int selectedRow(const QListWidget* list)
{
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

// The built-in tabs' images come from the desktop's icon theme, with one of
// Qt's own icons where the theme has none; a plug-in names a resource or a
// theme icon.
QIcon toolbarIcon(const QWidget* widget, const QString& imageName)
{
    struct Builtin {
        const char* name;
        const char* theme;
        QStyle::StandardPixmap fallback;
    };
    static constexpr Builtin builtins[] = {
        {"settings", "preferences-system", QStyle::SP_FileDialogDetailedView},
        {"playlist", "view-media-playlist", QStyle::SP_FileDialogListView},
        {"skins", "preferences-desktop-theme", QStyle::SP_DesktopIcon},
    };
    for (const Builtin& b : builtins) {
        if (imageName == QLatin1String(b.name))
            return QIcon::fromTheme(QString::fromLatin1(b.theme), widget->style()->standardIcon(b.fallback));
    }
    if (imageName.startsWith(QLatin1String(":/")))
        return QIcon(imageName);
    return QIcon::fromTheme(imageName, widget->style()->standardIcon(QStyle::SP_FileIcon));
}

// A check box stores its state into a settings field at once.
template <typename Field>
void bindCheckBox(QCheckBox* box, Field& field, std::function<void()> after = {})
{
    box->setChecked(static_cast<bool>(field));
    QObject::connect(box, &QCheckBox::toggled, box, [&field, after = std::move(after)](bool on) {
        field = on;
        if (after)
            after();
    });
}

// A pop-up of an enumeration's raw values; a title that is none of them
// changes nothing.
template <typename E, std::size_t N, typename Field>
void bindRawValuePopup(QComboBox* popup, const std::array<E, N>& cases, Field& field)
{
    popup->clear();
    for (const E c : cases)
        popup->addItem(rawValue(c));
    popup->setCurrentIndex(popup->findText(rawValue(static_cast<E>(field))));
    popup->setEnabled(true);
    QObject::connect(popup, &QComboBox::currentIndexChanged, popup, [popup, &cases, &field](int index) {
        if (index < 0)
            return;
        if (const std::optional<E> value = caseWithRawValue(cases, popup->itemText(index)))
            field = *value;
    });
}

} // namespace

PreferencesPanel::PreferencesPanel(Config& config, Host host)
    : config_(config)
    , host_(std::move(host))
    , generalTab_(new GeneralTab)
    , playlistTab_(new PlaylistTab)
    , skinTab_(new SkinTabView)
{
    setWindowTitle(QStringLiteral("Preferences"));
    setObjectName(QStringLiteral("PreferencesPanel"));

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    toolbar_ = new QToolBar(content);
    toolbar_->setObjectName(QStringLiteral("PreferenesToolBarIdentifier"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    stack_ = new QStackedWidget(content);
    layout->addWidget(toolbar_);
    layout->addWidget(stack_);

    loadSkinNames();
    buildToolbar();
    setContentView(content);
    // Closable but not resizable, and large enough for its largest tab.
    setFixedSize(QSize(520, 380).expandedTo(sizeHint()));
    showTab(generalIdentifier);

    wireSkinsTab();
    wireGeneralTab();
    wirePlaylistTab();
}

PreferencesPanel::~PreferencesPanel() = default;

bool PreferencesPanel::isOpen()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
        return w->isVisible() && dynamic_cast<const PreferencesPanel*>(w) != nullptr;
    });
}

void PreferencesPanel::buildToolbar()
{
    toolbarGroup_ = new QActionGroup(this);
    toolbarGroup_->setExclusive(true);
    // Flexible space on both sides keeps the items centred.
    const auto addSpace = [this] {
        auto* space = new QWidget(toolbar_);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        toolbar_->addWidget(space);
    };
    addSpace();
    addToolbarItem(generalIdentifier, text("PrefPanel.Header.General"), toolbarIcon(this, QStringLiteral("settings")),
                   generalTab_);
    addToolbarItem(playlistIdentifier, text("PrefPanel.Header.Playlist"), toolbarIcon(this, QStringLiteral("playlist")),
                   playlistTab_);
    addToolbarItem(skinsIdentifier, text("PrefPanel.Header.Skins"), toolbarIcon(this, QStringLiteral("skins")),
                   skinTab_);
    for (const SkinPluginDescriptor& type : host_.pluginTypes) {
        if (!type.preferencesView)
            continue;
        QWidget* pane = type.preferencesView(stack_);
        const auto* preferences = dynamic_cast<const SkinPluginPreferences*>(pane);
        if (!preferences) {
            delete pane;
            continue;
        }
        addToolbarItem(preferences->toolBarIdentifier(), preferences->title(),
                       toolbarIcon(this, preferences->imageName()), pane);
    }
    addSpace();
}

void PreferencesPanel::addToolbarItem(const QString& identifier, const QString& label, const QIcon& icon, QWidget* tab)
{
    stack_->addWidget(tab);
    QAction* item = toolbar_->addAction(icon, label);
    item->setObjectName(identifier);
    item->setCheckable(true);
    item->setData(QVariant::fromValue(tab));
    toolbarGroup_->addAction(item);
    SelectorWrapper::attach(item, [this, tab](QAction* sender) {
        sender->setChecked(true);
        stack_->setCurrentWidget(tab);
    });
}

QList<QAction*> PreferencesPanel::toolbarItems() const { return toolbarGroup_->actions(); }

QWidget* PreferencesPanel::currentTab() const { return stack_->currentWidget(); }

void PreferencesPanel::showTab(const QString& identifier)
{
    for (QAction* item : toolbarItems()) {
        if (item->objectName() == identifier) {
            item->setChecked(true);
            stack_->setCurrentWidget(item->data().value<QWidget*>());
            return;
        }
    }
}

void PreferencesPanel::refreshSkin()
{
    if (needUpdateUiHandler)
        needUpdateUiHandler();
}

// ------------------------------------------------------------------ General

void PreferencesPanel::wireGeneralTab()
{
    GeneralTab* g = generalTab_;
    CommonConfig& common = config_.common;

    QCheckBox* automatic = g->checkUpdatesAutomaticallyCheckBox();
    automatic->setChecked(userDefaults().value(automaticChecksKey, false).toBool());
    connect(automatic, &QCheckBox::toggled, automatic,
            [](bool on) { userDefaults().setValue(automaticChecksKey, on); });

    bindRawValuePopup(g->updateChannelPopup(), allUpdateChannelConfigs, common.updateChannel);
    bindCheckBox(g->enqueueFilesOnDoubleClickCheckBox(), common.enqueueFilesOnDoubleClick);
    bindCheckBox(g->recycleDeletedFilesCheckBox(), common.recycleDeletedFiles);
    bindCheckBox(g->closeWhenCloseButtonPressedCheckBox(), common.closeOnCloseButtonPressed);
    bindCheckBox(g->notificationOnChangeSongCheckBox(), common.notificationOnChangeSong);
    bindCheckBox(g->sendAnonymousStatisticsCheckBox(), common.sendAnonymousStatistics);
    bindRawValuePopup(g->dsdPlayModePopUp(), allDsdPlayModeConfigs, config_.sound.dsdPlayMode);
}

// ----------------------------------------------------------------- Playlist

void PreferencesPanel::wirePlaylistTab()
{
    PlaylistTab* p = playlistTab_;
    CommonConfig& common = config_.common;
    const auto refresh = [this] { refreshSkin(); };

    bindCheckBox(p->showPlaylistNumbersCheckBox(), common.showPlaylistNumbers, refresh);
    bindCheckBox(p->showZeroPadNumbersCheckBox(), common.showZeroPadNumbers, refresh);
    bindCheckBox(p->manualPlaylistAdvanceCheckBox(), common.playlistManuallyAdvanced);

    QComboBox* font = p->fontPopupButton();
    font->setEnabled(!common.useSkinFont);
    font->setCurrentIndex(font->findText(common.fontName));
    bindCheckBox(p->useSkinFontCheckBox(), common.useSkinFont, [this, font] {
        font->setEnabled(!config_.common.useSkinFont);
        refreshSkin();
    });
    connect(font, &QComboBox::currentIndexChanged, font, [this, font](int index) {
        config_.common.fontName = index < 0 ? QStringLiteral("Arial") : font->itemText(index);
        refreshSkin();
    });

    // Set before the panel listens, so showing the stored size stores nothing.
    QSlider* size = p->fontSizeSlider();
    size->setValue(static_cast<int>(std::clamp<std::int64_t>(common.playlistTextSize, std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max())));
    connect(size, &QSlider::valueChanged, size, [this](int value) {
        config_.common.playlistTextSize = value;
        refreshSkin();
    });
}

// -------------------------------------------------------------------- Skins

void PreferencesPanel::wireSkinsTab()
{
    SkinTabView* s = skinTab_;
    connect(s->skinsTableView(), &QListWidget::itemSelectionChanged, this, [this] { skinSelectionChanged(); });
    SelectorWrapper::attach(s->uninstallButton(), [this](QAbstractButton*) { deleteSelectedSkin(); });

    auto* chooser = new QMenu(s->installSkinsButton());
    SelectorWrapper::attach(chooser->addAction(text("preferences.tab.skins.install.files")),
                            [this](QAction*) { installChosenSkins(false); });
    SelectorWrapper::attach(chooser->addAction(text("preferences.tab.skins.install.folder")),
                            [this](QAction*) { installChosenSkins(true); });
    s->installSkinsButton()->setMenu(chooser);

    selectCurrentSkin();
}

void PreferencesPanel::loadSkinNames()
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
    skinNames_ = names;

    QListWidget* list = skinTab_->skinsTableView();
    const QSignalBlocker blocker(list);
    list->clear();
    list->addItem(skinNames_.front());
    for (qsizetype i = 1; i < skinNames_.size(); ++i)
        list->addItem(withoutExtension(skinNames_[i]));
}

void PreferencesPanel::selectCurrentSkin()
{
    QListWidget* list = skinTab_->skinsTableView();
    int row = 0;
    if (config_.common.skin) {
        const qsizetype found = skinNames_.indexOf(*config_.common.skin, 1);
        if (found > 0)
            row = static_cast<int>(found);
    }
    {
        const QSignalBlocker blocker(list);
        list->setCurrentRow(row);
    }
    list->scrollToItem(list->item(row));
    showSkinState(row);
}

void PreferencesPanel::showSkinState(int row)
{
    skinTab_->uninstallButton()->setEnabled(row != 0);
    const std::optional<QString> name = row == 0 ? std::nullopt : std::optional<QString>(skinNames_[row]);
    skinTab_->skinDescriptionTextView()->setPlainText(readmeText(name));
}

void PreferencesPanel::skinSelectionChanged()
{
    const int row = selectedRow(skinTab_->skinsTableView());
    if (row < 0 || row >= skinNames_.size())
        return;
    skinTab_->uninstallButton()->setEnabled(row != 0);
    if (loadSkinHandler)
        loadSkinHandler(row == 0 ? std::nullopt : std::optional<QString>(skinNames_[row]));
    showSkinState(row);
}

std::optional<QString> PreferencesPanel::chooseReadme(const QStringList& fileNames)
{
    static const QStringList configurationFiles = {QStringLiteral("pledit.txt"), QStringLiteral("viscolor.txt"),
                                                   QStringLiteral("region.txt")};
    std::optional<QString> firstText;
    for (const QString& name : fileNames) {
        const QString lower = name.toLower();
        if (readmeFiles.contains(lower))
            return name;
        if (!firstText && extensionOf(lower) == QLatin1String("txt") && !configurationFiles.contains(lower))
            firstText = name;
    }
    return firstText;
}

QString PreferencesPanel::readmeText(const std::optional<QString>& skinName) const
{
    if (!skinName)
        return text("preferences.tab.skins.defaultSkinReadme");

    std::error_code ec;
    fs::directory_iterator it(DirectoryWalk::toPath(host_.extractedSkinFolder), ec);
    if (ec) {
        log_.error("Error read skin readme: %@", {QString::fromLocal8Bit(ec.message().c_str())});
        return {};
    }
    QStringList files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            files << DirectoryWalk::toQString(it->path().filename());
    }
    files.sort();
    const std::optional<QString> readme = chooseReadme(files);
    if (!readme)
        return {};
    QFile file(host_.extractedSkinFolder + QLatin1Char('/') + *readme);
    if (!file.open(QIODevice::ReadOnly)) {
        log_.error("Error read skin readme: %@", {file.errorString()});
        return {};
    }
    // A skin is outside input: a huge readme is refused unread.
    const QByteArray bytes = file.size() > kMaxReadmeBytes ? QByteArray() : file.read(kMaxReadmeBytes + 1);
    if (file.size() > kMaxReadmeBytes || bytes.size() > kMaxReadmeBytes) {
        log_.error("Error read skin readme: %@",
                   {QStringLiteral("%1 is larger than %2 bytes").arg(*readme).arg(kMaxReadmeBytes)});
        return {};
    }
    return Windows1251::decode(bytes);
}

void PreferencesPanel::installChosenSkins(bool folders)
{
    OpenPanel panel;
    panel.setWindowTitle(text("preferences.panel.skin.install.title"));
    if (folders) {
        panel.setOnlyDirectorySelection(true);
    } else {
        panel.setAllowsMultipleSelection(true);
        panel.setAllowedFileTypes(host_.skinExtensions);
    }
    QPointer<PreferencesPanel> self(this);
    panel.selectedHandler = [self](const QStringList& paths) {
        if (self)
            self->installSkins(paths);
    };
    panel.run();
}

void PreferencesPanel::installSkins(const QStringList& paths)
{
    QStringList files;
    const auto logUnreadable = [this](const fs::path& folder, const std::error_code& ec) {
        log_.error("Error process path: %@ : %@",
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
        QString error = QStringLiteral("names no file");
        if (name.isEmpty() ||
            !RegularFile::copy(path, host_.skinsFolder + QLatin1Char('/') + name, kMaxCopiedBytes, error))
            log_.error("Can't copy skin: %@", {QStringLiteral("%1: %2").arg(path, error)});
    }
    loadSkinNames();
    selectCurrentSkin();
}

void PreferencesPanel::deleteSelectedSkin()
{
    const int row = selectedRow(skinTab_->skinsTableView());
    // Row 0 is the built-in skin, which is never deleted.
    if (row <= 0 || row >= skinNames_.size())
        return;
    const QString name = skinNames_[row];
    if (config_.common.skin == name && loadSkinHandler)
        loadSkinHandler(std::nullopt);
    QFile file(host_.skinsFolder + QLatin1Char('/') + name);
    if (!file.remove())
        log_.error("Error delete skin: %@", {QStringLiteral("%1: %2").arg(name, file.errorString())});
    loadSkinNames();
    selectCurrentSkin();
}

} // namespace kavio
