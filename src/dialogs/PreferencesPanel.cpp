// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/PreferencesPanel.h"

#include "hostapi/SkinPluginPreferences.h"
#include "dialogs/GeneralTab.h"
#include "dialogs/PlaylistTab.h"
#include "dialogs/SkinTabView.h"
#include "dialogs/SelectorWrapper.h"
#include "settings/Config.h"

#include <QActionGroup>
#include <QApplication>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kavio {

namespace {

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
    // Built-in names are compared exactly, case included: "playlist" gives the theme's
    // "view-media-playlist" icon, or SP_FileDialogListView where the theme lacks it.
    for (const Builtin& b : builtins) {
        if (imageName == QLatin1String(b.name))
            return QIcon::fromTheme(QString::fromLatin1(b.theme), widget->style()->standardIcon(b.fallback));
    }
    // A leading ":/" marks a Qt resource path, which a theme lookup would not find, so it is
    // loaded directly.
    if (imageName.startsWith(QLatin1String(":/")))
        return QIcon(imageName);
    return QIcon::fromTheme(imageName, widget->style()->standardIcon(QStyle::SP_FileIcon));
}

} // namespace

// The steps depend on each other: the stack must exist before the plug-in panes, which are given
// it as their argument, and tabs_ must be complete before buildToolbar() walks it, since that
// happens once. Only then are there pages to measure, an item for showTab() to find and tabs to
// load.
PreferencesPanel::PreferencesPanel(Config& config, Host host)
    : config_(config)
    , host_(std::move(host))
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

    // Reads host_, not the host parameter, which has been moved from by now. The lambda looks at
    // loadSkinHandler on each call, so a handler assigned after construction is still reached;
    // until then a request to load a skin is dropped here.
    SkinTabView::Host skins{host_.skinExtensions, host_.skinsFolder, host_.extractedSkinFolder, host_.installSkin,
                            [this](std::optional<QString> name) {
                                if (loadSkinHandler)
                                    loadSkinHandler(std::move(name));
                            }};
    generalTab_ = new GeneralTab(config_,
                                 {host_.outputChoices, host_.chooseOutput, host_.outputMixes, host_.levelsChanged});
    playlistTab_ = new PlaylistTab(config_, [this] { refreshSkin(); });
    skinTab_ = new SkinTabView(config_, std::move(skins));
    // The built-in tabs in toolbar order: a new tab is one more entry.
    tabs_ = {generalTab_, playlistTab_, skinTab_};
    // Then one tab per plug-in type whose pane is a preferences tab.
    for (const SkinPluginDescriptor& type : host_.pluginTypes) {
        if (!type.preferencesView)
            continue;
        QWidget* pane = type.preferencesView(stack_);
        // The pane arrives as a plain QWidget, so the cast finds out whether it also implements
        // the tab interface. One that does not is deleted here and gets no toolbar item; a null
        // pane takes the same path, where the delete does nothing.
        auto* tab = dynamic_cast<SkinPluginPreferences*>(pane);
        if (!tab) {
            delete pane;
            continue;
        }
        tabs_.push_back(tab);
    }

    buildToolbar();
    setContentView(content);
    // Closable but not resizable, and large enough for its largest tab.
    setFixedSize(QSize(520, 380).expandedTo(sizeHint()));
    showTab(generalIdentifier);

    for (PreferencesTab* tab : tabs_)
        tab->load();
}

PreferencesPanel::~PreferencesPanel() = default;

// Looks through the application's top-level widgets, so no pointer to the open window has to be
// kept; a hidden panel does not count. The class declares no Q_OBJECT, so qobject_cast could not
// be used in place of dynamic_cast.
bool PreferencesPanel::isOpen()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
        return w->isVisible() && dynamic_cast<const PreferencesPanel*>(w) != nullptr;
    });
}

// The exclusive group must exist before the first addToolbarItem(), which adds its action to it;
// checking one item then unchecks the one before.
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
    for (PreferencesTab* tab : tabs_)
        addToolbarItem(*tab);
    addSpace();
}

// Gives a tab its page in the stack and its action on the toolbar. The page pointer is kept twice:
// in the action's data for showTab(), and in the handler for a press on the item.
void PreferencesPanel::addToolbarItem(PreferencesTab& tab)
{
    QWidget* page = tab.widget();
    stack_->addWidget(page);
    QAction* item = toolbar_->addAction(toolbarIcon(this, tab.imageName()), tab.title());
    item->setObjectName(tab.toolBarIdentifier());
    item->setCheckable(true);
    item->setData(QVariant::fromValue(page));
    toolbarGroup_->addAction(item);
    SelectorWrapper::attach(item, [this, page](QAction* sender) {
        sender->setChecked(true);
        stack_->setCurrentWidget(page);
    });
}

// Asks the group, not the toolbar, whose own action list would also contain the two spacers.
QList<QAction*> PreferencesPanel::toolbarItems() const { return toolbarGroup_->actions(); }

QWidget* PreferencesPanel::currentTab() const { return stack_->currentWidget(); }

// Checking an action from code does not trigger it, so the handler from addToolbarItem() does not
// run and the page has to be switched here as well. The first item with the identifier wins.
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

// Called back by the Playlist tab; does nothing while the host has set no handler.
void PreferencesPanel::refreshSkin()
{
    if (needUpdateUiHandler)
        needUpdateUiHandler();
}

} // namespace kavio
