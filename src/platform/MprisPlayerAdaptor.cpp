// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MprisPlayerAdaptor.h"

#include "platform/AddressLimit.h"
#include "platform/MprisService.h"

#include <QDir>
#include <QUrl>

namespace kavio {

// Translates D-Bus property reads, property writes and method calls into calls on the service,
// which is also this object's Qt parent. Reads fetch the service's present state, so nothing is
// cached here. Writes and commands are checked first, then handed to a callback from commands() if
// one is set; the adaptor itself changes no state. A request that fails its check is either
// answered with an error through refuseCall or dropped silently, depending on the case.
MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service)
    , service_(service)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return MprisService::playbackStatusText(service_.playbackStatus());
}

QVariantMap MprisPlayerAdaptor::metadata() const { return MprisService::metadataMap(service_.metadata()); }
double MprisPlayerAdaptor::volume() const { return service_.volume(); }
qlonglong MprisPlayerAdaptor::position() const { return service_.position(); }
bool MprisPlayerAdaptor::canGoNext() const { return service_.capabilities().canGoNext; }
bool MprisPlayerAdaptor::canGoPrevious() const { return service_.capabilities().canGoPrevious; }
bool MprisPlayerAdaptor::canPlay() const { return service_.capabilities().canPlay; }
bool MprisPlayerAdaptor::canPause() const { return service_.capabilities().canPause; }
bool MprisPlayerAdaptor::canSeek() const { return service_.capabilities().canSeek; }

void MprisPlayerAdaptor::setVolume(double volume)
{
    // A negative volume means silence; NaN is no volume at all.
    if (volume != volume)
        return;
    // -0.3 becomes 0.0, while 1.5 is passed on as it is: there is no upper limit here.
    if (service_.commands().setVolume)
        service_.commands().setVolume(volume < 0.0 ? 0.0 : volume);
}

bool MprisPlayerAdaptor::shuffle() const { return service_.shuffle(); }

void MprisPlayerAdaptor::setShuffle(bool on)
{
    if (service_.commands().setShuffle)
        service_.commands().setShuffle(on);
}

QString MprisPlayerAdaptor::loopStatus() const
{
    return service_.repeat() ? QStringLiteral("Playlist") : QStringLiteral("None");
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    // The queue repeats as a whole or not at all.
    if (status != QLatin1String("Playlist") && status != QLatin1String("None")) {
        // A refused value must return before the callback, since the comparison below would
        // otherwise take "Track" for "None" and switch repeat off.
        service_.refuseCall(QStringLiteral("LoopStatus %1 is not offered").arg(AddressLimit::quoted(status)));
        return;
    }
    if (service_.commands().setRepeat)
        service_.commands().setRepeat(status == QLatin1String("Playlist"));
}

// Callers must stop when this returns false, because the error reply has already been asked for.
// `what` is the D-Bus method name and opens the message, as in "Next is not possible now".
bool MprisPlayerAdaptor::admit(bool allowed, const char* what)
{
    if (allowed)
        return true;
    service_.refuseCall(QStringLiteral("%1 is not possible now").arg(QLatin1String(what)));
    return false;
}

void MprisPlayerAdaptor::Next()
{
    // The capability is asked first, so a disallowed call gets its error even when no callback is
    // set. An allowed call without a callback does nothing.
    if (admit(canGoNext(), "Next") && service_.commands().next)
        service_.commands().next();
}

void MprisPlayerAdaptor::Previous()
{
    if (admit(canGoPrevious(), "Previous") && service_.commands().previous)
        service_.commands().previous();
}

void MprisPlayerAdaptor::Pause()
{
    if (admit(canPause(), "Pause") && service_.commands().pause)
        service_.commands().pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    // Depends on canPause, not canPlay, so it is refused while pausing is not possible even if
    // Play would be admitted.
    if (admit(canPause(), "PlayPause") && service_.commands().playPause)
        service_.commands().playPause();
}

void MprisPlayerAdaptor::Stop()
{
    // No capability covers stopping, so this goes ahead without admit.
    if (service_.commands().stop)
        service_.commands().stop();
}

void MprisPlayerAdaptor::Play()
{
    if (admit(canPlay(), "Play") && service_.commands().play)
        service_.commands().play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    // The offset is relative and may be negative; it is passed on without being checked against
    // the track's ends.
    if (admit(canSeek(), "Seek") && service_.commands().seek)
        service_.commands().seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    if (!admit(canSeek(), "SetPosition"))
        return;
    // A call meant for another track is stale; a position outside the
    // track is ignored, as the interface says.
    const MprisMetadata& current = service_.metadata();
    // With no current track even an empty id doesn't match. Unlike a missing capability, a stale
    // call gets no error.
    if (current.trackId.isEmpty() || TrackId.path() != current.trackId)
        return;
    // The exact end is still accepted: in a track of 200000000 microseconds, 200000000 passes and
    // 200000001 doesn't. Without a known length only negative positions are dropped.
    if (Position < 0 || (current.lengthMicroseconds && Position > *current.lengthMicroseconds))
        return;
    if (service_.commands().setPosition)
        service_.commands().setPosition(Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri)
{
    // Checked before anything is made of it; the reply quotes only its start.
    if (!AddressLimit::fits(Uri)) {
        service_.refuseCall(
            QStringLiteral("Can't open %1: %2").arg(AddressLimit::quoted(Uri), AddressLimit::refusal()));
        return;
    }
    // Strict mode makes a malformed address an invalid QUrl instead of having Qt repair it, so
    // admitsUri judges what the caller really sent.
    const QUrl url(Uri, QUrl::StrictMode);
    QString why;
    // `why` is filled in for the error reply. The callback below gets the same parsed URL that was
    // checked here, not the text again.
    if (!MprisService::admitsUri(url, service_.supportedMimeTypes(), &why)) {
        service_.refuseCall(QStringLiteral("Can't open %1: %2").arg(AddressLimit::quoted(Uri), why));
        return;
    }
    if (service_.commands().openUri)
        service_.commands().openUri(url);
}

} // namespace kavio
