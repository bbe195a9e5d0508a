// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/OnlineInfoPanel.h"

#include "dialogs/OnlineInfoPanelView.h"
#include "dialogs/StationLogo.h"
#include "platform/QtLogText.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPushButton>

namespace kavio {

namespace {
const Logger log_{"OnlineInfoPanel"};
}

OnlineInfoPanel::OnlineInfoPanel(QString path)
    : ModalPanel()
    , view_(new OnlineInfoPanelView)
    , path_(std::move(path))
    , network_(new QNetworkAccessManager(this))
{
    // Titled only, without a close box of its own: Close (or Escape) is the
    // way out.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setContentView(view_);
    view_->pathTextField()->setText(path_);
    connect(view_->closeButton(), &QPushButton::clicked, this, [this] { closePanel(0); });
}

OnlineInfoPanel::~OnlineInfoPanel()
{
    if (logoReply_)
        logoReply_->abort();
}

void OnlineInfoPanel::update(const std::optional<AudioEngineMeta>& meta)
{
    auto field = [&meta](std::optional<QString> AudioEngineMeta::*member) {
        return meta ? ((*meta).*member).value_or(QString()) : QString();
    };
    view_->stationTextField()->setText(field(&AudioEngineMeta::radioName));
    view_->websitetextField()->setText(field(&AudioEngineMeta::streamUrl));
    view_->playlingTextField()->setText(field(&AudioEngineMeta::title));
    view_->genreTextField()->setText(field(&AudioEngineMeta::genre));
    view_->serverTextField()->setText(field(&AudioEngineMeta::server));
    view_->contentTypeTextField()->setText(field(&AudioEngineMeta::contentType));
    view_->streamNameTextField()->setText(field(&AudioEngineMeta::description));

    if (!meta || !meta->logoUrl || hasLogo_ || logoReply_)
        return;
    const auto url = StationLogo::url(*meta->logoUrl);
    if (!url) {
        log_.info("Station logo address refused: %@", {QUrl(*meta->logoUrl)});
        return;
    }
    fetchLogo(*url);
}

void OnlineInfoPanel::updateFromPlaying(const std::optional<QString>& playingPath,
                                        const std::optional<AudioEngineMeta>& meta)
{
    update(playingPath && *playingPath == path_ ? meta : std::nullopt);
}

void OnlineInfoPanel::fetchLogo(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(StationLogo::timeoutMs);
    request.setMaximumRedirectsAllowed(5);
    auto* reply = network_->get(request);
    logoReply_ = reply;
    // Refuse an oversized logo as soon as its size is known or exceeded.
    auto tooLarge = [reply] {
        const auto length = reply->header(QNetworkRequest::ContentLengthHeader);
        return (length.isValid() && length.toLongLong() > StationLogo::maxBytes) ||
               reply->bytesAvailable() > StationLogo::maxBytes;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
        if (tooLarge())
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, tooLarge] {
        if (tooLarge())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this] { logoReplyFinished(); });
}

void OnlineInfoPanel::logoReplyFinished()
{
    QNetworkReply* reply = logoReply_;
    logoReply_.clear();
    if (!reply)
        return;
    reply->deleteLater();
    std::optional<QImage> image;
    if (reply->error() == QNetworkReply::NoError)
        image = StationLogo::decode(reply->readAll());
    if (!image) {
        log_.info("Can't load station logo %@ (network error %d)", {reply->url(), static_cast<int>(reply->error())});
        emit logoFinished(false);
        return;
    }
    auto* artwork = view_->artworkImageView();
    artwork->setPixmap(
        QPixmap::fromImage(*image).scaled(artwork->maximumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    hasLogo_ = true;
    emit logoFinished(true);
}

} // namespace kavio
