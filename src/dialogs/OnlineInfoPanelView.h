// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class OnlineInfoPanelView;
}

namespace kavio {

// The stream info panel's content, from OnlineInfoPanelView.ui: read-only
// fields (which show their text as plain text), the logo and Close.
class OnlineInfoPanelView : public QWidget {
public:
    OnlineInfoPanelView();
    ~OnlineInfoPanelView() override;

    QLineEdit* pathTextField() const;
    QLineEdit* stationTextField() const;
    QLineEdit* websitetextField() const;
    QLineEdit* playlingTextField() const;
    QLineEdit* genreTextField() const;
    QLineEdit* serverTextField() const;
    QLineEdit* contentTypeTextField() const;
    QLineEdit* streamNameTextField() const;
    QLabel* artworkImageView() const;
    QPushButton* closeButton() const;

private:
    std::unique_ptr<Ui::OnlineInfoPanelView> ui_;
};

} // namespace kavio
