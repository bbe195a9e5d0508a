// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ModalPanel.h"

#include <QVBoxLayout>

namespace kavio {

// Runs a dialog modally and sends its ways of closing through one path. Escape and the close
// button reach reject(), which calls the virtual cancelRequested(), whose default calls
// closePanel(). That ends in done(), not reject(), which would recurse without end.
ModalPanel::ModalPanel()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setWindowModality(Qt::ApplicationModal);
}

int ModalPanel::runModal() { return exec(); }

void ModalPanel::closePanel(int code) { done(code); }

void ModalPanel::setContentView(QWidget* view)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    resize(view->size());
}

void ModalPanel::cancelRequested() { closePanel(0); }

void ModalPanel::reject() { cancelRequested(); }

} // namespace kavio
