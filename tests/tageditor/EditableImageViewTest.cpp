// SPDX-License-Identifier: GPL-3.0-or-later
#include "tageditor/EditableImageView.h"
#include "dialogs/PanelDriver.h"
#include "ModalDriver.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using kavio::EditableImageView;

namespace {

// Drives an EditableImageView with the events a user would cause (drops, keys, clicks and menu
// entries) and checks its picture, its encoded bytes and how often it reported a change. Each test
// gets a new visible view from ViewFixture, whose changes counter is fed by the view's handler.
// The pictures are plain green, so tests tell them apart by size. The file chooser is modal and
// blocks the call that opens it, so the code that answers it must be registered with onNextModal
// before the action.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels; filling it makes the bytes the same on each call.
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct ViewFixture : ::testing::Test {
    EditableImageView view;
    int changes = 0;

    void SetUp() override
    {
        view.resize(100, 100);
        view.imageChangedHandler = [this] { ++changes; };
        // Focus, key and mouse events in the tests need a widget that is shown.
        view.show();
    }

    // Plays a whole drop at the view's centre and tells whether it was taken. As in Qt's own drag
    // handling, a refused enter event ends it, so the view never sees the drop event.
    bool drop(QMimeData* mime)
    {
        const QPointF at(50, 50);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropEvent(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &dropEvent);
        return dropEvent.isAccepted();
    }
};

} // namespace

TEST_F(ViewFixture, DroppedImageBytesAndImageFilesReplaceThePicture)
{
    QMimeData bytes;
    bytes.setData(QStringLiteral("image/png"), png({20, 10}));
    EXPECT_TRUE(drop(&bytes));
    EXPECT_EQ(view.image().size(), QSize(20, 10));
    EXPECT_EQ(changes, 1);

    const auto dir = kavio::test::makeTempDir();
    const QString file = QString::fromStdString((dir / "cover.png").string());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(png({6, 8}));
    // Closing flushes the file; the view reads it during the drop below.
    out.close();
    QMimeData url;
    url.setUrls({QUrl::fromLocalFile(file)});
    EXPECT_TRUE(drop(&url));
    EXPECT_EQ(view.image().size(), QSize(6, 8));
    EXPECT_EQ(changes, 2);
}

TEST_F(ViewFixture, RefusedDropsLeaveThePicture)
{
    view.setImage(QImage::fromData(png({4, 4})));
    // setImage calls the change handler too, so the count starts again from here.
    changes = 0;
    kavio::test::LogCapture capture;

    QMimeData text;
    text.setText(QStringLiteral("not a picture"));
    EXPECT_FALSE(drop(&text));

    QMimeData huge;
    // The header announces 90000 x 90000 pixels, about 24 GB at three bytes each, with only 16
    // bytes behind it. The view must refuse it with an error in the log, where plain text is
    // merely not accepted.
    huge.setData(QStringLiteral("image/x-portable-pixmap"),
                 QByteArray("P6\n90000 90000\n255\n") + QByteArray(16, '\0'));
    EXPECT_FALSE(drop(&huge));
    EXPECT_TRUE(capture.containsError("Can't take the picture"));

    EXPECT_EQ(view.image().size(), QSize(4, 4));
    EXPECT_EQ(changes, 0);
}

TEST_F(ViewFixture, PasteTakesTheClipboardsPictureAndDeleteRemovesIt)
{
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png({12, 3}));
    // The clipboard takes ownership of the mime data, so it is allocated with new and not deleted
    // here.
    QApplication::clipboard()->setMimeData(mime);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view.image().size(), QSize(12, 3));
    EXPECT_EQ(changes, 1);

    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_TRUE(view.image().isNull());
    EXPECT_EQ(changes, 2);

    view.setImage(QImage::fromData(png({2, 2})));
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_TRUE(view.image().isNull());
    // Four, not three: the setImage call above counts as a change as well as the Backspace.
    EXPECT_EQ(changes, 4);

    QApplication::clipboard()->setText(QStringLiteral("text only"));
    // paste() is called directly to see its result, which a key press can't give.
    EXPECT_FALSE(view.paste());
    EXPECT_TRUE(view.image().isNull());
}

