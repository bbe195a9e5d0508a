// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalPanel.h"
#include "playback/AudioEngineMeta.h"

#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace kavio {

class HttpClient;
class OnlineInfoPanelView;
struct HttpResponse;

// What an internet stream tells about itself: the address the user opened
// and the stream's metadata (station, main address, title now playing,
// genre, server, content type, description) and the station logo. The
// window has no close box; Close and Escape end the modal run with 0.
//
// The logo is fetched in the background on the main thread's event loop,
// only from http(s), at most StationLogo::maxBytes, with a transfer
// time-out; a failed fetch leaves the logo empty and is tried again at the
// next update; a logo once shown stays. Main thread only.
class OnlineInfoPanel : public ModalPanel {
    Q_OBJECT

public:
    explicit OnlineInfoPanel(QString path);
    ~OnlineInfoPanel() override;

    OnlineInfoPanelView* view() const { return view_; }
    const QString& path() const { return path_; }
    bool hasLogo() const { return hasLogo_; }

    // Fills every field from `meta` (the empty text for none or an absent
    // field) and starts the logo fetch when none is shown or under way.
    void update(const std::optional<AudioEngineMeta>& meta);
    // The same for the engine's stream, which is shown only when the
    // address it plays is this panel's path; otherwise the fields empty.
    void updateFromPlaying(const std::optional<QString>& playingPath, const std::optional<AudioEngineMeta>& meta);

signals:
    // A logo fetch has ended; `shown` tells whether the logo is now shown.
    void logoFinished(bool shown);

private:
    void fetchLogo(const QUrl& url);
    void logoFetched(const QUrl& url, HttpResponse response);

    OnlineInfoPanelView* view_;
    QString path_;
    // Made by the first logo fetch: it loads the network module.
    std::unique_ptr<HttpClient> http_;
    uint64_t logoRequest_ = 0;
    bool hasLogo_ = false;
};

} // namespace kavio
