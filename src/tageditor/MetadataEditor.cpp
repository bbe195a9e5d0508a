// SPDX-License-Identifier: GPL-3.0-or-later
#include "tageditor/MetadataEditor.h"

#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "platform/log/Logger.h"
#include "tageditor/MetadataPanel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace kavio {

namespace {

// Runs one round of tag editing: read the files, perhaps ask, show the panel, save the
// differences. edit() keeps what it read in readItems_ and gives the panel a copy, so saveItems()
// can later compare each returned item with the one at the same index. The panel calls back into
// saveItems() while it is still running modally, so saving happens inside runModal(). The order of
// the items must therefore stay the same from reading to saving.
const Logger& log()
{
    static const Logger logger{"MetadataEditor"};
    return logger;
}

// Made anew for each use; a value set on the temporary is handed to the settings store when it is
// destroyed at the end of the statement.
QSettings userDefaults() { return QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio")); }

QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

} // namespace

MetadataEditor::MetadataEditor(TagLibWrapper tagLibWrapper, std::function<void()> completion,
                               QString doNotShowEditWarningKey)
    : tagLibWrapper_(tagLibWrapper)
    , completion_(std::move(completion))
    , doNotShowEditWarningKey_(std::move(doNotShowEditWarningKey))
{
}

std::vector<TagLibItem> MetadataEditor::readItems(const QStringList& paths) const
{
    std::vector<TagLibItem> items;
    items.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) {
        items.push_back(tagLibWrapper_.getItemInfo(path));
    }
    return items;
}

bool MetadataEditor::shouldAskBeforeEditing(std::size_t count) const
{
    // The settings are read only for two or more items; a key never stored counts as false, so the
    // question is asked.
    return count >= 2 && !userDefaults().value(doNotShowEditWarningKey_, false).toBool();
}

bool MetadataEditor::confirmMultipleItems() const
{
    QMessageBox alert(QMessageBox::Warning, QString(), text("MultipleItemsEditTitleKey"));
    alert.setObjectName(QStringLiteral("MultipleItemsEditAlert"));
    auto* doNotAsk = new QCheckBox(text("DoNotAskAgainTitleKey"), &alert);
    alert.setCheckBox(doNotAsk);
    QPushButton* yes = alert.addButton(text("MultipleItemsEditYesButtonTitleKey"), QMessageBox::AcceptRole);
    QPushButton* cancel = alert.addButton(text("MultipleItemsEditCancelButtonTitleKey"), QMessageBox::RejectRole);
    alert.setDefaultButton(yes);
    // Makes Escape and closing the box count as Cancel.
    alert.setEscapeButton(cancel);
    alert.exec();
    if (alert.clickedButton() != yes) {
        return false;
    }
    // Stored only after Yes, so ticking the box and then cancelling doesn't silence later
    // questions.
    userDefaults().setValue(doNotShowEditWarningKey_, doNotAsk->isChecked());
    return true;
}

void MetadataEditor::edit(const QStringList& paths)
{
    MetadataPanel panel;
    // Capturing `this` works because runModal() below returns before edit() does. Cancelling never
    // reaches this callback.
    panel.completion = [this](std::vector<TagLibItem>& items) { saveItems(items); };
    readItems_ = readItems(paths);
    panel.setItems(readItems_);
    if (shouldAskBeforeEditing(readItems_.size()) && !confirmMultipleItems()) {
        return;
    }
    panel.runModal();
}

QStringList MetadataEditor::saveItems(const std::vector<TagLibItem>& items)
{
    QStringList failed;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TagLibItem& item = items[i];
        // An item without a counterpart in readItems_ can't be compared and is saved.
        if (i < readItems_.size() && item == readItems_[i]) {
            continue;
        }
        // A failure is noted and the loop goes on, so one unwritable file doesn't keep the others
        // from being saved.
        if (!tagLibWrapper_.saveItem(item)) {
            failed.append(item.path.value_or(QString()));
        }
    }
    if (!failed.isEmpty()) {
        log().error("Can't save the tags of %d files", {failed.size()});
        QStringList names;
        for (const QString& path : failed) {
            names.append(QFileInfo(path).fileName());
        }
        QMessageBox alert(QMessageBox::Warning, QString(),
                          StringTable::format(StringTable::main, QStringLiteral("MetadataSaveFailedKey"),
                                              names.join(QStringLiteral("\n"))));
        alert.setObjectName(QStringLiteral("MetadataSaveFailedAlert"));
        alert.exec();
    }
    // Reached even when nothing differed or some saves failed, and only after the warning is
    // closed. An empty function is allowed and skipped.
    if (completion_) {
        completion_();
    }
    return failed;
}

} // namespace kavio
