// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace kavio {

class OpenPanel;
class SavePanel;

// Lets the user choose an existing library file or name a new one, when the
// program is started with the Alt key held. Main thread; the alert and the
// panels are modal.
class MLSelector {
public:
    MLSelector(QString mlExtension, std::unique_ptr<OpenPanel> openPanel, std::unique_ptr<SavePanel> savePanel);
    ~MLSelector();
    MLSelector(const MLSelector&) = delete;
    MLSelector& operator=(const MLSelector&) = delete;

    const QString& mlExtension() const { return mlExtension_; }

    // Asks Choose / Create / Cancel, then runs the open or the save panel.
    // The path of the chosen or to-be-created file (the file comes into
    // being when the library opens it); none for every way of dismissing
    // the alert or a panel other than confirming.
    std::optional<QString> selectLibrary();

private:
    std::optional<QString> chooseExisting();
    std::optional<QString> createNew();

    QString mlExtension_;
    std::unique_ptr<OpenPanel> openPanel_;
    std::unique_ptr<SavePanel> savePanel_;
};

} // namespace kavio
