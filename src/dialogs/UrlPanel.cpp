// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UrlPanel.h"

#include "dialogs/UrlAddress.h"
#include "dialogs/UrlPanelView.h"
#include "platform/StringTable.h"
#include "settings/Config.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace kavio {

namespace {

QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

bool askResetConfirmation(QWidget* parent)
{
    QMessageBox box(QMessageBox::Warning, text("resetUrlHistoryTitleKey"), text("resetUrlHistoryTitleKey"),
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(text("resetUrlHistoryTextKey"));
    auto* ok = box.addButton(text("resetUrlHistoryOkButtonKey"), QMessageBox::AcceptRole);
    auto* cancel = box.addButton(text("resetUrlHistoryCancelButtonKey"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

} // namespace

UrlPanel::UrlPanel()
    : ModalPanel()
    , view_(new UrlPanelView)
    , confirmReset_(askResetConfirmation)
{
    // Titled only: Open and Cancel (or Escape) end it, no close box.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setContentView(view_);
    setClearPlaylistWhenAddItems(false);

    connect(view_->resetButton(), &QPushButton::clicked, this, [this] { resetAction(); });
    connect(view_->cancelButton(), &QPushButton::clicked, this, [this] { cancelAction(); });
    connect(view_->openButton(), &QPushButton::clicked, this, [this] { openAction(); });
    // Return in the address box opens it, as Open does.
    connect(view_->comboBox()->lineEdit(), &QLineEdit::returnPressed, this, [this] { openAction(); });
}

UrlPanel::~UrlPanel() = default;

void UrlPanel::setClearPlaylistWhenAddItems(bool clear)
{
    clearPlaylistWhenAddItems_ = clear;
    setWindowTitle(text(clear ? "openUrlTitleKey" : "addUrlTitleKey"));
}

void UrlPanel::addHistoryItems(const QStringList& items)
{
    for (const auto& item : items)
        view_->addToHistory(item);
}

QStringList UrlPanel::historyItems() const { return view_->historyItems(); }

void UrlPanel::useHistoryOf(Config& config, std::function<void(const QString&)> openAddress)
{
    // A history written before user-info was kept out of it may still
    // hold passwords: they are dropped as the list is read.
    if (config.urlRecentItems) {
        QStringList items;
        for (const QString& item : *config.urlRecentItems)
            items << UrlAddress::historyText(item);
        addHistoryItems(items);
    }
    setPanelCancelled([&config](const QStringList& history) { config.urlRecentItems = history; });
    setPanelFinished([&config, open = std::move(openAddress)](const QStringList& history, const QString& address) {
        config.urlRecentItems = history;
        if (open)
            open(address);
    });
}

void UrlPanel::openAction()
{
    // A Return reaches the address box twice (the combo box hands the key
    // its field left back to the field): the first one ends the panel.
    if (ended_)
        return;
    const QString typed = view_->comboBox()->currentText();
    if (typed.trimmed().isEmpty()) {
        ended_ = true;
        closePanel(1);
        return;
    }
    const auto address = UrlAddress::address(typed);
    if (!address) {
        view_->errorLabel()->setText(text("urlPanel.invalidAddress"));
        view_->errorLabel()->show();
        return;
    }
    ended_ = true;
    view_->addToHistory(UrlAddress::historyText(typed));
    if (panelFinished_)
        panelFinished_(historyItems(), *address);
    closePanel(1);
}

void UrlPanel::cancelAction()
{
    if (ended_)
        return;
    ended_ = true;
    if (panelCancelled_)
        panelCancelled_(historyItems());
    closePanel(0);
}

void UrlPanel::resetAction()
{
    if (!confirmReset_ || !confirmReset_(this))
        return;
    const QString typed = view_->comboBox()->currentText();
    view_->comboBox()->clear();
    view_->comboBox()->setEditText(typed);
}

void UrlPanel::cancelRequested() { cancelAction(); }

} // namespace kavio
