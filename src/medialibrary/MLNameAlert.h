// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalPanel.h"

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kavio {

// Asks for a name: a title, one text field (300 x 24) and OK / Cancel.
// Built anew for each question. Main thread.
class MLNameAlert : public ModalPanel {
public:
    MLNameAlert(const QString& title, const QString& initialName);

    QLineEdit* field() const { return field_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // Runs the alert modally: the field's text, unchanged (possibly empty),
    // when confirmed; none when cancelled in any way.
    std::optional<QString> ask();

private:
    QLabel* title_;
    QLineEdit* field_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    bool confirmed_ = false;
};

} // namespace kavio
