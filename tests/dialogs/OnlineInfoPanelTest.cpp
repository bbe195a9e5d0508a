// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/OnlineInfoPanel.h"
#include "dialogs/OnlineInfoPanelView.h"
#include "dialogs/StationLogo.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace kavio {
namespace {

// Checks how the stream info panel shows metadata and when it fetches and accepts a station logo.
// LogoServer plays the remote host inside the test's own thread, so it answers only while an event
// loop runs, which the waits on logoFinished provide. Test images come from png(), which encodes a
// plain red picture in memory. fullMeta() supplies metadata without a logo address; tests that
// want a fetch set logoUrl before calling update().
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A tiny HTTP server on 127.0.0.1 answering each path with fixed bytes.
class LogoServer {
public:
    LogoServer()
    {
        // No port is given, so the system picks a free one, and url() asks the server for it. The
        // server must therefore be listening before url() is called.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting sockets, so the loop takes
            // them until none is left.
            while (auto* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // Must be called before the path is requested; an unknown path gets a 404. Serving the same
    // path again replaces its body and type.
    void serve(const QString& path, QByteArray body, QByteArray type = "image/png") { bodies_[path] = {body, type}; }
    int requests = 0;

private:
    void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        // In "GET /logo.png HTTP/1.1" the second word is the path. value(1) gives an empty array
        // if there is no second word, and that ends in the 404 branch.
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        // Counts unknown paths too, so a test can tell that no request at all was made.
        ++requests;
        const auto it = bodies_.find(path);
        QByteArray reply;
        if (it == bodies_.end()) {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            reply = "HTTP/1.1 200 OK\r\nContent-Type: " + it->second.second +
                    "\r\nContent-Length: " + QByteArray::number(it->second.first.size()) +
                    "\r\nConnection: close\r\n\r\n" + it->second.first;
        }
        socket->write(reply);
        // Closes only after the pending reply has been written, so the body is not cut off.
        socket->disconnectFromHost();
    }
    QTcpServer server_;
    std::map<QString, std::pair<QByteArray, QByteArray>> bodies_;
};

AudioEngineMeta fullMeta()
{
    AudioEngineMeta meta;
    // The title holds markup on purpose: the panel must show it character for character, not as
    // bold text.
    meta.title = QStringLiteral("<b>Artist</b> - Song");
    meta.radioName = QStringLiteral("Station");
    meta.description = QStringLiteral("All day long");
    meta.genre = QStringLiteral("Jazz");
    meta.server = QStringLiteral("Icecast 2.4");
    meta.contentType = QStringLiteral("audio/mpeg");
    meta.streamUrl = QStringLiteral("http://station.example/main");
    return meta;
}

TEST(OnlineInfoPanel, FieldsFollowTheMetadata)
{
    OnlineInfoPanel panel(QStringLiteral("http://station.example/stream"));
    auto* v = panel.view();
    EXPECT_EQ(v->pathTextField()->text(), "http://station.example/stream");
    // No metadata empties these seven fields, while the address given to the constructor stays.
    panel.update(std::nullopt);
    for (auto* field : {v->stationTextField(), v->websitetextField(), v->playlingTextField(), v->genreTextField(),
                        v->serverTextField(), v->contentTypeTextField(), v->streamNameTextField()})
        EXPECT_TRUE(field->text().isEmpty());

    AudioEngineMeta meta = fullMeta();
    panel.update(meta);
    EXPECT_EQ(v->stationTextField()->text(), "Station");
    EXPECT_EQ(v->websitetextField()->text(), "http://station.example/main");
    EXPECT_EQ(v->playlingTextField()->text(), "<b>Artist</b> - Song");
    EXPECT_EQ(v->genreTextField()->text(), "Jazz");
    EXPECT_EQ(v->serverTextField()->text(), "Icecast 2.4");
    EXPECT_EQ(v->contentTypeTextField()->text(), "audio/mpeg");
    EXPECT_EQ(v->streamNameTextField()->text(), "All day long");

    meta.title = QStringLiteral("Next song");
    // A value missing from the new metadata must clear its field, so the "Jazz" of the update
    // before may not linger.
    meta.genre.reset();
    panel.update(meta);
    EXPECT_EQ(v->playlingTextField()->text(), "Next song");
    EXPECT_TRUE(v->genreTextField()->text().isEmpty());
    EXPECT_EQ(v->pathTextField()->text(), "http://station.example/stream");
    EXPECT_FALSE(panel.hasLogo());
}

TEST(OnlineInfoPanel, MetadataOnlyForTheItemPlaying)
{
    OnlineInfoPanel panel(QStringLiteral("http://a.example/"));
    // Metadata counts only if the playing address equals the panel's own. Another address, or none
    // at all, must leave the fields empty.
    panel.updateFromPlaying(QStringLiteral("http://b.example/"), fullMeta());
    EXPECT_TRUE(panel.view()->stationTextField()->text().isEmpty());
    panel.updateFromPlaying(std::nullopt, fullMeta());
    EXPECT_TRUE(panel.view()->stationTextField()->text().isEmpty());
    panel.updateFromPlaying(QStringLiteral("http://a.example/"), fullMeta());
    EXPECT_EQ(panel.view()->stationTextField()->text(), "Station");
}

TEST(OnlineInfoPanel, ItsCloseButtonIsTheWayOut)
{
    OnlineInfoPanel panel(QStringLiteral("http://a.example/"));
    // exec() blocks, so the click is queued beforehand; the zero timer fires once the modal loop
    // is running.
    QTimer::singleShot(0, &panel, [&panel] {
        EXPECT_EQ(QApplication::activeModalWidget(), &panel);
        QTest::mouseClick(panel.view()->closeButton(), Qt::LeftButton);
    });
    EXPECT_EQ(panel.exec(), 0);
    EXPECT_FALSE(panel.isVisible());
}

TEST(OnlineInfoPanel, LogoLoadsOnceAndStays)
{
    LogoServer server;
    server.serve("/logo.png", png(64, 32));
    server.serve("/other.png", png(16, 16));
    OnlineInfoPanel panel(QStringLiteral("http://a.example/"));
    QSignalSpy spy(&panel, &OnlineInfoPanel::logoFinished);
    AudioEngineMeta meta = fullMeta();

    // A failed fetch is reported as false and must not use up the panel's one logo: the next
    // update with another address tries again.
    meta.logoUrl = server.url("/missing.png");
    panel.update(meta);
    ASSERT_TRUE(spy.wait(5000));
    // takeFirst() also empties the spy, so the next check sees only the signal of its own fetch.
    EXPECT_FALSE(spy.takeFirst().at(0).toBool());
    EXPECT_FALSE(panel.hasLogo());

    meta.logoUrl = server.url("/logo.png");
    panel.update(meta);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(spy.takeFirst().at(0).toBool());
    EXPECT_TRUE(panel.hasLogo());
    EXPECT_FALSE(panel.view()->artworkImageView()->pixmap().isNull());
    const int requests = server.requests;

    meta.logoUrl = server.url("/other.png");
    panel.update(meta);
    // With a logo in place, a new address starts nothing: no signal comes within 200 ms and the
    // request count stays where it was.
    EXPECT_FALSE(spy.wait(200));
    EXPECT_EQ(server.requests, requests);
}

TEST(OnlineInfoPanel, RefusesOversizedForeignAndNonImageLogos)
{
    LogoServer server;
    // One byte more than the limit, the smallest body that is too large.
    server.serve("/big.png", QByteArray(StationLogo::maxBytes + 1, 'x'));
    server.serve("/page.html", "<html>not an image</html>", "text/html");
    for (const QString& path : {QStringLiteral("/big.png"), QStringLiteral("/page.html")}) {
        OnlineInfoPanel panel(QStringLiteral("http://a.example/"));
        QSignalSpy spy(&panel, &OnlineInfoPanel::logoFinished);
        AudioEngineMeta meta = fullMeta();
        meta.logoUrl = server.url(path);
        panel.update(meta);
        // These addresses are fetched first and refused afterwards, so the panel does signal an
        // end, with false.
        ASSERT_TRUE(spy.wait(5000)) << path.toStdString();
        EXPECT_FALSE(spy.takeFirst().at(0).toBool());
        EXPECT_FALSE(panel.hasLogo());
    }
    // Here no fetch begins: the first two have schemes other than HTTP and the third is no
    // address. The panel gives no logoFinished signal at all, unlike the failed fetches above.
    for (const char* address : {"file:///etc/hostname", "ftp://127.0.0.1/logo.png", "not a url"}) {
        OnlineInfoPanel panel(QStringLiteral("http://a.example/"));
        QSignalSpy spy(&panel, &OnlineInfoPanel::logoFinished);
        AudioEngineMeta meta = fullMeta();
        meta.logoUrl = QString::fromUtf8(address);
        panel.update(meta);
        EXPECT_FALSE(spy.wait(100)) << address;
        EXPECT_FALSE(panel.hasLogo());
    }
}

TEST(StationLogo, DecodeLimits)
{
    EXPECT_TRUE(StationLogo::decode(png(8, 8)));
    EXPECT_FALSE(StationLogo::decode(QByteArray()));
    // The data opens with a GIF signature but has no picture behind it, so recognising the format
    // must not be enough.
    EXPECT_FALSE(StationLogo::decode("GIF89a garbage"));
    // A small file that claims a huge picture is refused by the allocation limit.
    EXPECT_FALSE(StationLogo::decode(png(6000, 6000)));
}

} // namespace
} // namespace kavio
