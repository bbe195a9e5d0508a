// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QStringList>

namespace kavio {

// The dialog of "Add to Library...": one list where files and folders are
// chosen together (several at once); choosing nothing takes the folder
// shown. The chosen paths go through the same import as files dropped on
// the library. Qt's own dialog, as the platform's can't choose files and
// folders at once.
//
// Main thread only.
class MLAddToLibraryDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit MLAddToLibraryDialog(QWidget* parent = nullptr);

    // What was chosen; empty until the dialog was accepted.
    const QStringList& chosenPaths() const { return chosen_; }

    // Selects entries of the folder shown by name, as clicks would.
    void selectEntries(const QStringList& names);

    void accept() override;

private:
    QStringList chosen_;
};

} // namespace kavio
