// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLSelector.h"

#include "dialogs/OpenPanel.h"
#include "dialogs/SavePanel.h"
#include "platform/StringTable.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kavio {

namespace {
// Asks in a modal alert whether to open a library, create one or cancel, then runs the matching
// panel. Each panel reports through a handler that writes into a local optional, which stays empty
// when no path arrives. The result is read as soon as run() returns, so the handler has to be
// called before that.
QString ml(const char* key) { return StringTable::text(StringTable::mediaLibrary, QString::fromUtf8(key)); }
} // namespace

MLSelector::MLSelector(QString mlExtension, std::unique_ptr<OpenPanel> openPanel, std::unique_ptr<SavePanel> savePanel)
    : mlExtension_(std::move(mlExtension))
    , openPanel_(std::move(openPanel))
    , savePanel_(std::move(savePanel))
{
}

MLSelector::~MLSelector() = default;

std::optional<QString> MLSelector::selectLibrary()
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Information);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.setTextFormat(Qt::PlainText);
    alert.setText(ml("ML.SelectLibrary.Title"));
    alert.setInformativeText(ml("ML.SelectLibrary.Description"));
    QPushButton* choose = alert.addButton(ml("ML.SelectLibrary.Button.Choose"), QMessageBox::AcceptRole);
    QPushButton* create = alert.addButton(ml("ML.SelectLibrary.Button.Create"), QMessageBox::ActionRole);
    QPushButton* cancel = alert.addButton(ml("ML.Dialog.Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(choose);
    // Escape and closing the alert's window count as Cancel, so both end in the empty result
    // below.
    alert.setEscapeButton(cancel);
    alert.exec();
    // The buttons are told apart by pointer, because exec() gives no standard button value for
    // buttons added with a text of their own.
    if (alert.clickedButton() == choose)
        return chooseExisting();
    if (alert.clickedButton() == create)
        return createNew();
    return std::nullopt;
}

std::optional<QString> MLSelector::chooseExisting()
{
    // Without a panel the answer is the same as for a dismissed one.
    if (!openPanel_)
        return std::nullopt;
    std::optional<QString> chosen;
    openPanel_->setOnlyDirectorySelection(false);
    openPanel_->setAllowsMultipleSelection(false);
    openPanel_->setAllowedFileTypes({mlExtension_});
    openPanel_->setWindowTitle(ml("ML.OpenLibrary.Title"));
    openPanel_->selectedUrlHandler = nullptr;
    openPanel_->selectedHandler = [&chosen](const QStringList& paths) {
        // An empty list leaves the result empty; with multiple selection off, the first path is
        // the one wanted.
        if (!paths.isEmpty())
            chosen = paths.front();
    };
    openPanel_->run();
    // The handler refers to the local above and the panel outlives this call, so it must not stay
    // installed.
    openPanel_->selectedHandler = nullptr;
    return chosen;
}

std::optional<QString> MLSelector::createNew()
{
    if (!savePanel_)
        return std::nullopt;
    std::optional<QString> chosen;
    QFileDialog* panel = savePanel_->savePanel();
    panel->setWindowTitle(ml("ML.SaveLibrary.Title"));
    savePanel_->setFormats({{mlExtension_, ml("ML.SaveLibrary.FileType")}});
    // The accessory (format chooser, absolute-paths box) means nothing here.
    savePanel_->accessoryView()->hide();
    panel->selectFile(ml("ML.SaveLibrary.DefaultName"));
    savePanel_->completionHandler = [&chosen](const QString& path) { chosen = path; };
    savePanel_->run();
    // Cleared for the same reason as in chooseExisting(): the captured local ends with this call.
    savePanel_->completionHandler = nullptr;
    return chosen;
}

} // namespace kavio
