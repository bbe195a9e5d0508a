#pragma once

#include <QWidget>

#include <memory>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class SkinTabView;
}

namespace kavio {

// The preferences' Skins tab, from SkinTabView.ui: the list of installed
// skins, the selected skin's readme as plain text, and the install and
// uninstall buttons (the install button offers files or a folder through
// its menu). Only the controls; the preferences panel fills and wires
// them. Main thread.
class SkinTabView : public QWidget {
public:
    explicit SkinTabView(QWidget* parent = nullptr);
    ~SkinTabView() override;

    QPushButton* uninstallButton() const;
    QPlainTextEdit* skinDescriptionTextView() const;
    QListWidget* skinsTableView() const;
    QPushButton* installSkinsButton() const;

private:
    std::unique_ptr<Ui::SkinTabView> ui_;
};

} // namespace kavio
