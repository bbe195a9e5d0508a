// SPDX-License-Identifier: GPL-3.0-or-later
#include "tageditor/MetadataPanelView.h"

#include "tageditor/MetadataPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using kavio::MetadataPanel;
using kavio::MetadataPanelView;

namespace {

// Checks the tag editor's form from both sides: the static text filters called directly, and the
// live widgets driven by key clicks and the clipboard. fieldsOf pairs each editable field with its
// apply box, so the typing test and the child order test walk the same table, and editOf finds the
// line edit that takes the keys. Tests build their own view or panel, so no widget state passes
// between them; the clipboard is shared, and the paste test sets it before use.
struct FieldAndBox {
    const char* name;
    QWidget* field;
    QCheckBox* box;
};

std::vector<FieldAndBox> fieldsOf(MetadataPanelView& v)
{
    return {
        {"artist", v.artistTextField, v.artistCheckBox},
        {"title", v.titleTextField, v.titleCheckBox},
        {"album", v.albumTextField, v.albumCheckBox},
        {"album artist", v.albumArtistTextField, v.albumArtistCheckBox},
        {"comments", v.commentsTextField, v.commentsCheckBox},
        {"genre", v.genreComboBox, v.genreCheckBox},
        {"year", v.yearTextField, v.yearCheckBox},
        {"track", v.trackTextField, v.trackCheckBox},
        {"total tracks", v.totalTracksTextField, v.totalTracksCheckBox},
        {"disc", v.diskTextField, v.diskCheckBox},
        {"total discs", v.totalDiscsTextField, v.totalDiscsCheckBox},
        {"bpm", v.bpmTextField, v.bpmCheckBox},
    };
}

// The genre row holds a combo box, so keys must go to its inner line edit. A widget of neither
// type gives null.
QLineEdit* editOf(QWidget* field)
{
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        return combo->lineEdit();
    }
    return qobject_cast<QLineEdit*>(field);
}

} // namespace

TEST(MetadataPanelView, NumberFieldsKeepShortNumericTexts)
{
    struct Case {
        const char* input;
        bool isYear;
        const char* expected;
    };
    // Non-numeric characters go first, then the length is cut to four for a year and three
    // otherwise, then the 255 limit applies to non-years. So "0300" becomes "030", which is 30 and
    // stays, while "999" becomes "255".
    const Case cases[] = {
        {"2a0b1c9", true, "2019"},
        {"20195", true, "2019"},
        {"99999", true, "9999"},
        {"0300", false, "030"},
        {"999", false, "255"},
        {"256", false, "255"},
        {"255", false, "255"},
        {"-5", false, "5"},
        {"+ 1 2", false, "12"},
        {"", false, ""},
        {"abc", true, ""},
        // Numeric characters of other scripts are kept, and not limited (not a decimal number).
        {"\u0669\u0669\u0669\u0669", false, "\u0669\u0669\u0669"},
        {"\u00bd7", false, "\u00bd7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(MetadataPanelView::filterNumberText(QString::fromUtf8(c.input), c.isYear).toStdString(), c.expected);
    }
}

TEST(MetadataPanelView, TextsAreCutTo255CharactersAsTheUserSeesThem)
{
    EXPECT_EQ(MetadataPanelView::limitText(QString(300, u'x')), QString(255, u'x'));
    EXPECT_EQ(MetadataPanelView::limitText(QString(255, u'x')), QString(255, u'x'));
    // e + combining acute: two code units, one character.
    QString accented;
    for (int i = 0; i < 300; ++i) {
        accented += QStringLiteral("e\u0301");
    }
    // 255 visible characters of two code units each make 510 units; a cut at 255 units would split
    // a letter from its accent.
    EXPECT_EQ(MetadataPanelView::limitText(accented), accented.left(510));
    QString emoji;
    for (int i = 0; i < 200; ++i) {
        emoji += QString::fromUtf8("\xF0\x9F\x8E\xB5"); // a surrogate pair
    }
    // 200 emoji take 400 code units but count as 200 characters, so nothing is cut.
    EXPECT_EQ(MetadataPanelView::limitText(emoji), emoji);
}

TEST(MetadataPanelView, TypingSwitchesEachFieldsApplyBoxOn)
{
    MetadataPanelView view;
    view.show();
    for (const auto& row : fieldsOf(view)) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.box->isChecked());
        // Digits pass the number filter as well as the free text fields, and "123" stays under the
        // 255 limit.
        QTest::keyClicks(editOf(row.field), QStringLiteral("1"));
        EXPECT_TRUE(row.box->isChecked());
        QTest::keyClicks(editOf(row.field), QStringLiteral("2"));
        EXPECT_TRUE(row.box->isChecked());
        // A box the user has cleared must come back on with the next key, not just with the first
        // edit.
        row.box->setChecked(false);
        QTest::keyClicks(editOf(row.field), QStringLiteral("3"));
        EXPECT_TRUE(row.box->isChecked());
    }
    // Changes made by the program are not typing.
    view.artistCheckBox->setChecked(false);
    // QLineEdit::setText emits textChanged but not textEdited, the difference this check relies
    // on.
    view.artistTextField->setText(QStringLiteral("set"));
    EXPECT_FALSE(view.artistCheckBox->isChecked());
}

