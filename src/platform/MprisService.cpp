// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MprisService.h"

#include "platform/MprisPlayerAdaptor.h"
#include "platform/MprisRootAdaptor.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include <unistd.h>

namespace kavio {

namespace {
// Keeps a local copy of the player's state and mirrors it to the session bus. Each setter compares
// the new value with the stored one, stores it and passes only a real change to announce(), which
// sends nothing until start() has registered the object. Before that the setters still work, and
// clients can read the stored values once the object is up. Commands travel the other way, from
// the adaptors to the stored callbacks, and admitsUri() decides which addresses may be opened.
const Logger& log()
{
    static const Logger logger{"MprisService"};
    return logger;
}

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

// The adaptors are made here as children of this object because start() exports whatever adaptors
// are attached to it; QObject deletes them, so the destructor doesn't.
MprisService::MprisService(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , root_(new MprisRootAdaptor(*this))
    , player_(new MprisPlayerAdaptor(*this))
{
}

MprisService::~MprisService()
{
    // The name is given up before the object, so that no client finds the name with nothing behind
    // it.
    if (!serviceName_.isEmpty())
        bus_.unregisterService(serviceName_);
    if (registered_)
        bus_.unregisterObject(objectPath);
}

QStringList MprisService::supportedUriSchemes()
{
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
}

// Writes to `why` only when refusing, so callers should read it only after false; it must not be
// null. The checks go from cheap to costly: the address itself, then a stat, then the file's type.
bool MprisService::admitsUri(const QUrl& uri, const QStringList& mimeTypes, QString* why)
{
    const QString scheme = uri.scheme().toLower();
    if (!uri.isValid() || !supportedUriSchemes().contains(scheme)) {
        *why = QStringLiteral("Only file, http and https addresses can be opened");
        return false;
    }
    if (scheme != QLatin1String("file")) {
        if (uri.host().isEmpty())
            *why = QStringLiteral("The address names no host");
        return !uri.host().isEmpty();
    }
    const QString path = uri.toLocalFile();
    if (!uri.host().isEmpty() || !QDir::isAbsolutePath(path)) {
        *why = QStringLiteral("Only local files can be opened");
        return false;
    }
    // stat only: a FIFO or a device is never opened to look at it.
    const QFileInfo info(path);
    // Folders are admitted before the type check, so their contents are not looked at here.
    if (info.isDir())
        return true;
    if (!info.isFile()) {
        *why = info.exists() ? QStringLiteral("Not a regular file") : QStringLiteral("No such file");
        return false;
    }
    const auto supported = [&](const QMimeType& type) {
        if (!type.isValid())
            return false;
        // A type matches by its own name, an alias or an ancestor. Text formats descend from
        // text/plain, so listing text/plain in mimeTypes would admit nearly every text file.
        QStringList names = type.aliases();
        names << type.name() << type.allAncestors();
        for (const QString& name : names)
            if (mimeTypes.contains(name))
                return true;
        return false;
    };
    const QMimeDatabase mimes;
    // The name is tried first, and a match there spares reading the file. The content is the
    // fallback for a missing or misleading extension, so a file passes when either one matches.
    if (supported(mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension)) ||
        supported(mimes.mimeTypeForFile(info, QMimeDatabase::MatchContent)))
        return true;
    *why = QStringLiteral("Not an audio file or playlist");
    return false;
}

bool MprisService::start(const QString& serviceName)
{
    if (!bus_.isConnected()) {
        log().error("Can't show Now Playing: %@", {QStringLiteral("no session bus")});
        return false;
    }
    if (!registered_) {
        if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
            log().error("Can't show Now Playing: %@", {bus_.lastError().message()});
            return false;
        }
        // Stays set even if no name can be had below, so a later start() skips the registration
        // and just tries the names again.
        registered_ = true;
    }
    // With process id 4321 the default name is tried first, then
    // org.mpris.MediaPlayer2.kavio.instance4321. Not queueing makes a taken name fail at once,
    // which lets the loop move on to the second.
    for (const QString& name : {serviceName, serviceName + QStringLiteral(".instance") + QString::number(getpid())}) {
        const auto reply = bus_.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                             QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            serviceName_ = name;
            log().debug("Now Playing is on the bus as %@", {name});
            return true;
        }
    }
    log().error("Can't show Now Playing: %@", {QStringLiteral("the bus name is taken")});
    return false;
}

