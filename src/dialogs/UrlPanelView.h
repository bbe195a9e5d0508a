// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace Ui {
class UrlPanelView;
}

namespace kavio {

// The URL panel's content, from UrlPanelView.ui: the editable address box
// with its history list (no automatic inserting, no completer), a line for
// a refused address, and Open, Reset and Cancel (none takes focus on
// click, so pressing one never ends an edit in the box). Main thread.
class UrlPanelView : public QWidget {
public:
    UrlPanelView();
    ~UrlPanelView() override;

    QComboBox* comboBox() const;
    QLabel* errorLabel() const;
    QPushButton* openButton() const;
    QPushButton* resetButton() const;
    QPushButton* cancelButton() const;

    // The history entries in list order.
    QStringList historyItems() const;
    // Appends `text` to the history unless it is empty or already there
    // (exact, case-sensitive comparison).
    void addToHistory(const QString& text);

private:
    std::unique_ptr<Ui::UrlPanelView> ui_;
};

} // namespace kavio
