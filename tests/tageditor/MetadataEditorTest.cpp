// SPDX-License-Identifier: GPL-3.0-or-later
#include "tageditor/MetadataEditor.h"

#include "tageditor/ModalDriver.h"
#include "dialogs/PanelDriver.h"
#include "support/TestEnvironment.h"
#include "fixtures/audio/AudioFixtures.h"
#include "tageditor/EditableImageView.h"
#include "tageditor/MetadataPanel.h"
#include "tageditor/MetadataPanelView.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <gtest/gtest.h>

using kavio::EditableImageView;
using kavio::MetadataEditor;
using kavio::MetadataPanel;
using kavio::TagLibItem;
using kavio::TagLibWrapper;
using kavio::test::AudioFixtures;
using kavio::test::onNextModal;

namespace {

// Runs the tag editor end to end on copies of audio fixtures in a temporary folder. A test first
// queues a handler for the modal dialog to come, then calls edit, and by the time edit returns the
// handler has run and the files can be read again through TagLib or hashed. Queuing after edit
// would be too late. The completion callback counts confirmed edits and stays silent on cancel.
// The setting under this key decides whether editing several files asks first, and it outlives a
// single edit.
const QString kKey = QStringLiteral("DoNotShowEditWarningKey");

// QSettings objects with the same organisation and application names share their values, so what
// the editor stores can be read back through a new object.
QSettings defaults() { return QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio")); }

// Reads the tags with TagLib directly instead of TagLibWrapper, so a mistake in the wrapper can't
// confirm itself. Several values of one key are joined by a space: "A" and "B" become "A B". A
// file that can't be read gives an empty map.
std::map<std::string, std::string> properties(const QString& path)
{
    TagLib::FileRef file(QFile::encodeName(path).constData());
    std::map<std::string, std::string> out;
    if (file.isNull() || !file.file()) {
        return out;
    }
    for (const auto& [key, values] : file.file()->properties()) {
        out[key.to8Bit(true)] = values.toString(" ").to8Bit(true);
    }
    return out;
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed
    // open the test is marked failed and the hash is that of no bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QString copyOf(const std::string& fixture, const std::filesystem::path& dir, const std::string& name = {})
{
    return QString::fromStdString(AudioFixtures::copy(fixture, dir, name).string());
}

// The editor's callback captures this and increments completions, so the counter is declared
// first: it is initialised before the editor and outlives it.
struct EditorFixture : ::testing::Test {
    std::filesystem::path dir = kavio::test::makeTempDir();
    int completions = 0;
    MetadataEditor editor{TagLibWrapper(), [this] { ++completions; }, kKey};

    // The setting is stored outside the temporary folder. A true left over from another test would
    // suppress the warning, so it is removed on both sides of a test.
    void SetUp() override { defaults().remove(kKey); }
    void TearDown() override { defaults().remove(kKey); }
};

// Answers the multiple-files alert: ticks "don't ask again" when asked, then
// presses the button with `buttonIndex` (0 edit, 1 cancel).
void answerAlert(bool tickDoNotAsk, int buttonIndex, bool* seen, std::function<void(MetadataPanel&)> onPanel = {})
{
    // Captures by copy, since this runs after answerAlert has returned. Only seen points back to
    // the caller, whose variable must live until the dialog is answered.
    onNextModal([=](QWidget* modal) {
        auto* alert = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(alert, nullptr);
        *seen = true;
        ASSERT_NE(alert->checkBox(), nullptr);
        EXPECT_FALSE(alert->checkBox()->isChecked());
        alert->checkBox()->setChecked(tickDoNotAsk);
        const auto buttons = alert->buttons();
        QPushButton* chosen = nullptr;
        for (QAbstractButton* b : buttons) {
            // Buttons are picked by role because their order in a message box depends on the
            // platform.
            const auto role = alert->buttonRole(b);
            if ((buttonIndex == 0 && role == QMessageBox::AcceptRole) ||
                (buttonIndex == 1 && role == QMessageBox::RejectRole)) {
                chosen = qobject_cast<QPushButton*>(b);
            }
        }
        ASSERT_NE(chosen, nullptr);
        // The click below is what leads to the panel, so the panel's handler has to be queued
        // before it.
        if (onPanel) {
            onNextModal(
                [onPanel](QWidget* next) {
                    auto* panel = qobject_cast<MetadataPanel*>(next);
                    ASSERT_NE(panel, nullptr);
                    onPanel(*panel);
                },
                alert);
        }
        chosen->click();
    });
}

// A modal of another type fails the assertion, so a test using this also shows that no warning
// came before the panel.
void onPanel(std::function<void(MetadataPanel&)> action)
{
    onNextModal([action](QWidget* modal) {
        auto* panel = qobject_cast<MetadataPanel*>(modal);
        ASSERT_NE(panel, nullptr);
        action(*panel);
    });
}

} // namespace

TEST_F(EditorFixture, EditingOneFileWritesTagsAndCoverAndKeepsOtherKeys)
{
    for (const std::string fixture : {"tagged.flac", "tagged-v24.mp3", "tagged.m4a", "tagged.ogg"}) {
        SCOPED_TRACE(fixture);
        const QString path = copyOf(fixture, dir);
        const auto before = properties(path);
        // An unreadable file gives an empty map, and the comparison loop below would then pass
        // without comparing anything.
        ASSERT_FALSE(before.empty());
        bool shown = false;
        onPanel([&](MetadataPanel& panel) {
            shown = true;
            auto& v = *panel.view();
            EXPECT_EQ(v.artistTextField->text(), QStringLiteral("Artist"));
            // No apply box is ticked by hand here: typing through key events is enough to get the
            // field written, while setText alone is not. The text is added at the end, so the old
            // title gains " New".
            QTest::keyClicks(v.titleTextField, QStringLiteral(" New"));
            v.albumTextField->clear();
            QTest::keyClicks(v.albumTextField, QStringLiteral("Other Album"));
            v.trackTextField->clear();
            QTest::keyClicks(v.trackTextField, QStringLiteral("9"));
            QImage cover(32, 24, QImage::Format_RGB32);
            cover.fill(Qt::magenta);
            v.artworkImageView->setImage(cover);
            QTest::mouseClick(v.okButton, Qt::LeftButton);
        });
        editor.edit({path});
        ASSERT_TRUE(shown);

        const auto after = properties(path);
        EXPECT_EQ(after.at("TITLE"), before.at("TITLE") + " New");
        EXPECT_EQ(after.at("ALBUM"), "Other Album");
        // Only the leading digit is compared, so a track value that also carries a total, such as
        // "9/10", passes.
        EXPECT_EQ(after.at("TRACKNUMBER").substr(0, 1), "9");
        for (const auto& [key, value] : before) {
            // The three edited keys are checked above and COMPILATION below. A key that vanished
            // is reported as "<gone>", where at() would throw.
            if (key != "TITLE" && key != "ALBUM" && key != "TRACKNUMBER" && key != "COMPILATION") {
                EXPECT_EQ(after.count(key) ? after.at(key) : "<gone>", value) << key;
            }
        }
        const TagLibItem read = TagLibWrapper().getItemInfo(path);
        ASSERT_TRUE(read.albumImageData);
        // FF D8 FF opens a JPEG stream: a cover set as an image is encoded as JPEG. That encoding
        // is lossy, so the size is compared and not the pixels.
        EXPECT_TRUE(read.albumImageData->startsWith("\xFF\xD8\xFF"));
        EXPECT_EQ(QImage::fromData(*read.albumImageData).size(), QSize(32, 24));
        EXPECT_EQ(read.isCompilation, std::nullopt) << "the compilation box was not touched";
        EXPECT_EQ(after.count("COMPILATION"), before.count("COMPILATION"));
    }
    // One completion for each of the four fixtures, as the same editor serves the whole loop.
    EXPECT_EQ(completions, 4);
}

// The cover chosen by clicking the artwork is written as its file's bytes
// (a PNG stays that PNG); the file's other tags stay as they were.
TEST_F(EditorFixture, ACoverChosenByAClickIsWrittenAsItsFile)
{
    const QString path = copyOf("tagged.flac", dir);
    const auto before = properties(path);
    // Starting without a cover means the picture read back later can only come from this edit.
    ASSERT_FALSE(TagLibWrapper().getItemInfo(path).albumImageData);
    const auto picture = AudioFixtures::coverImage("png");
    const QByteArray png(reinterpret_cast<const char*>(picture.data()), static_cast<qsizetype>(picture.size()));
    const QString cover = QString::fromStdString((dir / "front.png").string());
    QFile out(cover);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(png);
    // Closing flushes the bytes to disk before the chooser's file is read.
    out.close();
    onPanel([&](MetadataPanel& panel) {
        EditableImageView* art = panel.view()->artworkImageView;
        EXPECT_TRUE(art->isVisible());
        // Queued before the click, because the chooser has already been answered when the click
        // returns and the next line checks its effect.
        onNextModal([&](QWidget* chooser) { kavio::test::chooseFile(chooser, cover); }, &panel);
        QTest::mouseClick(art, Qt::LeftButton, Qt::NoModifier, art->rect().center());
        EXPECT_TRUE(panel.view()->artworkCheckBox->isChecked());
        QTest::mouseClick(panel.view()->okButton, Qt::LeftButton);
    });
    editor.edit({path});
    const TagLibItem read = TagLibWrapper().getItemInfo(path);
    ASSERT_TRUE(read.albumImageData);
    EXPECT_EQ(*read.albumImageData, png);
    EXPECT_EQ(properties(path), before);
}

TEST_F(EditorFixture, RemovingTheArtworkOfTwoFilesRemovesBothPictures)
{
    // With true stored, two files are edited without the warning, so the panel is the first modal.
    defaults().setValue(kKey, true);
    const QString withCover = copyOf("cover-jpeg.flac", dir);
    const QString without = copyOf("tagged.flac", dir);
    ASSERT_TRUE(TagLibWrapper().getItemInfo(withCover).albumImageData);
    onPanel([](MetadataPanel& panel) {
        // One file has a picture and the other has none, so there is no shared one to display. A
        // ticked artwork box with an empty image means removal.
        EXPECT_TRUE(panel.view()->artworkImageView->image().isNull());
        panel.view()->artworkCheckBox->setChecked(true);
        panel.okButtonPressed();
    });
    editor.edit({withCover, without});
    EXPECT_FALSE(TagLibWrapper().getItemInfo(withCover).albumImageData);
    EXPECT_FALSE(TagLibWrapper().getItemInfo(without).albumImageData);
    EXPECT_EQ(completions, 1);
}

TEST_F(EditorFixture, UnchangedFilesAreNotRewritten)
{
    const QString path = copyOf("tagged.flac", dir);
    TagLibItem item = TagLibWrapper().getItemInfo(path);
    // Gives the file a compilation value so that the box is shown checked, and OK with the box
    // untouched must not write it again.
    item.isCompilation = QStringLiteral("1");
    ASSERT_TRUE(TagLibWrapper().saveItem(item));
    const QByteArray hash = fileHash(path);
    // The hash catches changed content; the modification time can also catch a rewrite with
    // identical bytes.
    const auto modified = QFileInfo(path).lastModified();

    onPanel([](MetadataPanel& panel) {
        EXPECT_EQ(panel.view()->compilationCheckBox->checkState(), Qt::Checked);
        panel.view()->titleCheckBox->setChecked(true); // the same title as read
        panel.okButtonPressed();
    });
    editor.edit({path});
    EXPECT_EQ(fileHash(path), hash);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    // Completion follows a confirmed edit even when there was nothing to write.
    EXPECT_EQ(completions, 1);

    // A file without a compilation value keeps none: OK alone writes nothing.
    const QString other = copyOf("tagged.flac", dir, "other.flac");
    const QByteArray otherHash = fileHash(other);
    onPanel([](MetadataPanel& panel) {
        EXPECT_EQ(panel.view()->compilationCheckBox->checkState(), Qt::Unchecked);
        panel.okButtonPressed();
    });
    editor.edit({other});
    EXPECT_EQ(fileHash(other), otherHash);
    EXPECT_EQ(properties(other).count("COMPILATION"), 0u);
    // Ticking the box is a change, and the one written.
    const auto before = properties(other);
    onPanel([](MetadataPanel& panel) {
        // click() counts as the user's own change, which is what makes the panel write the box's
        // value.
        panel.view()->compilationCheckBox->click();
        panel.okButtonPressed();
    });
    editor.edit({other});
    auto after = properties(other);
    EXPECT_EQ(after.at("COMPILATION"), "1");
    // With the one expected difference taken out, the whole map must equal the earlier one.
    after.erase("COMPILATION");
    EXPECT_EQ(after, before);
}

TEST_F(EditorFixture, AFailedSaveIsShownToTheUser)
{
    // Has to exist before edit runs in order to catch the error logged during the save.
    kavio::test::LogCapture capture;
    const QString broken = copyOf("broken-text.mp3", dir);
    bool alertSeen = false;
    QString alertText;
    onPanel([&](MetadataPanel& panel) {
        // Queued before the edit is confirmed, because the alert is modal and the failing save
        // would otherwise wait for an answer.
        onNextModal(
            [&](QWidget* modal) {
                auto* alert = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(alert, nullptr);
                alertSeen = true;
                alertText = alert->text();
                alert->accept();
            },
            &panel);
        QTest::keyClicks(panel.view()->titleTextField, QStringLiteral("New title"));
        panel.okButtonPressed();
    });
    editor.edit({broken});
    EXPECT_TRUE(alertSeen);
    EXPECT_TRUE(alertText.contains(QStringLiteral("broken-text.mp3"))) << alertText.toStdString();
    EXPECT_TRUE(capture.containsError("Can't save the tags"));
    // A failed save still ends in completion.
    EXPECT_EQ(completions, 1);
}

TEST_F(EditorFixture, MultipleFilesWarningAndItsSetting)
{
    // The stages below share one editor and one setting, so their order matters. The key is absent
    // at first and after the cancel, false after an edit without the tick, and true after an edit
    // with it, which the last stage needs.
    const QString a = copyOf("tagged.flac", dir, "a.flac");
    const QString b = copyOf("tagged.flac", dir, "b.flac");
    const QByteArray hashA = fileHash(a);

    // Cancel with "don't ask again" ticked: nothing saved, nothing stored.
    bool seen = false;
    answerAlert(true, 1, &seen);
    editor.edit({a, b});
    EXPECT_TRUE(seen);
    EXPECT_FALSE(defaults().contains(kKey));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(fileHash(a), hashA);

    // Edit without ticking: the choice stored is false, the panel opens.
    seen = false;
    bool panelShown = false;
    answerAlert(false, 0, &seen, [&](MetadataPanel& panel) {
        panelShown = true;
        panel.view()->cancelButtonPressed();
    });
    editor.edit({a, b});
    EXPECT_TRUE(seen);
    EXPECT_TRUE(panelShown);
    // The choice is stored when the alert is accepted, although the panel is then cancelled. Both
    // checks are needed, since a missing key would also read as false.
    EXPECT_TRUE(defaults().contains(kKey));
    EXPECT_FALSE(defaults().value(kKey).toBool());
    EXPECT_EQ(completions, 0);

    // Edit with the box ticked: stored, and the panel's OK saves.
    seen = false;
    panelShown = false;
    answerAlert(true, 0, &seen, [&](MetadataPanel& panel) {
        panelShown = true;
        panel.view()->artistTextField->setText(QStringLiteral("Both"));
        // setText doesn't switch the apply box on, so it is ticked by hand.
        panel.view()->artistCheckBox->setChecked(true);
        panel.okButtonPressed();
    });
    editor.edit({a, b});
    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(defaults().value(kKey).toBool());
    EXPECT_EQ(properties(a).at("ARTIST"), "Both");
    EXPECT_EQ(properties(b).at("ARTIST"), "Both");
    // One completion covers the whole batch, not one per file.
    EXPECT_EQ(completions, 1);

    // From now on the panel opens at once.
    bool panelFirst = false;
    // Handles either dialog, so an unexpected warning is closed and reported by the check below
    // instead of leaving edit waiting.
    onNextModal([&](QWidget* modal) {
        panelFirst = qobject_cast<MetadataPanel*>(modal) != nullptr;
        if (auto* panel = qobject_cast<MetadataPanel*>(modal)) {
            panel->view()->cancelButtonPressed();
        } else {
            modal->close();
        }
    });
    editor.edit({a, b});
    EXPECT_TRUE(panelFirst);
}

TEST_F(EditorFixture, OneFileIsEditedWithoutAsking)
{
    const QString a = copyOf("tagged.flac", dir);
    // With no stored choice, the question starts at two files; one file or none never raises it.
    EXPECT_FALSE(editor.shouldAskBeforeEditing(1));
    EXPECT_FALSE(editor.shouldAskBeforeEditing(0));
    EXPECT_TRUE(editor.shouldAskBeforeEditing(2));
    QString title;
    onPanel([&](MetadataPanel& panel) {
        title = panel.windowTitle();
        panel.view()->cancelButtonPressed();
    });
    editor.edit({a});
    EXPECT_EQ(title, QStringLiteral("Edit tags of one file"));
    EXPECT_EQ(completions, 0);
}
