// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SavePanelAccessoryView.h"

#include "dialogs/SavePanel.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QVBoxLayout>

namespace kavio {

// Stacks the format chooser above the check box and passes the user's pick on as an index. That
// index is a position in the list last given to setFormats(), so the owner must keep its formats
// in the same order. The handler is read at each pick and may be set later.
SavePanelAccessoryView::SavePanelAccessoryView()
    : comboBox_(new QComboBox)
    , checkBox_(new QCheckBox(StringTable::text(StringTable::main, QStringLiteral("UseAbsolutePathCheckboxTitleKey"))))
{
    comboBox_->setEditable(false);
    checkBox_->setChecked(false);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(5);
    stack->setContentsMargins(5, 5, 5, 5);
    stack->addWidget(comboBox_);
    stack->addWidget(checkBox_);
    // Only the user's pick narrows the types, not the selection made when
    // the formats are assigned.
    connect(comboBox_, &QComboBox::activated, this, [this](int index) {
        if (selectedHandler)
            selectedHandler(index);
    });
}

// Clears first, so assigning again replaces the old entries. Selecting the first one from code
// does not emit activated, so selectedHandler stays quiet.
void SavePanelAccessoryView::setFormats(const std::vector<SavePanelFormat>& formats)
{
    comboBox_->clear();
    for (const auto& format : formats)
        comboBox_->addItem(format.description);
    comboBox_->setCurrentIndex(formats.empty() ? -1 : 0);
}

} // namespace kavio
