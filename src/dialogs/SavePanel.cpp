// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SavePanel.h"

#include "dialogs/FileTypeFilter.h"
#include "platform/StringTable.h"

#include <QFileDialog>
#include <QGridLayout>

namespace kavio {

// Wraps a file dialog whose name filter and default suffix follow the chosen format. Both
// setFormats() and a pick in the accessory's chooser end in setAllowedFileTypes(), which keeps the
// list that run() later uses to complete the file name. The dialog's layout takes ownership of the
// accessory for it.
SavePanel::SavePanel()
    : savePanel_(std::make_unique<QFileDialog>())
    , accessoryView_(new SavePanelAccessoryView)
{
    QFileDialog& panel = *savePanel_;
    // The accessory lives inside the dialog's own layout, which only the
    // toolkit's widget-based dialog has.
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setSizeGripEnabled(true);
    panel.selectFile(StringTable::text(StringTable::main, QStringLiteral("NewPlaylistLabelKey")));
    // rowCount() is the first free row, so the accessory lands below the existing ones and spans
    // the full width.
    if (auto* grid = qobject_cast<QGridLayout*>(panel.layout()))
        grid->addWidget(accessoryView_, grid->rowCount(), 0, 1, grid->columnCount());
    else
        panel.layout()->addWidget(accessoryView_);
    accessoryView_->selectedHandler = [this](int index) { formatSelected(index); };
    setAllowedFileTypes({});
}

SavePanel::~SavePanel() = default;

// formats_ is stored first because setAllowedFileTypes() looks up descriptions in it. With "m3u"
// and "pls" offered, both are allowed and "m3u" is the default suffix, until the user picks one.
void SavePanel::setFormats(std::vector<Format> formats)
{
    formats_ = std::move(formats);
    QStringList types;
    for (const auto& format : formats_)
        types << format.extensionName;
    setAllowedFileTypes(types);
    accessoryView_->setFormats(formats_);
}

// An index outside formats_, such as -1 for no selection, leaves the types as they are.
void SavePanel::formatSelected(int index)
{
    if (index < 0 || index >= static_cast<int>(formats_.size()))
        return;
    setAllowedFileTypes({formats_[static_cast<std::size_t>(index)].extensionName});
}

void SavePanel::setAllowedFileTypes(QStringList types)
{
    allowedFileTypes_ = std::move(types);
    QString label = StringTable::text(StringTable::main, QStringLiteral("OpenPanel.Filter.Files"));
    // Only a single allowed type takes its format's description as the label; none or several keep
    // the general one.
    if (allowedFileTypes_.size() == 1)
        for (const auto& format : formats_)
            if (format.extensionName == allowedFileTypes_.front())
                label = format.description;
    savePanel_->setNameFilter(fileTypeFilter(label, allowedFileTypes_));
    savePanel_->setDefaultSuffix(allowedFileTypes_.isEmpty() ? QString() : allowedFileTypes_.front());
}

void SavePanel::run()
{
    if (savePanel_->exec() != QDialog::Accepted)
        return;
    const QStringList files = savePanel_->selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return;
    const QString path = withAllowedExtension(files.front(), allowedFileTypes_);
    if (completionHandler)
        completionHandler(path);
}

} // namespace kavio
