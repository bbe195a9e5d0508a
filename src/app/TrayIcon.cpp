// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayIcon.h"

#include "hostapi/CoreApiService.h"
#include "platform/ApplicationIcon.h"
#include "platform/StringTable.h"
#include "skin/SkinnedWindowRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace kavio {

namespace {
// Shows a tray icon while skinned windows are registered but none is shown, and turns its click
// and menu into calls on the core API and the owner's handlers. Window events and the registry's
// windowsChanged signal both lead to scheduleRefresh, which folds a burst into one later
// refresh(). That reads the registry anew, so no window state is kept here.
QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }
} // namespace

// Whether there is a tray is settled once, here; a value passed in overrides Qt's answer.
TrayIcon::TrayIcon(CoreApiService& coreApi, Handlers handlers, std::optional<bool> available)
    : coreApi_(coreApi)
    , handlers_(std::move(handlers))
    , available_(available.value_or(QSystemTrayIcon::isSystemTrayAvailable()))
    , menu_(std::make_unique<QMenu>())
    , icon_(std::make_unique<QSystemTrayIcon>())
{
    QIcon picture = QGuiApplication::windowIcon();
    if (picture.isNull())
        picture = ApplicationIcon::icon();
    icon_->setIcon(picture);
    icon_->setToolTip(QStringLiteral("Kavio"));

    QAction* playPause = menu_->addAction(text("PlayTitleTopMenuItemKey"));
    playPause->setObjectName(QStringLiteral("trayPlayPause"));
    connect(playPause, &QAction::triggered, this, [this] {
        // Only a stopped player gets play(); in every other state the click goes to pause().
        if (coreApi_.playbackState().kind == State::Kind::stopped)
            coreApi_.play();
        else
            coreApi_.pause();
    });
    // The item says what a click does now.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this, playPause] {
        // Stalled shows the Pause text just as playing does.
        const bool playing = coreApi_.playbackState().kind == State::Kind::playing ||
                             coreApi_.playbackState().kind == State::Kind::stalled;
        playPause->setText(text(playing ? "PauseTitleTopMenuItemKey" : "PlayTitleTopMenuItemKey"));
    });
    QAction* next = menu_->addAction(text("NextTitleTopMenuItemKey"));
    next->setObjectName(QStringLiteral("trayNext"));
    connect(next, &QAction::triggered, this, [this] { coreApi_.next(); });
    QAction* previous = menu_->addAction(text("PreviousTitleTopMenuItemKey"));
    previous->setObjectName(QStringLiteral("trayPrevious"));
    connect(previous, &QAction::triggered, this, [this] { coreApi_.previous(); });
    menu_->addSeparator();
    QAction* quit = menu_->addAction(text("QuitTitleTopMenuKey"));
    quit->setObjectName(QStringLiteral("trayQuit"));
    connect(quit, &QAction::triggered, this, [this] {
        // Calling an empty std::function would throw, so an unset handler is skipped.
        if (handlers_.quit)
            handlers_.quit();
    });
    // The icon doesn't take ownership of the menu; menu_ is declared before icon_ and so is
    // destroyed after it.
    icon_->setContextMenu(menu_.get());

    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        if (handlers_.reopen)
            handlers_.reopen();
        // Updates the icon at once instead of waiting for the windows' events.
        refresh();
    });
    QCoreApplication::instance()->installEventFilter(this);
    connect(&SkinnedWindowRegistry::instance(), &SkinnedWindowRegistry::windowsChanged, this,
            &TrayIcon::scheduleRefresh);
}

TrayIcon::~TrayIcon()
{
    // The application object may be gone already at shutdown.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    icon_->hide();
}

bool TrayIcon::isShown() const { return icon_->isVisible(); }

void TrayIcon::refresh()
{
    // Cleared first, so a change that comes during the update can schedule another one.
    refreshPending_ = false;
    const auto windows = SkinnedWindowRegistry::instance().windows();
    const bool anyShown = std::any_of(windows.begin(), windows.end(), &SkinnedWindowRegistry::isShown);
    // Three windows all hidden show the icon; one of them shown, or no window registered, hides
    // it.
    const bool wanted = available_ && !windows.empty() && !anyShown;
    if (wanted != icon_->isVisible())
        icon_->setVisible(wanted);
}

void TrayIcon::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    // A zero timer fires once control is back in the event loop, so hiding four windows in a row
    // causes one refresh that sees them all hidden. With `this` as context, it is dropped if the
    // icon is destroyed first.
    QTimer::singleShot(0, this, &TrayIcon::refresh);
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // The filter sees events of objects that are no widgets, such as QWindow, so the type test
        // must precede the cast.
        if (watched->isWidgetType() && SkinnedWindowRegistry::instance().contains(static_cast<QWidget*>(watched)))
            scheduleRefresh();
        break;
    default:
        break;
    }
    // The filter only watches; true would keep the event from its receiver.
    return false;
}

} // namespace kavio