QVariantMap MprisService::metadataMap(const MprisMetadata& metadata)
{
    QVariantMap map;
    // Without a track id the map stays empty, even if other fields are set.
    if (metadata.trackId.isEmpty())
        return map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(metadata.trackId)));
    if (metadata.title)
        map.insert(QStringLiteral("xesam:title"), *metadata.title);
    if (!metadata.artists.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), metadata.artists);
    if (metadata.album)
        map.insert(QStringLiteral("xesam:album"), *metadata.album);
    if (metadata.trackNumber)
        map.insert(QStringLiteral("xesam:trackNumber"), *metadata.trackNumber);
    if (metadata.url)
        map.insert(QStringLiteral("xesam:url"), metadata.url->toString(QUrl::FullyEncoded));
    // The value goes in as qlonglong, which QtDBus sends as a signed 64-bit integer; int64_t may
    // be long, a different type to QVariant.
    if (metadata.lengthMicroseconds)
        map.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qlonglong>(*metadata.lengthMicroseconds));
    if (metadata.artUrl)
        map.insert(QStringLiteral("mpris:artUrl"), metadata.artUrl->toString(QUrl::FullyEncoded));
    return map;
}

QString MprisService::playbackStatusText(MprisPlaybackStatus status)
{
    switch (status) {
    case MprisPlaybackStatus::Playing:
        return QStringLiteral("Playing");
    case MprisPlaybackStatus::Paused:
        return QStringLiteral("Paused");
    case MprisPlaybackStatus::Stopped:
        break;
    }
    // Shared by Stopped and by a value outside the enumeration, so the result is never empty.
    return QStringLiteral("Stopped");
}

void MprisService::setMetadata(const MprisMetadata& metadata)
{
    // A QDBusObjectPath given an invalid path empties itself, which is what the size test relies
    // on. The comparison comes after this clean-up, so two bad ids in a row announce "no track"
    // once at most.
    MprisMetadata next = metadata;
    // A track id that isn't a valid object path would make the whole
    // reply undeliverable; such a track is shown as no track.
    if (!next.trackId.isEmpty() && !QDBusObjectPath(next.trackId).path().size())
        next = {};
    if (next == metadata_)
        return;
    metadata_ = next;
    announce(playerInterface, {{QStringLiteral("Metadata"), metadataMap(metadata_)}});
}

void MprisService::setPlaybackStatus(MprisPlaybackStatus status)
{
    if (status == status_)
        return;
    status_ = status;
    announce(playerInterface, {{QStringLiteral("PlaybackStatus"), playbackStatusText(status_)}});
}

void MprisService::setCapabilities(const MprisCapabilities& capabilities)
{
    // Collects just the flags that differ, so one signal covers them all: if canPlay and canPause
    // both turn on, the map has two entries. The new flags are stored before the signal is sent,
    // so a client that reads back sees the same values.
    QVariantMap changed;
    const auto compare = [&](const char* name, bool before, bool after) {
        if (before != after)
            changed.insert(QLatin1String(name), after);
    };
    compare("CanPlay", capabilities_.canPlay, capabilities.canPlay);
    compare("CanPause", capabilities_.canPause, capabilities.canPause);
    compare("CanGoNext", capabilities_.canGoNext, capabilities.canGoNext);
    compare("CanGoPrevious", capabilities_.canGoPrevious, capabilities.canGoPrevious);
    compare("CanSeek", capabilities_.canSeek, capabilities.canSeek);
    capabilities_ = capabilities;
    if (!changed.isEmpty())
        announce(playerInterface, changed);
}

void MprisService::setVolume(double volume)
{
    // Written as a negation so that NaN becomes 0 along with negative values; NaN equals nothing,
    // itself included, and would be announced on every call. There is no upper limit.
    if (!(volume >= 0.0))
        volume = 0.0;
    if (volume == volume_)
        return;
    volume_ = volume;
    announce(playerInterface, {{QStringLiteral("Volume"), volume_}});
}

void MprisService::setShuffle(bool on)
{
    if (on == shuffle_)
        return;
    shuffle_ = on;
    announce(playerInterface, {{QStringLiteral("Shuffle"), shuffle_}});
}

void MprisService::setRepeat(bool on)
{
    if (on == repeat_)
        return;
    repeat_ = on;
    announce(playerInterface,
             {{QStringLiteral("LoopStatus"), repeat_ ? QStringLiteral("Playlist") : QStringLiteral("None")}});
}

void MprisService::notifySeeked(int64_t position)
{
    if (registered_)
        emit player_->Seeked(position);
}

void MprisService::refuseCall(const QString& message)
{
    // Called from within the program there is no bus message to answer, so nothing happens.
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, message);
}

void MprisService::announce(const QString& interface, const QVariantMap& changed)
{
    if (!registered_)
        return;
    // The last argument lists properties whose value clients must fetch again; it is empty because
    // each changed value travels in the map.
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, propertiesInterface,
                                                     QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    bus_.send(signal);
}

} // namespace kavio
