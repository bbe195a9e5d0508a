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

#include <unistd.h>

namespace kavio {

namespace {
const Logger& log()
{
    static const Logger logger{"MprisService"};
    return logger;
}

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

MprisService::MprisService(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , root_(new MprisRootAdaptor(*this))
    , player_(new MprisPlayerAdaptor(*this))
{
}

MprisService::~MprisService()
{
    if (!serviceName_.isEmpty())
        bus_.unregisterService(serviceName_);
    if (registered_)
        bus_.unregisterObject(objectPath);
}

QStringList MprisService::supportedUriSchemes()
{
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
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
        registered_ = true;
    }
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
    if (metadata.trackId.isEmpty())
        return map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(metadata.trackId)));
    if (metadata.title)
        map.insert(QStringLiteral("xesam:title"), *metadata.title);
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
    return QStringLiteral("Stopped");
}

void MprisService::setMetadata(const MprisMetadata& metadata)
{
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
    if (!(volume >= 0.0))
        volume = 0.0;
    if (volume == volume_)
        return;
    volume_ = volume;
    announce(playerInterface, {{QStringLiteral("Volume"), volume_}});
}

void MprisService::notifySeeked(int64_t position)
{
    if (registered_)
        emit player_->Seeked(position);
}

void MprisService::refuseCall(const QString& message)
{
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, message);
}

void MprisService::announce(const QString& interface, const QVariantMap& changed)
{
    if (!registered_)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, propertiesInterface,
                                                     QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    bus_.send(signal);
}

} // namespace kavio
