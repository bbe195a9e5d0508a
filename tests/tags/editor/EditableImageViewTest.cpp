// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/editor/EditableImageView.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using kavio::EditableImageView;

namespace {

// Drives the picture view the way a user would, with drops, key presses and the clipboard, and
// checks the picture it then holds. The pictures are made in memory with different sizes, so the
// size alone tells which one the view took. A counter fed by the view's change handler shows how
// often the picture changed, and must stand still when something is refused.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before save can put the PNG into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// GoogleTest builds a new fixture for each test, so the view starts empty and the count at 0.
struct ViewFixture : ::testing::Test {
    EditableImageView view;
    int changes = 0;

    void SetUp() override
    {
        view.resize(100, 100);
        view.imageChangedHandler = [this] { ++changes; };
        view.show();
    }

    // Plays a drag in the order Qt does: enter first, and the drop only if the view accepted the
    // enter. False means that either step was refused. The mime data stays the caller's.
    bool drop(QMimeData* mime)
    {
        // The middle of the 100 by 100 view set up above.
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
    // Closing flushes the bytes, so the view finds a whole PNG when it opens the file.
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
    // setImage runs the change handler too, so the count is cleared to leave only what the drops
    // cause.
    changes = 0;
    kavio::test::LogCapture capture;

    QMimeData text;
    text.setText(QStringLiteral("not a picture"));
    EXPECT_FALSE(drop(&text));

    QMimeData huge;
    // The header claims 90000 * 90000 = 8.1 billion pixels, with just 16 bytes behind it. The view
    // must refuse it and log an error.
    huge.setData(QStringLiteral("image/x-portable-pixmap"),
                 QByteArray("P6\n90000 90000\n255\n") + QByteArray(16, '\0'));
    EXPECT_FALSE(drop(&huge));
    EXPECT_TRUE(capture.containsError("Can't take the picture"));

    EXPECT_EQ(view.image().size(), QSize(4, 4));
    EXPECT_EQ(changes, 0);
}

TEST_F(ViewFixture, PasteTakesTheClipboardsPictureAndDeleteRemovesIt)
{
    // Allocated with new and never deleted here because the clipboard takes ownership.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png({12, 3}));
    QApplication::clipboard()->setMimeData(mime);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view.image().size(), QSize(12, 3));
    EXPECT_EQ(changes, 1);

    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_TRUE(view.image().isNull());
    EXPECT_EQ(changes, 2);

    // Setting the picture makes the count 3 and Backspace makes it 4, which is what the check
    // below expects.
    view.setImage(QImage::fromData(png({2, 2})));
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_TRUE(view.image().isNull());
    EXPECT_EQ(changes, 4);

    QApplication::clipboard()->setText(QStringLiteral("text only"));
    // Text alone offers no picture, so paste reports false and the view stays empty.
    EXPECT_FALSE(view.paste());
    EXPECT_TRUE(view.image().isNull());
}