namespace {

QString writeFile(const std::filesystem::path& dir, const char* name, const QByteArray& bytes)
{
    const QString file = QString::fromStdString((dir / name).string());
    QFile out(file);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. The file is
    // flushed and closed when out goes out of scope.
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file;
}

// A file that can't be opened reads as empty, so comparing it with real bytes fails the test.
QByteArray readFile(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Looks entries up by object name, since the visible text changes between Add and Replace.
QAction* entry(QMenu& menu, const char* name)
{
    for (QAction* action : menu.actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    ADD_FAILURE() << name;
    return nullptr;
}

} // namespace

// A click on the view opens the image chooser: the chosen file's picture is
// taken with its own bytes; Cancel, or a file that is no picture, leaves the
// view as it was. The empty view says what it takes.
TEST_F(ViewFixture, AClickChoosesAnImageFile)
{
    const auto dir = kavio::test::makeTempDir();
    const QByteArray bytes = png({9, 7});
    const QString file = writeFile(dir, "front.png", bytes);
    // The name ends in .png although the content is text, so the refusal has to come from decoding
    // and not from the suffix.
    const QString notAPicture = writeFile(dir, "notes.png", "just text");
    EXPECT_FALSE(view.toolTip().isEmpty());

    QString title;
    kavio::test::onNextModal([&](QWidget* modal) {
        title = modal->windowTitle();
        EXPECT_EQ(modal->objectName(), "CoverChooser");
        kavio::test::chooseFile(modal, file);
    });
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(view.image().size(), QSize(9, 7));
    // The same bytes as in the file, not merely an equal picture: encoding it again could give
    // others.
    EXPECT_EQ(view.encodedBytes(), bytes);
    EXPECT_EQ(changes, 1);

    // The Cancel case; the size and count checks at the end cover it together with the bad file.
    kavio::test::onNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    kavio::test::LogCapture capture;
    kavio::test::onNextModal([&](QWidget* modal) { kavio::test::chooseFile(modal, notAPicture); });
    // Called directly instead of through a click, to check that a failed choice is also returned
    // as false.
    EXPECT_FALSE(view.chooseImageFile());
    EXPECT_TRUE(capture.containsError("Can't take the picture"));
    EXPECT_EQ(view.image().size(), QSize(9, 7));
    EXPECT_EQ(changes, 1);
}

// The context menu: Add (Replace once there is a picture), Save to File and
// Remove, the last two only with a picture. Saving writes the picture's own
// bytes under a name of its type, else encodes it for the name chosen.
TEST_F(ViewFixture, ContextMenuAddsSavesAndRemovesTheCover)
{
    const auto dir = kavio::test::makeTempDir();
    QMenu* menu = view.contextMenu();
    ASSERT_NE(menu, nullptr);
    const QString addText = entry(*menu, "AddCover")->text();
    EXPECT_FALSE(addText.isEmpty());
    EXPECT_TRUE(entry(*menu, "AddCover")->isEnabled());
    EXPECT_FALSE(entry(*menu, "SaveCoverToFile")->isEnabled());
    EXPECT_FALSE(entry(*menu, "RemoveCover")->isEnabled());

    // A right click pops the menu up.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), view.mapToGlobal(QPoint(50, 50)));
    // The popup is expected to be open once the event is handled, so opening it must not block as
    // a modal dialog would.
    QApplication::sendEvent(&view, &event);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    // Closed before going on, so that the open popup doesn't take the input meant for the chooser.
    menu->close();

    const QByteArray bytes = png({5, 4});
    const QString file = writeFile(dir, "in.png", bytes);
    kavio::test::onNextModal([&](QWidget* modal) { kavio::test::chooseFile(modal, file); });
    entry(*menu, "AddCover")->trigger();
    EXPECT_EQ(view.encodedBytes(), bytes);
    // The menu is asked for again so that its texts and enabled states reflect the new picture.
    menu = view.contextMenu();
    EXPECT_NE(entry(*menu, "AddCover")->text(), addText); // Replace
    EXPECT_TRUE(entry(*menu, "SaveCoverToFile")->isEnabled());
    EXPECT_TRUE(entry(*menu, "RemoveCover")->isEnabled());

    const QString asPng = QString::fromStdString((dir / "out.png").string());
    kavio::test::onNextModal([&](QWidget* modal) { kavio::test::chooseFile(modal, asPng); });
    entry(*menu, "SaveCoverToFile")->trigger();
    // A PNG saved under a .png name must come out byte for byte as it was loaded.
    EXPECT_EQ(readFile(asPng), bytes);
    const QString asJpeg = QString::fromStdString((dir / "out.jpg").string());
    kavio::test::onNextModal([&](QWidget* modal) { kavio::test::chooseFile(modal, asJpeg); });
    EXPECT_TRUE(view.saveImageToFile());
    const QByteArray jpeg = readFile(asJpeg);
    // The three bytes that open a JPEG file show that the .jpg name led to a new encoding. JPEG is
    // lossy, so only the size is compared below.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(5, 4));

    // Taken here so that the check covers the removal alone, whatever the steps before it added.
    const int before = changes;
    entry(*menu, "RemoveCover")->trigger();
    EXPECT_TRUE(view.image().isNull());
    EXPECT_TRUE(view.encodedBytes().isEmpty());
    EXPECT_EQ(changes, before + 1);
    // Without a picture saving fails at once; no answer to a chooser is registered, so one opening
    // here would block the test.
    EXPECT_FALSE(view.saveImageToFile());
}
