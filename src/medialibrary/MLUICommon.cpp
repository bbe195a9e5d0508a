// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLUICommon.h"

#include "dialogs/ProgressPanel.h"
#include "medialibrary/MLNameAlert.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace kavio {

struct MLUICommon::State {
    QPointer<ProgressPanel> panel; // main thread only
};

namespace {

// Runs `block` on the main thread after everything posted there before.
void onMain(std::function<void()> block)
{
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

} // namespace

MLUICommon::MLUICommon()
    : state_(std::make_shared<State>())
{
}

MLUICommon::~MLUICommon()
{
    if (state_->panel) {
        state_->panel->performCloseModal();
        state_->panel->deleteLater();
    }
}

void MLUICommon::showProgress(std::function<void()> cancelAction)
{
    onMain([state = state_, cancelAction = std::move(cancelAction)]() mutable {
        if (state->panel)
            return;
        auto* panel = new ProgressPanel;
        panel->setWindowTitle(StringTable::text(StringTable::mediaLibrary, QStringLiteral("ML.ProcessFiles.Title")));
        panel->cancelButtonAction = std::move(cancelAction);
        state->panel = panel;
        panel->performShowModal();
    });
}

void MLUICommon::hideProgress()
{
    onMain([state = state_] {
        if (!state->panel)
            return;
        // The close is queued behind a show that has not run yet, so the
        // show turns into nothing or is closed at once; the panel goes after.
        state->panel->performCloseModal();
        state->panel->deleteLater();
        state->panel = nullptr;
    });
}

ProgressPanel* MLUICommon::progressPanel() const { return state_->panel; }

std::optional<QString> MLUICommon::askName(const QString& title, const QString& initialName) const
{
    MLNameAlert alert(title, initialName);
    return alert.ask();
}

} // namespace kavio
