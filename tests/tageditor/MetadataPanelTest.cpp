// SPDX-License-Identifier: GPL-3.0-or-later
#include "tageditor/MetadataPanel.h"

#include "platform/StringTable.h"
#include "tageditor/EditableImageView.h"
#include "tageditor/MetadataPanelView.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using kavio::MetadataPanel;
using kavio::TagLibItem;

namespace {

// Exercises the tag panel on items built in memory with made-up paths, so no audio file is read or
// written. Items go in through setItems, which shows a value only where they all agree, and come
// back through applyChanges or the completion callback. Each ordinary field has an apply box, and
// only a ticked one lets the field replace the item's value. The compilation box has no such
// partner: a click on it marks it as changed.
TagLibItem item(const char* path)
{
    TagLibItem i;
    i.path = QString::fromUtf8(path);
    return i;
}

// Gives an encoded 8 x 8 picture of one colour; the common-picture test expects that size.
QByteArray pictureBytes(const char* format, Qt::GlobalColor color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The compilation box is left out on purpose, as it holds a value itself and doesn't switch
// another field on.
std::vector<QCheckBox*> applyBoxes(kavio::MetadataPanelView& v)
{
    return {v.artistCheckBox,     v.titleCheckBox, v.albumCheckBox,  v.albumArtistCheckBox, v.commentsCheckBox,
            v.genreCheckBox,      v.yearCheckBox,  v.trackCheckBox,  v.totalTracksCheckBox, v.diskCheckBox,
            v.totalDiscsCheckBox, v.bpmCheckBox,   v.artworkCheckBox};
}

} // namespace

TEST(MetadataPanel, ShowsTheValuesAllItemsShare)
{
    TagLibItem a = item("/a.flac");
    TagLibItem b = item("/b.flac");
    a.artist = b.artist = QStringLiteral("Same");
    a.title = QStringLiteral("One");
    b.title = QStringLiteral("Two");
    // As code points these differ: U+00E9 on one side, e followed by U+0301 on the other. A plain
    // string comparison would call them different and blank the field, so they must be compared as
    // equivalent text. The composed form is the one expected in the field.
    a.album = QStringLiteral("Caf\u00e9"); // composed
    b.album = QStringLiteral("Cafe\u0301"); // decomposed: the same text
    a.genre = b.genre = QStringLiteral("Jazz");
    a.comment = std::nullopt; // nil first: none
    b.comment = QStringLiteral("c");
    a.albumArtist = QStringLiteral("x"); // nil later: none
    a.trackNumber = b.trackNumber = 7;
    // Numbers follow the same rule as text: discs 1 and 2 differ and leave the field blank, while
    // the shared track 7 is shown.
    a.discNumber = 1;
    b.discNumber = 2;
    a.bpm = b.bpm = 120;
    a.date = b.date = QStringLiteral("2001");
    a.albumImageData = pictureBytes("PNG", Qt::red); // one picture and none: no common picture

    MetadataPanel panel;
    auto& v = *panel.view();
    panel.setItems({a, b});
    EXPECT_EQ(v.artistTextField->text(), QStringLiteral("Same"));
    EXPECT_EQ(v.titleTextField->text(), QString());
    EXPECT_EQ(v.albumTextField->text(), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(v.commentsTextField->text(), QString());
    EXPECT_EQ(v.albumArtistTextField->text(), QString());
    EXPECT_EQ(v.genreComboBox->currentText(), QStringLiteral("Jazz"));
    EXPECT_EQ(v.yearTextField->text(), QStringLiteral("2001"));
    EXPECT_EQ(v.trackTextField->text(), QStringLiteral("7"));
    EXPECT_EQ(v.diskTextField->text(), QString());
    EXPECT_EQ(v.bpmTextField->text(), QStringLiteral("120"));
    EXPECT_TRUE(v.artworkImageView->image().isNull());
    // Filling the fields must not tick any box. Otherwise a plain OK would write every field, the
    // blank ones included, over values that merely differ between the files.
    for (QCheckBox* box : applyBoxes(v)) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Edit tags of 2 files"));
    EXPECT_EQ(panel.tagLibItems().size(), 2u);
}

TEST(MetadataPanel, ACommonPictureIsShownAndItsApplyBoxStaysOff)
{
    TagLibItem a = item("/a.mp3");
    a.albumImageData = pictureBytes("PNG", Qt::blue);
    // Copying the item copies its picture bytes too, so both items hold the same picture and only
    // the paths differ.
    TagLibItem b = a;
    b.path = QStringLiteral("/b.mp3");
    MetadataPanel panel;
    panel.setItems({a, b});
    EXPECT_EQ(panel.view()->artworkImageView->image().size(), QSize(8, 8));
    EXPECT_FALSE(panel.view()->artworkCheckBox->isChecked());
    // A later change of the picture switches the box on.
    panel.view()->artworkImageView->setImage(QImage());
    EXPECT_TRUE(panel.view()->artworkCheckBox->isChecked());
}

TEST(MetadataPanel, CompilationStateOfTheItems)
{
    using V = std::optional<QString>;
    struct Case {
        const char* name;
        std::vector<V> values;
        Qt::CheckState state;
    };
    // In these rows, all "1" gives a checked box, "1" next to "0" or nil gives the mixed state,
    // and no "1" at all gives an unchecked box. "yes" is not taken as true, and an empty selection
    // is unchecked.
    const Case cases[] = {
        {"none", {}, Qt::Unchecked},
        {"1 1", {QStringLiteral("1"), QStringLiteral("1")}, Qt::Checked},
        {"1 nil", {QStringLiteral("1"), std::nullopt}, Qt::PartiallyChecked},
        {"nil 1", {std::nullopt, QStringLiteral("1")}, Qt::PartiallyChecked},
        {"nil nil", {std::nullopt, std::nullopt}, Qt::Unchecked},
        {"0 0", {QStringLiteral("0"), QStringLiteral("0")}, Qt::Unchecked},
        {"1 0", {QStringLiteral("1"), QStringLiteral("0")}, Qt::PartiallyChecked},
        {"yes", {QStringLiteral("yes")}, Qt::Unchecked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TagLibItem> items;
        for (const V& value : c.values) {
            TagLibItem i = item("/x");
            i.isCompilation = value;
            items.push_back(i);
        }
        EXPECT_EQ(MetadataPanel::compilationState(items), c.state);
        MetadataPanel panel;
        panel.setItems(items);
        EXPECT_EQ(panel.view()->compilationCheckBox->checkState(), c.state);
        // The third state is offered only when the items are mixed, so an ordinary selection can't
        // be clicked into it.
        EXPECT_EQ(panel.view()->compilationCheckBox->isTristate(), c.state == Qt::PartiallyChecked);

        // OK with the box as it was shown leaves every item's value as read
        // (no "0" where there was none)...
        std::vector<TagLibItem> saved;
        // The list is copied inside the callback so that it can be examined after the panel is
        // done.
        panel.completion = [&](std::vector<TagLibItem>& done) { saved = done; };
        panel.okButtonPressed();
        ASSERT_EQ(saved.size(), c.values.size());
        for (std::size_t i = 0; i < saved.size(); ++i)
            EXPECT_EQ(saved[i].isCompilation, c.values[i]);

        // ...and writes the box's value once the user clicked it, except in
        // the mixed state.
        MetadataPanel clicked;
        clicked.setItems(items);
        // Qt moves a two-state box between unchecked and checked, and a tristate box from
        // partially checked on to checked. A row that began as "1 nil" therefore ends with "1" in
        // both items.
        clicked.view()->compilationCheckBox->click();
        const Qt::CheckState chosen = clicked.view()->compilationCheckBox->checkState();
        EXPECT_NE(chosen, c.state);
        clicked.completion = [&](std::vector<TagLibItem>& done) { saved = done; };
        clicked.okButtonPressed();
        ASSERT_EQ(saved.size(), c.values.size());
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (chosen == Qt::PartiallyChecked)
                EXPECT_EQ(saved[i].isCompilation, c.values[i]);
            else
                EXPECT_EQ(saved[i].isCompilation, chosen == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
}

TEST(MetadataPanel, NumberFieldsApplyOnlyWholeDecimalNumbers)
{
    // Each text is put into all five number fields, so they are held to the same parsing rule.
    struct Case {
        const char* text;
        std::optional<int> expected; // nullopt: left as read (5)
    };
    // A sign is accepted, and 0 is a value of its own, not an absence. 99999999999 is above
    // 2147483647, the largest 32-bit int. U+0669 is a decimal digit in Unicode but not one of 0 to
    // 9, so it is refused.
    const Case cases[] = {
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12", 12},
        {"+7", 7},
        {"-3", -3},
        {"0", 0},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999", std::nullopt}, // beyond what an item holds
        {"\u0669", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TagLibItem read = item("/n.flac");
        // Starting at 5, a number no accepted row contains, makes a refused text distinguishable
        // from an applied one.
        read.trackNumber = read.totalTracksNumber = read.discNumber = read.totalDiscsNumber = read.bpm = 5;
        MetadataPanel panel;
        panel.setItems({read});
        auto& v = *panel.view();
        // Naming std::pair in the first entry fixes the element type for the braces that follow.
        for (auto [field, box] : {std::pair{v.trackTextField, v.trackCheckBox},
                                  {v.totalTracksTextField, v.totalTracksCheckBox},
                                  {v.diskTextField, v.diskCheckBox},
                                  {v.totalDiscsTextField, v.totalDiscsCheckBox},
                                  {v.bpmTextField, v.bpmCheckBox}}) {
            field->setText(QString::fromUtf8(c.text));
            box->setChecked(true);
        }
        TagLibItem changed = read;
        panel.applyChanges(changed);
        // Refused text leaves 5 in place even though the box is ticked. For "" this differs from
        // text fields, where a ticked empty field clears the value.
        const int want = c.expected.value_or(5);
        EXPECT_EQ(changed.trackNumber, want);
        EXPECT_EQ(changed.totalTracksNumber, want);
        EXPECT_EQ(changed.discNumber, want);
        EXPECT_EQ(changed.totalDiscsNumber, want);
        EXPECT_EQ(changed.bpm, want);
    }
}

TEST(MetadataPanel, TextFieldsApplyWhenTheirBoxIsOn)
{
    std::vector<TagLibItem> items;
    for (const char* path : {"/1.mp3", "/2.mp3", "/3.mp3"}) {
        TagLibItem i = item(path);
        // Titles differ, so the title field starts blank; artist and compilation agree in all
        // three items and serve to show that untouched values survive.
        i.title = QString::fromUtf8(path);
        i.artist = QStringLiteral("Kept");
        i.isCompilation = QStringLiteral("1");
        items.push_back(i);
    }
    MetadataPanel panel;
    panel.setItems(items);
    auto& v = *panel.view();
    EXPECT_TRUE(v.titleTextField->text().isEmpty());
    v.titleCheckBox->setChecked(true); // an empty title for all three
    v.artistTextField->setText(QStringLiteral("Ignored")); // box off: not applied
    v.genreComboBox->setEditText(QStringLiteral("Techno"));
    v.genreCheckBox->setChecked(true);
    v.yearTextField->setText(QStringLiteral("1999"));
    v.yearCheckBox->setChecked(true);

    std::vector<TagLibItem> saved;
    panel.completion = [&](std::vector<TagLibItem>& done) { saved = done; };
    // The panel is shown so that OK can be clicked with the mouse and its closing observed.
    panel.show();
    QTest::mouseClick(v.okButton, Qt::LeftButton);
    ASSERT_EQ(saved.size(), 3u);
    for (const TagLibItem& i : saved) {
        EXPECT_EQ(i.title, QString());
        EXPECT_EQ(i.artist, QStringLiteral("Kept"));
        EXPECT_EQ(i.genre, QStringLiteral("Techno"));
        EXPECT_EQ(i.date, QStringLiteral("1999"));
        EXPECT_EQ(i.isCompilation, QStringLiteral("1"));
    }
    EXPECT_FALSE(panel.isVisible());
    // 0 is also QDialog::Rejected, so the result doesn't tell a confirmed panel from a cancelled
    // one; the completion callback does.
    EXPECT_EQ(panel.result(), 0);
}

TEST(MetadataPanel, ArtworkIsWrittenAsJpegOrRemoved)
{
    TagLibItem a = item("/a.flac");
    a.albumImageData = pictureBytes("PNG", Qt::red);
    TagLibItem b = item("/b.flac");

    MetadataPanel removing;
    removing.setItems({a, b});
    removing.view()->artworkCheckBox->setChecked(true); // with no image: both lose their pictures
    // applyChanges alters the item it is given, so copies are used and the originals stay intact
    // for the second panel.
    TagLibItem a1 = a, b1 = b;
    removing.applyChanges(a1);
    removing.applyChanges(b1);
    EXPECT_FALSE(a1.albumImageData);
    EXPECT_FALSE(b1.albumImageData);

    MetadataPanel setting;
    setting.setItems({a, b});
    // ARGB32 has an alpha channel, which JPEG can't store, so the conversion has to work from such
    // an image too.
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    // Setting the image ticks the artwork box by itself, so nothing else is needed before
    // applying.
    setting.view()->artworkImageView->setImage(image);
    TagLibItem a2 = a, b2 = b;
    setting.applyChanges(a2);
    setting.applyChanges(b2);
    ASSERT_TRUE(a2.albumImageData);
    EXPECT_TRUE(a2.albumImageData->startsWith("\xFF\xD8\xFF"));
    // Both items get identical bytes, whether they had a picture before or not.
    EXPECT_EQ(a2.albumImageData, b2.albumImageData);
    EXPECT_EQ(QImage::fromData(*a2.albumImageData).size(), QSize(10, 10));
}

TEST(MetadataPanel, CancelChangesNothingAndAnEmptyPanelConfirmsNothing)
{
    MetadataPanel cancelled;
    TagLibItem a = item("/a.flac");
    a.title = QStringLiteral("T");
    cancelled.setItems({a});
    EXPECT_EQ(cancelled.windowTitle(), QStringLiteral("Edit tags of one file"));
    bool called = false;
    cancelled.completion = [&](std::vector<TagLibItem>&) { called = true; };
    cancelled.show();
    cancelled.view()->titleTextField->setText(QStringLiteral("changed"));
    // The box is ticked so that OK would have applied the new title; only the cancel keeps it out.
    cancelled.view()->titleCheckBox->setChecked(true);
    QTest::mouseClick(cancelled.view()->cancelButton, Qt::LeftButton);
    EXPECT_FALSE(called);
    EXPECT_FALSE(cancelled.isVisible());
    // The panel's own items still hold the title as read, since typing changes the fields and not
    // the items.
    EXPECT_EQ(cancelled.tagLibItems().front().title, QStringLiteral("T"));

    MetadataPanel empty;
    empty.setItems({});
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("Edit tags of 0 files"));
    // Starts without a value, so a completion that never ran can be told from one that ran with
    // zero items.
    std::optional<std::size_t> count;
    empty.completion = [&](std::vector<TagLibItem>& done) { count = done.size(); };
    empty.okButtonPressed();
    EXPECT_EQ(count, 0u);
}

// Return in a field confirms the edit with what was typed (genre case
// included, the list doesn't correct it); Escape cancels it.
TEST(MetadataPanel, ReturnInAFieldConfirmsAndEscapeCancels)
{
    struct Case {
        const char* name;
        std::function<QLineEdit*(kavio::MetadataPanelView&)> field;
        const char* typed;
        // Reads the stored value back as text, so a track number 7 can be compared with the typed
        // "7".
        std::function<std::optional<QString>(const TagLibItem&)> stored;
    };
    const std::vector<Case> cases = {
        {"title", [](auto& v) { return v.titleTextField; }, "New title", [](const TagLibItem& i) { return i.title; }},
        {"genre", [](auto& v) { return v.genreComboBox->lineEdit(); }, "rock",
         [](const TagLibItem& i) { return i.genre; }},
        {"year", [](auto& v) { return v.yearTextField; }, "1987", [](const TagLibItem& i) { return i.date; }},
        {"track", [](auto& v) { return v.trackTextField; }, "7",
         [](const TagLibItem& i) {
             return i.trackNumber ? std::optional(QString::number(*i.trackNumber)) : std::nullopt;
         }},
    };
    for (const Case& c : cases) {
        // Qt has separate codes for the main Return key and the keypad's Enter, and both must
        // confirm.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(c.name) + (key == Qt::Key_Escape ? " escape" : " return"));
            MetadataPanel panel;
            panel.setItems({item("/k.flac")});
            // Stays empty unless completion runs, which is how Escape is told from a confirmed
            // edit.
            std::optional<std::vector<TagLibItem>> saved;
            panel.completion = [&](std::vector<TagLibItem>& done) { saved = done; };
            panel.show();
            QLineEdit* field = c.field(*panel.view());
            field->setFocus();
            // No apply box is ticked here, so the stored value also shows that typing switches the
            // box on.
            QTest::keyClicks(field, QString::fromUtf8(c.typed));
            QTest::keyClick(field, key);
            EXPECT_FALSE(panel.isVisible());
            if (key == Qt::Key_Escape) {
                EXPECT_FALSE(saved);
                // After Escape there is no saved list to look into.
                continue;
            }
            ASSERT_TRUE(saved);
            ASSERT_EQ(saved->size(), 1u);
            EXPECT_EQ(c.stored(saved->front()), QString::fromUtf8(c.typed));
        }
    }
}

// The tag panel has only a title bar: OK, Cancel and Escape are the ways
// out, and it keeps the one size its layout is made for.
TEST(MetadataPanel, TheWindowHasNoCloseButtonAndKeepsItsSize)
{
    MetadataPanel panel;
    panel.show();
    const Qt::WindowFlags flags = panel.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    for (const Qt::WindowType hint :
         {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        EXPECT_FALSE(flags & hint) << hint;
    EXPECT_EQ(panel.size(), QSize(670, 440));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(panel.minimumSize(), panel.maximumSize());
    // The key goes to the window itself, so Escape is shown to work without a focused field
    // receiving it.
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
}
