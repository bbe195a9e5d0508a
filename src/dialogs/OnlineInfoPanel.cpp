// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/OnlineInfoPanel.h"

#include "dialogs/OnlineInfoPanelView.h"
#include "dialogs/StationLogo.h"
#include "platform/HttpClient.h"
#include "platform/QtLogText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace kavio {

namespace {
// Shows a stream's metadata and fetches its station logo over HTTP. update() fills the text fields
// at once, then starts a fetch if the metadata names a logo address that StationLogo accepts. The
// answer comes back in logoFetched(), which decodes and shows the image and emits logoFinished().
// Two members steer this: a nonzero logoRequest_ marks a fetch under way, and hasLogo_ stops
// further ones for good.
const Logger log_{"OnlineInfoPanel"};
}

OnlineInfoPanel::OnlineInfoPanel(QString path)
    : ModalPanel()
    , view_(new OnlineInfoPanelView)
    , path_(std::move(path))
{
    // Titled only, without a close box of its own: Close (or Escape) is the
    // way out.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setContentView(view_);
    view_->pathTextField()->setText(path_);
    connect(view_->closeButton(), &QPushButton::clicked, this, [this] { closePanel(0); });
}

// A logo fetch still running ends with the client, calling nothing.
OnlineInfoPanel::~OnlineInfoPanel() = default;

void OnlineInfoPanel::update(const std::optional<AudioEngineMeta>& meta)
{
    // Takes a pointer to the member, so one helper serves all the optional texts. A missing value
    // gives the empty string, which clears what an earlier update left in the field.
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

    if (!meta || !meta->logoUrl || hasLogo_ || logoRequest_)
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
    // Metadata of another stream counts as none: the fields empty, but a logo already shown stays,
    // since update() doesn't touch the image.
    update(playingPath && *playingPath == path_ ? meta : std::nullopt);
}

void OnlineInfoPanel::fetchLogo(const QUrl& url)
{
    HttpRequest request;
    request.url = url;
    request.transferTimeoutMs = StationLogo::timeoutMs;
    request.maximumRedirects = 5;
    // An oversized logo is refused as soon as its size is known or exceeded.
    request.maximumBodyBytes = StationLogo::maxBytes;
    if (!http_)
        http_ = std::make_unique<HttpClient>();
    // The id is stored once send() returns, so the callback has to come later: if it ran inside
    // send(), its reset to 0 would be overwritten and no further fetch could start.
    logoRequest_ = http_->send(request, [this, url](HttpResponse response) { logoFetched(url, std::move(response)); });
}

void OnlineInfoPanel::logoFetched(const QUrl& url, HttpResponse response)
{
    // Cleared before the early return and before the signals, so that after a failure the next
    // update(), even one called from a logoFinished() slot, can fetch again.
    logoRequest_ = 0;
    std::optional<QImage> image;
    if (response.error == HttpResponse::Error::None)
        image = StationLogo::decode(response.body);
    if (!image) {
        log_.info("Can't load station logo %@ (%@)",
                  {url, response.error == HttpResponse::Error::None ? QStringLiteral("not an image of the allowed size")
                                                                    : response.errorText});
        emit logoFinished(false);
        return;
    }
    auto* artwork = view_->artworkImageView();
    // Fits the image inside the label's maximum size without distortion, enlarging small ones too:
    // in a 200 by 200 box, a 600 by 300 logo would become 200 by 100.
    artwork->setPixmap(
        QPixmap::fromImage(*image).scaled(artwork->maximumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    hasLogo_ = true;
    emit logoFinished(true);
}

} // namespace kavio
