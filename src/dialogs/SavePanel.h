// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/SavePanelAccessoryView.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QFileDialog;

namespace kavio {

// One choice of the save panel's format chooser.
struct SavePanelFormat {
    QString extensionName; // without the dot, e.g. "m3u"
    QString description; // shown in the chooser
};

// The save chooser with a format chooser and an absolute-paths check box
// inserted below its file browser. Callers set the dialog's title and
// proposed name through savePanel(), may hide the check box and read its
// state in their completion handler. Used once: configured, run, dropped.
// Main thread only; the handler runs inside run().
class SavePanel {
public:
    using Format = SavePanelFormat;

    SavePanel();
    ~SavePanel();
    SavePanel(const SavePanel&) = delete;
    SavePanel& operator=(const SavePanel&) = delete;

    QFileDialog* savePanel() const { return savePanel_.get(); }
    SavePanelAccessoryView* accessoryView() const { return accessoryView_; }

    // The offered formats in order; assigning allows all their extensions
    // until the user picks one in the chooser, which narrows to that one.
    void setFormats(std::vector<Format> formats);
    const std::vector<Format>& formats() const { return formats_; }
    const QStringList& allowedFileTypes() const { return allowedFileTypes_; }

    // Called with the chosen path when the user confirms.
    std::function<void(const QString&)> completionHandler;

    // Runs the chooser modally. On confirm, a name whose extension is not
    // an allowed one gets the first allowed extension appended (so a save
    // never writes a file nothing will read back), then completionHandler
    // is called with the path. Cancel, Escape or the close button call
    // nothing.
    void run();

private:
    void formatSelected(int index);
    void setAllowedFileTypes(QStringList types);

    std::unique_ptr<QFileDialog> savePanel_;
    SavePanelAccessoryView* accessoryView_; // owned by the dialog
    std::vector<Format> formats_;
    QStringList allowedFileTypes_;
};

} // namespace kavio
