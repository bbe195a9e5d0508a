// SPDX-License-Identifier: GPL-3.0-or-later
#include "tageditor/LimitedImageDecoder.h"

#include "fixtures/hostile/HostileFiles.h"

#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using kavio::LimitedImageDecoder;

namespace {

// Feeds the decoder encoded bytes, MIME data and file paths, and expects an image only for
// acceptable input and a null image otherwise. The pictures are solid red images encoded in
// memory, so their exact size is known without picture fixtures. One test runs a table of byte
// arrays through decode. The other goes through the MIME functions and decodeFile, giving each
// picture its own size so that the result shows which source was decoded.
QByteArray encoded(const char* format, QSize size = {16, 12})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    bool decodes;
};

} // namespace

TEST(LimitedImageDecoder, DecodesOnlyPicturesWithinTheLimits)
{
    // The accepted rows keep the default 16 x 12 size, which the loop compares. The oversized row
    // is one byte past maxEncodedBytes. The cut PNG keeps 40 bytes: the 8-byte signature and the
    // 25-byte header chunk fit, the whole picture doesn't, so a valid beginning is not enough.
    const DecodeCase cases[] = {
        {"png", encoded("PNG"), true},
        {"jpeg", encoded("JPEG"), true},
        {"bmp", encoded("BMP"), true},
        {"empty", QByteArray(), false},
        {"garbage", QByteArray("this is not a picture at all"), false},
        // A header announcing 100000 x 100000 pixels: refused before any pixel is allocated.
        {"huge ppm header", QByteArray("P6\n100000 100000\n255\n") + QByteArray(64, '\0'), false},
        {"too many bytes", QByteArray(LimitedImageDecoder::maxEncodedBytes + 1, 'x'), false},
        {"truncated png", encoded("PNG").left(40), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const QImage image = LimitedImageDecoder::decode(c.bytes, &error);
        EXPECT_EQ(!image.isNull(), c.decodes);
        // A failure without a message fails here, and so does a success that leaves one.
        EXPECT_EQ(error.isEmpty(), c.decodes) << error.toStdString();
        if (c.decodes) {
            EXPECT_EQ(image.size(), QSize(16, 12));
        }
    }
}

TEST(LimitedImageDecoder, TakesImageBytesThenFilesFromMimeData)
{
    const auto dir = kavio::test::makeTempDir();
    const QString file = QString::fromStdString((dir / "picture.png").string());
    {
        // The inner scope destroys the QFile, which flushes and closes it before the decoder opens
        // the same path.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(encoded("PNG", {7, 5}));
    }

    QMimeData bytes;
    bytes.setData(QStringLiteral("image/png"), encoded("PNG", {9, 4}));
    EXPECT_TRUE(LimitedImageDecoder::mayHoldImage(bytes));
    EXPECT_EQ(LimitedImageDecoder::fromMimeData(bytes).size(), QSize(9, 4));

    QMimeData url;
    url.setUrls({QUrl::fromLocalFile(file)});
    EXPECT_TRUE(LimitedImageDecoder::mayHoldImage(url));
    EXPECT_EQ(LimitedImageDecoder::fromMimeData(url).size(), QSize(7, 5));

    // A URL that is not a local file is turned down by mayHoldImage, and asking for its image
    // anyway yields a null one.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.invalid/a.png"))});
    EXPECT_FALSE(LimitedImageDecoder::mayHoldImage(remote));
    EXPECT_TRUE(LimitedImageDecoder::fromMimeData(remote).isNull());

    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(LimitedImageDecoder::mayHoldImage(text));
    EXPECT_TRUE(LimitedImageDecoder::fromMimeData(text).isNull());

    QMimeData inMemory;
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    inMemory.setImageData(image);
    EXPECT_EQ(LimitedImageDecoder::fromMimeData(inMemory).size(), QSize(3, 2));

    EXPECT_TRUE(LimitedImageDecoder::decodeFile(QString::fromStdString((dir / "missing.png").string())).isNull());
    EXPECT_TRUE(LimitedImageDecoder::decodeFile(QString::fromStdString(dir.string())).isNull());
    // A dropped "cover" that is no regular file is refused without blocking.
    using namespace kavio::test;
    for (const HostileKind kind : kAllHostileKinds) {
        const auto hostile = dir / (std::string("cover-") + describe(kind) + ".png");
        makeHostileFile(hostile, kind);
        QString error;
        QImage decoded;
        EXPECT_TRUE(returnsWithoutBlocking(hostile, [&] {
            // Both results are captured by reference, so the checks after the wrapper see what
            // this call produced.
            decoded = LimitedImageDecoder::decodeFile(QString::fromStdString(hostile.string()), &error);
        })) << describe(kind);
        EXPECT_TRUE(decoded.isNull()) << describe(kind);
        EXPECT_EQ(error, QStringLiteral("Not a regular file")) << describe(kind);
    }
}
