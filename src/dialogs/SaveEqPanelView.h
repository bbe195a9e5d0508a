// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace Ui {
class SaveEqPanelView;
}

namespace kavio {

// The save panel's content, from SaveEqPanelView.ui: the list of names, the name field and
// the Cancel and confirm buttons (neither takes focus on click).
class SaveEqPanelView : public QWidget {
public:
    SaveEqPanelView();
    ~SaveEqPanelView() override;

    QListWidget* tableView() const;
    QLineEdit* fileTextField() const;
    QPushButton* confirmButton() const;
    QPushButton* cancelButton() const;

private:
    std::unique_ptr<Ui::SaveEqPanelView> ui_;
};

} // namespace kavio
