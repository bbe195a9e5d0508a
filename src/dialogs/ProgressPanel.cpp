// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ProgressPanel.h"

#include "dialogs/SelectorWrapper.h"
#include "platform/StringTable.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

namespace kavio {

// Keeps a modal progress panel whose show and close requests are posted to the panel's own thread
// and checked there against state_. The modal run starts only from created and is ended only from
// shown, by Cancel or by a posted close, whichever comes first. Nothing leads back from closed, so
// one panel serves one showing.
ProgressPanel::ProgressPanel()
    : indicator_(new QProgressBar)
    , cancelButton_(new QPushButton(StringTable::text(StringTable::main, QStringLiteral("Common.Button.Cancel"))))
{
    // Titled only: no close button, not resizable.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFixedSize(size);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    row->addWidget(indicator_, 1, Qt::AlignVCenter);
    row->addWidget(cancelButton_, 0, Qt::AlignVCenter);
    indicator_->setRange(0, 1);
    indicator_->setTextVisible(false);
    cancelButton_->setAutoDefault(false);
    cancelButton_->setFocusPolicy(Qt::TabFocus);
    SelectorWrapper::attach(cancelButton_, [this](QAbstractButton*) { cancelRequested(); });
}

// The action runs while the state is still shown. A close that the worker posts in response finds
// the panel closed already and does nothing.
void ProgressPanel::cancelRequested()
{
    if (state_ != State::shown)
        return;
    if (cancelButtonAction)
        cancelButtonAction();
    closeModalNow();
}

void ProgressPanel::performShowModal()
{
    // Queued even when called on the main thread, so the caller returns before the modal run
    // begins.
    QMetaObject::invokeMethod(
        this, [this] { showModalNow(); }, Qt::QueuedConnection);
}

void ProgressPanel::performCloseModal()
{
    QMetaObject::invokeMethod(
        this, [this] { closeModalNow(); }, Qt::QueuedConnection);
}

void ProgressPanel::showModalNow()
{
    if (state_ != State::created)
        return;
    // Set before runModal(), which blocks until the panel closes: Cancel and closeModalNow() act
    // on this state during the run.
    state_ = State::shown;
    indicator_->setRange(0, 0); // indeterminate: animates while shown
    runModal();
}

void ProgressPanel::closeModalNow()
{
    const State was = state_;
    // Recorded even when nothing is shown yet, which is what makes a later showModalNow() return
    // at once.
    state_ = State::closed;
    if (was != State::shown)
        return;
    indicator_->setRange(0, 1);
    closePanel(0);
}

} // namespace kavio
