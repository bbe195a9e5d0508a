// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;

namespace kavio {

struct SavePanelFormat;

// The save panel's accessory below the file browser: a format chooser
// above a check box for writing absolute paths (off at creation). Created
// only by SavePanel. Main thread only.
class SavePanelAccessoryView : public QWidget {
public:
    SavePanelAccessoryView();

    QComboBox* comboBox() const { return comboBox_; }
    QCheckBox* checkBox() const { return checkBox_; }

    // Called with the index of the format the user picks.
    std::function<void(int)> selectedHandler;

    // Refills the chooser with the formats' descriptions and selects the
    // first; an empty list leaves it empty with nothing selected.
    void setFormats(const std::vector<SavePanelFormat>& formats);

private:
    QComboBox* comboBox_;
    QCheckBox* checkBox_;
};

} // namespace kavio
