// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace Ui {
class SearchItemPanelView;
}

namespace kavio {

// The search panel's content, from SearchItemPanelView.ui: the search
// field, the list of matching titles and Cancel. No behaviour of its own.
class SearchItemPanelView : public QWidget {
public:
    SearchItemPanelView();
    ~SearchItemPanelView() override;

    QLineEdit* searchTextField() const;
    QListWidget* tableView() const;
    QPushButton* cancelButton() const;

private:
    std::unique_ptr<Ui::SearchItemPanelView> ui_;
};

} // namespace kavio
