// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/OnlineInfoPanelView.h"

#include "platform/StringTable.h"

#include "ui_OnlineInfoPanelView.h"

namespace kavio {

// Builds the stream info form, labels its Close button from the string table and exposes the
// widgets, leaving it to the panel to fill the fields and connect the button.
OnlineInfoPanelView::OnlineInfoPanelView()
    : ui_(std::make_unique<Ui::OnlineInfoPanelView>())
{
    ui_->setupUi(this);
    ui_->closeButton->setText(StringTable::text(StringTable::main, QStringLiteral("Common.Button.Close")));
}

// The generated form class is complete here, as unique_ptr needs to delete it.
OnlineInfoPanelView::~OnlineInfoPanelView() = default;

// The accessors return widgets that this view owns through Qt's parent tree, so the pointers end
// with the view. Member names, odd spellings included, are the form's object names; a rename has
// to be made in the form as well.
QLineEdit* OnlineInfoPanelView::pathTextField() const { return ui_->pathTextField; }
QLineEdit* OnlineInfoPanelView::stationTextField() const { return ui_->stationTextField; }
QLineEdit* OnlineInfoPanelView::websitetextField() const { return ui_->websitetextField; }
QLineEdit* OnlineInfoPanelView::playlingTextField() const { return ui_->playlingTextField; }
QLineEdit* OnlineInfoPanelView::genreTextField() const { return ui_->genreTextField; }
QLineEdit* OnlineInfoPanelView::serverTextField() const { return ui_->serverTextField; }
QLineEdit* OnlineInfoPanelView::contentTypeTextField() const { return ui_->contentTypeTextField; }
QLineEdit* OnlineInfoPanelView::streamNameTextField() const { return ui_->streamNameTextField; }
QLabel* OnlineInfoPanelView::artworkImageView() const { return ui_->artworkImageView; }
QPushButton* OnlineInfoPanelView::closeButton() const { return ui_->closeButton; }

} // namespace kavio
