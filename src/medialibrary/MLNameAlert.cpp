// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLNameAlert.h"

#include "dialogs/SelectorWrapper.h"
#include "platform/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavio {

namespace {
// Builds a small modal question and returns the typed name. The constructor lays out the widgets
// and ties the buttons to closePanel; ask() runs the panel and then reads the confirmed_ flag to
// tell OK from every other way of closing. The widgets start without a parent and get the alert as
// theirs through its layout.
QString ml(const char* key) { return StringTable::text(StringTable::mediaLibrary, QString::fromUtf8(key)); }
} // namespace

MLNameAlert::MLNameAlert(const QString& title, const QString& initialName)
    : title_(new QLabel)
    , field_(new QLineEdit)
    , okButton_(new QPushButton(ml("ML.Dialog.OK")))
    , cancelButton_(new QPushButton(ml("ML.Dialog.Cancel")))
{
    setWindowTitle(title);
    // The title is ours, the initial name may come from a library file:
    // both are shown as plain text.
    title_->setTextFormat(Qt::PlainText);
    title_->setText(title);
    field_->setFixedSize(300, 24);
    field_->setPlaceholderText(ml("ML.Dialog.EnterName"));
    field_->setText(initialName);
    okButton_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(field_);
    layout->addLayout(buttons);

    // The flag is set before the panel closes because ask() reads it as soon as runModal()
    // returns.
    SelectorWrapper::attach(okButton_, [this](QAbstractButton*) {
        confirmed_ = true;
        closePanel(1);
    });
    SelectorWrapper::attach(cancelButton_, [this](QAbstractButton*) { closePanel(0); });
    field_->setFocus();
}

std::optional<QString> MLNameAlert::ask()
{
    // Cleared for each run, so an earlier OK can't confirm a later question.
    confirmed_ = false;
    field_->setFocus();
    runModal();
    if (!confirmed_)
        return std::nullopt;
    return field_->text();
}

} // namespace kavio
