// SPDX-License-Identifier: GPL-3.0-or-later
#include "tageditor/MetadataPanelView.h"

#include "tageditor/EditableImageView.h"
#include "ui_MetadataPanelView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace kavio {

namespace {

// Builds the editor form and cleans up what the user types into it. An edit goes from a line
// edit's textEdited signal to controlTextDidChange, which looks for the apply box by its tag,
// switches it on and then passes the text through filterNumberText or limitText. Tags are numeric
// "tag" properties of the widgets, and a widget without one counts as 0. A new cover switches its
// box on through a handler instead of a tag.
int tagOf(const QObject* object)
{
    const QVariant tag = object->property("tag");
    return tag.isValid() ? tag.toInt() : 0;
}

// Stricter than QChar::isNumber, which also accepts characters such as ² or ½ that toInt cannot
// read. Empty text is refused.
bool isAsciiDecimal(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

const std::vector<int>& MetadataPanelView::digitalsTags()
{
    // Membership here sends a field to filterNumberText; a field whose tag is not listed is cut by
    // limitText instead.
    static const std::vector<int> tags{107, 110, 112, 111, 109, yearTag};
    return tags;
}

MetadataPanelView::MetadataPanelView(QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::MetadataPanelView>())
{
    ui_->setupUi(this);
    // The widgets exist only after setupUi. Qt's parent-child ownership deletes them, so these
    // pointers own nothing.
    artistCheckBox = ui_->artistCheckBox;
    titleCheckBox = ui_->titleCheckBox;
    albumCheckBox = ui_->albumCheckBox;
    albumArtistCheckBox = ui_->albumArtistCheckBox;
    commentsCheckBox = ui_->commentsCheckBox;
    genreCheckBox = ui_->genreCheckBox;
    yearCheckBox = ui_->yearCheckBox;
    trackCheckBox = ui_->trackCheckBox;
    totalTracksCheckBox = ui_->totalTracksCheckBox;
    diskCheckBox = ui_->diskCheckBox;
    totalDiscsCheckBox = ui_->totalDiscsCheckBox;
    bpmCheckBox = ui_->bpmCheckBox;
    artworkCheckBox = ui_->artworkCheckBox;
    compilationCheckBox = ui_->compilationCheckBox;
    artistTextField = ui_->artistTextField;
    titleTextField = ui_->titleTextField;
    albumTextField = ui_->albumTextField;
    albumArtistTextField = ui_->albumArtistTextField;
    commentsTextField = ui_->commentsTextField;
    genreComboBox = ui_->genreComboBox;
    yearTextField = ui_->yearTextField;
    trackTextField = ui_->trackTextField;
    totalTracksTextField = ui_->totalTracksTextField;
    diskTextField = ui_->diskTextField;
    totalDiscsTextField = ui_->totalDiscsTextField;
    bpmTextField = ui_->bpmTextField;
    artworkImageView = ui_->artworkImageView;
    fileFactsLabel = ui_->fileFactsLabel;
    filePathField = ui_->filePathField;
    okButton = ui_->okButton;
    cancelButton = ui_->cancelButton;

    // The typed text is what is stored: the genre list neither completes
    // nor collects what the user types.
    genreComboBox->setInsertPolicy(QComboBox::NoInsert);
    genreComboBox->setCompleter(nullptr);
    // The genre's line edit carries the combo box's tag so the input rules
    // find the combo box through it.
    genreComboBox->lineEdit()->setProperty("tag", tagOf(genreComboBox));

    // The genre's line edit is a child of its combo box, so this search misses it and it is
    // connected separately below. textEdited fires for typing but not for setText, so filling the
    // form from code switches no apply box on.
    for (QLineEdit* field : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    }
    connect(genreComboBox->lineEdit(), &QLineEdit::textEdited, this, [this] { controlTextDidChange(genreComboBox); });

    // The QPointer turns null once the view is gone, so a late call of the handler does nothing.
    const QPointer<MetadataPanelView> self(this);
    artworkImageView->imageChangedHandler = [self] {
        if (self) {
            self->artworkCheckBox->setChecked(true);
        }
    };
    connect(cancelButton, &QPushButton::clicked, this, &MetadataPanelView::cancelButtonPressed);
}

MetadataPanelView::~MetadataPanelView() = default;

// Counts whole code points, so a numeric character made of two UTF-16 units is neither split nor
// counted twice. For a number field "12a345" becomes "123", "999" becomes "255" and "007" stays as
// typed.
QString MetadataPanelView::filterNumberText(const QString& text, bool isYear)
{
    const qsizetype keep = isYear ? 4 : 3;
    QString result;
    qsizetype kept = 0;
    for (const char32_t c : text.toUcs4()) {
        if (kept == keep) {
            break;
        }
        if (QChar::isNumber(c)) {
            result.append(QString::fromUcs4(&c, 1));
            ++kept;
        }
    }
    if (isAsciiDecimal(result)) {
        const int limit = isYear ? maxYear : maxValue;
        if (result.toInt() > limit) {
            result = QString::number(limit);
        }
    }
    return result;
}

QString MetadataPanelView::limitText(const QString& text)
{
    if (text.size() <= maxTextLength) {
        return text; // never more clusters than code units
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    // Each boundary found ends one cluster. A text of 256 code units with one two-unit emoji has
    // 255 clusters, so it comes back whole.
    while (finder.toNextBoundary() != -1) {
        if (++clusters == maxTextLength) {
            return text.left(finder.position());
        }
    }
    return text;
}

void MetadataPanelView::controlTextDidChange(QWidget* field)
{
    if (!field) {
        return;
    }
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    if (field == genreComboBox) {
        edit = genreComboBox->lineEdit();
    } else if (!edit || edit->parentWidget() != this) {
        return;
    }
    const int tag = tagOf(field);
    // The search ends at the first widget with the tag, checkable or not. The field carries that
    // tag too, so its apply box must come before it among the children.
    for (QObject* child : children()) {
        if (!child->isWidgetType() || tagOf(child) != tag) {
            continue;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(child);
            button && button->isCheckable() && !button->isChecked()) {
            button->setChecked(true);
        }
        break;
    }
    const auto& digitals = digitalsTags();
    const QString text = edit->text();
    QString result;
    if (std::find(digitals.begin(), digitals.end(), tag) != digitals.end()) {
        result = filterNumberText(text, tag == yearTag);
    } else {
        result = limitText(text);
    }
    // Setting the text moves the cursor to the end, so text that already fits is left alone.
    if (result != text) {
        edit->setText(result);
    }
}

void MetadataPanelView::cancelButtonPressed()
{
    // For a dialog, done(0) also ends a running exec() with that code; another kind of window can
    // only be closed.
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
        dialog->done(0);
    } else {
        window()->close();
    }
}

} // namespace kavio