TEST(MetadataPanelView, TypedAndPastedTextsFollowTheFieldRules)
{
    MetadataPanelView view;
    view.show();
    QTest::keyClicks(view.yearTextField, QStringLiteral("2a0b1c9"));
    EXPECT_EQ(view.yearTextField->text(), QStringLiteral("2019"));
    QTest::keyClicks(view.yearTextField, QStringLiteral("5"));
    EXPECT_EQ(view.yearTextField->text(), QStringLiteral("2019"));
    QTest::keyClicks(view.trackTextField, QStringLiteral("0300"));
    EXPECT_EQ(view.trackTextField->text(), QStringLiteral("030"));
    view.diskTextField->clear();
    // The limit works while typing: "9" and "99" stay, and the third 9 turns the text into "255".
    QTest::keyClicks(view.diskTextField, QStringLiteral("999"));
    EXPECT_EQ(view.diskTextField->text(), QStringLiteral("255"));

    QApplication::clipboard()->setText(QStringLiteral("-5"));
    view.bpmTextField->paste();
    EXPECT_EQ(view.bpmTextField->text(), QStringLiteral("5"));

    QApplication::clipboard()->setText(QString(300, u'c'));
    view.commentsTextField->paste();
    EXPECT_EQ(view.commentsTextField->text(), QString(255, u'c'));
    // A paste counts as a user edit, so it ticks the box as typing does.
    EXPECT_TRUE(view.commentsCheckBox->isChecked());

    // The clipboard still holds the 300 letters set above.
    view.genreComboBox->lineEdit()->paste();
    EXPECT_EQ(view.genreComboBox->currentText(), QString(255, u'c'));
}

TEST(MetadataPanelView, GenreBoxNeitherCompletesNorInserts)
{
    MetadataPanel panel;
    auto* genre = panel.view()->genreComboBox;
    EXPECT_EQ(genre->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(genre->completer(), nullptr);
    ASSERT_EQ(genre->count(), 214);
    EXPECT_EQ(genre->itemText(0), QStringLiteral("A capella"));
    EXPECT_EQ(genre->itemText(202), QStringLiteral("World Music"));
    // The last eleven repeat names that occur earlier.
    for (int i = 203; i < 214; ++i) {
        // findText returns the first match, so a name found only among the last eleven would give
        // its own index, 203 or more, and fail.
        EXPECT_LT(genre->findText(genre->itemText(i)), 203) << genre->itemText(i).toStdString();
    }
    EXPECT_TRUE(genre->currentText().isEmpty());

    panel.show();
    genre->setFocus();
    // An unfinished word shows both faults: completion would add letters to it, and an inserting
    // policy would make Return add a 215th entry.
    QTest::keyClicks(genre->lineEdit(), QStringLiteral("Roc"));
    QTest::keyClick(genre->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(genre->currentText(), QStringLiteral("Roc"));
    EXPECT_EQ(genre->count(), 214);
}

TEST(MetadataPanelView, ButtonsDoNotTakeTheFocusOnClick)
{
    MetadataPanelView view;
    for (QPushButton* button : {view.okButton, view.cancelButton}) {
        // Tests the single bit, because StrongFocus and WheelFocus include ClickFocus too.
        EXPECT_FALSE(button->focusPolicy() & Qt::ClickFocus) << button->objectName().toStdString();
    }
    for (QCheckBox* box : view.findChildren<QCheckBox*>()) {
        EXPECT_FALSE(box->focusPolicy() & Qt::ClickFocus) << box->objectName().toStdString();
    }
}

TEST(MetadataPanelView, EveryApplyBoxComesBeforeItsFieldAndTagsAreUnique)
{
    MetadataPanelView view;
    std::map<int, std::vector<QObject*>> byTag;
    for (QObject* child : view.children()) {
        const QVariant tag = child->property("tag");
        // Children without the property, such as a layout, give an invalid variant and are
        // skipped.
        if (tag.isValid()) {
            byTag[tag.toInt()].push_back(child);
        }
    }
    for (const auto& row : fieldsOf(view)) {
        SCOPED_TRACE(row.name);
        const int tag = row.field->property("tag").toInt();
        // toInt() gives 0 for a missing property, so a zero here means the field has no tag.
        ASSERT_NE(tag, 0);
        // Exactly two children may share a tag; a third would mean that another row uses the same
        // number.
        ASSERT_EQ(byTag[tag].size(), 2u);
        EXPECT_EQ(byTag[tag][0], row.box);
        EXPECT_EQ(byTag[tag][1], row.field);
    }
    EXPECT_EQ(view.yearTextField->property("tag").toInt(), MetadataPanelView::yearTag);
}
