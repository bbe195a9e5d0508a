// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class MetadataPanelView;
}

namespace kavio {

class EditableImageView;

// The content of the tag editor panel, laid out in MetadataPanelView.ui:
// each field with its apply box, the compilation box, the artwork view, the
// files' technical facts and path, and OK and Cancel. Each field and its apply box carry the same "tag" property;
// typing into a field switches the first direct child with that tag (its
// apply box) on. The year keeps at most four numeric characters (at most
// 9999), the other number fields three (at most 255), the text fields 255
// characters as the user sees them. Cancel ends the window's modal run with
// code 0. Main thread only.
class MetadataPanelView : public QWidget {
    Q_OBJECT
public:
    explicit MetadataPanelView(QWidget* parent = nullptr);
    ~MetadataPanelView() override;

    static constexpr int yearTag = 106;
    static constexpr int maxValue = 255;
    static constexpr int maxYear = 9999;
    static constexpr int maxTextLength = 255;
    // The tags of the number fields and of the year.
    static const std::vector<int>& digitalsTags();

    // What a number field (or the year, `isYear`) keeps of `text`: its
    // numeric characters, at most four for the year and three otherwise, a
    // whole decimal number above the limit replaced by the limit.
    static QString filterNumberText(const QString& text, bool isYear);
    // `text` cut to its first `maxTextLength` grapheme clusters.
    static QString limitText(const QString& text);

    // The input handling of a field the user has edited (`field` is a
    // QLineEdit or the genre combo box; other objects are ignored).
    void controlTextDidChange(QWidget* field);

    void cancelButtonPressed();

    QCheckBox* artistCheckBox = nullptr;
    QCheckBox* titleCheckBox = nullptr;
    QCheckBox* albumCheckBox = nullptr;
    QCheckBox* albumArtistCheckBox = nullptr;
    QCheckBox* commentsCheckBox = nullptr;
    QCheckBox* genreCheckBox = nullptr;
    QCheckBox* yearCheckBox = nullptr;
    QCheckBox* trackCheckBox = nullptr;
    QCheckBox* totalTracksCheckBox = nullptr;
    QCheckBox* diskCheckBox = nullptr;
    QCheckBox* totalDiscsCheckBox = nullptr;
    QCheckBox* bpmCheckBox = nullptr;
    QCheckBox* artworkCheckBox = nullptr;
    QCheckBox* compilationCheckBox = nullptr;

    QLineEdit* artistTextField = nullptr;
    QLineEdit* titleTextField = nullptr;
    QLineEdit* albumTextField = nullptr;
    QLineEdit* albumArtistTextField = nullptr;
    QLineEdit* commentsTextField = nullptr;
    QComboBox* genreComboBox = nullptr;
    QLineEdit* yearTextField = nullptr;
    QLineEdit* trackTextField = nullptr;
    QLineEdit* totalTracksTextField = nullptr;
    QLineEdit* diskTextField = nullptr;
    QLineEdit* totalDiscsTextField = nullptr;
    QLineEdit* bpmTextField = nullptr;

    EditableImageView* artworkImageView = nullptr;
    // The technical facts of the edited files (codec, bit depth, sample
    // rate, channels, bit rate, length, size) and their path; read only.
    QLabel* fileFactsLabel = nullptr;
    QLineEdit* filePathField = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    std::unique_ptr<Ui::MetadataPanelView> ui_;
};

} // namespace kavio
