#include "app/QuitRequest.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

namespace kavio {

namespace {

enum class Phase {
    direct, // nobody holds requests: quit() as it is
    holding, // before the event loop: requests wait for it
    running, // the event loop runs
};

Phase g_phase = Phase::direct;
bool g_pending = false;

// A few nested dialogs at most; a widget that isn't a dialog is hidden.
void dismissModalDialogs()
{
    for (int dismissed = 0; dismissed < 16; ++dismissed) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->hide();
    }
}

} // namespace

void QuitRequest::request()
{
    if (g_phase != Phase::holding) {
        QCoreApplication::quit();
        return;
    }
    g_pending = true;
    dismissModalDialogs();
}

void QuitRequest::holdUntilEventLoop()
{
    g_phase = Phase::holding;
    g_pending = false;
}

void QuitRequest::eventLoopStarts()
{
    // Posted last before exec(), so only the event loop itself runs it.
    QTimer::singleShot(0, qApp, [] {
        g_phase = Phase::running;
        if (g_pending) {
            g_pending = false;
            QCoreApplication::quit();
        }
    });
}

bool QuitRequest::pending() { return g_pending; }

} // namespace kavio
