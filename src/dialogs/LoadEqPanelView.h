// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <memory>

class QListWidget;
class QPushButton;

namespace Ui {
class LoadEqPanelView;
}

namespace kavio {

// The load panel's content, from LoadEqPanelView.ui: the list of names and
// the Cancel and confirm buttons (neither takes focus on click).
class LoadEqPanelView : public QWidget {
public:
    LoadEqPanelView();
    ~LoadEqPanelView() override;

    QListWidget* tableView() const;
    QPushButton* confirmButton() const;
    QPushButton* cancelButton() const;

private:
    std::unique_ptr<Ui::LoadEqPanelView> ui_;
};

} // namespace kavio
