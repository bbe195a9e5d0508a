// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace kavio {

class MprisPlayerAdaptor;
class MprisRootAdaptor;

// What the desktop's media controls show of the current track.
struct MprisMetadata {
    // A D-Bus object path that names the track and changes when the track
    // does; empty: no track (the metadata is then empty).
    QString trackId;
    std::optional<QString> title;
    QStringList artists; // xesam:artist (a list), none when empty
    std::optional<QString> album;
    std::optional<int> trackNumber; // xesam:trackNumber
    std::optional<QUrl> url; // the file or stream played
    std::optional<int64_t> lengthMicroseconds;
    std::optional<QUrl> artUrl;

    bool operator==(const MprisMetadata&) const = default;
};

enum class MprisPlaybackStatus { Playing, Paused, Stopped };

// Which player commands currently make sense; a command whose flag is off
// is refused without reaching its callback.
struct MprisCapabilities {
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canSeek = false;

    bool operator==(const MprisCapabilities&) const = default;
};

// The callbacks the remote commands reach, on the main thread. Unset ones
// do nothing.
struct MprisCommands {
    std::function<void()> play;
    std::function<void()> pause;
    std::function<void()> playPause;
    std::function<void()> stop;
    std::function<void()> next;
    std::function<void()> previous;
    // Relative jump, in microseconds (may be negative).
    std::function<void(int64_t offset)> seek;
    // Absolute position in microseconds, 0..length of the current track;
    // calls naming another track than the current one are dropped first.
    std::function<void(int64_t position)> setPosition;
    // Only what admitsUri() lets through gets here: an existing folder or a
    // file of a supported type, or an http(s) URL with a host.
    std::function<void(const QUrl& uri)> openUri;
    // Shuffle and LoopStatus written by a client ("Playlist" is repeat on,
    // "None" repeat off; "Track" is not offered and is refused).
    std::function<void(bool on)> setShuffle;
    std::function<void(bool on)> setRepeat;
    // 0.0 and up (1.0 is full volume).
    std::function<void(double volume)> setVolume;
    std::function<void()> raise;
    std::function<void()> quit;
};

// The player on the session bus as an MPRIS 2 media player
// (`org.mpris.MediaPlayer2.kavio`, interfaces org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2), which is how
// desktops show Now Playing and route the media keys.
//
// The owner sets what is shown (metadata, status, capabilities, volume,
// a reader of the position) and gets the commands as callbacks. Every
// change of a shown property is announced with
// org.freedesktop.DBus.Properties.PropertiesChanged (QtDBus does not do
// that by itself); the position is read when asked for and a jump is
// announced with `notifySeeked`.
//
// Main thread only (the bus delivers the calls there). Fails softly: with
// no session bus, or when the name can't be had, `start` returns false,
// logs why, and the setters keep working on the local state.
class MprisService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static inline const QString defaultServiceName = QStringLiteral("org.mpris.MediaPlayer2.kavio");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
    static inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

    explicit MprisService(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~MprisService() override;

    // Registers the object and takes the service name; when another
    // process holds it, takes `<name>.instance<pid>` as MPRIS allows.
    // Returns false (and logs) without a bus or when registering fails.
    bool start(const QString& serviceName = defaultServiceName);
    // The name taken by start(); empty before or when it failed.
    const QString& serviceName() const { return serviceName_; }

    void setCommands(MprisCommands commands) { commands_ = std::move(commands); }
    const MprisCommands& commands() const { return commands_; }

    // Root interface facts (set before start(); not announced).
    void setDesktopEntry(const QString& desktopEntry) { desktopEntry_ = desktopEntry; }
    // The audio and playlist types the player opens (skin archives are not
    // among them: they are installed, not played); none until set.
    void setSupportedMimeTypes(const QStringList& types) { mimeTypes_ = types; }

    void setMetadata(const MprisMetadata& metadata);
    void setPlaybackStatus(MprisPlaybackStatus status);
    void setCapabilities(const MprisCapabilities& capabilities);
    // 0.0 and up.
    void setVolume(double volume);
    void setShuffle(bool on);
    // Repeat of the queue, LoopStatus "Playlist" (on) or "None" (off).
    void setRepeat(bool on);
    // Read whenever a client asks for Position; microseconds.
    void setPositionReader(std::function<int64_t()> reader) { positionReader_ = std::move(reader); }
    // Announces a jump (seek, new position) to the given position.
    void notifySeeked(int64_t position);

    const MprisMetadata& metadata() const { return metadata_; }
    MprisPlaybackStatus playbackStatus() const { return status_; }
    const MprisCapabilities& capabilities() const { return capabilities_; }
    double volume() const { return volume_; }
    bool shuffle() const { return shuffle_; }
    bool repeat() const { return repeat_; }
    int64_t position() const { return positionReader_ ? positionReader_() : 0; }
    const QString& identity() const { return identity_; }
    const QString& desktopEntry() const { return desktopEntry_; }
    const QStringList& supportedMimeTypes() const { return mimeTypes_; }
    static QStringList supportedUriSchemes();
    // Whether OpenUri may open `uri`: a file, http or https URI; a file URI
    // must name an existing folder or a regular file whose type (by its
    // name or its first bytes) is one of `mimeTypes` or derives from one.
    // Devices, FIFOs and other files are refused with the reason in `why`.
    static bool admitsUri(const QUrl& uri, const QStringList& mimeTypes, QString* why);

    // Answers the bus call being delivered with a "not supported" error
    // (the adaptors' calls run in the context of this object).
    void refuseCall(const QString& message);

    // The metadata as the bus carries it (a{sv}).
    static QVariantMap metadataMap(const MprisMetadata& metadata);
    static QString playbackStatusText(MprisPlaybackStatus status);

private:
    void announce(const QString& interface, const QVariantMap& changed);

    QDBusConnection bus_;
    MprisRootAdaptor* root_;
    MprisPlayerAdaptor* player_;
    QString serviceName_;
    bool registered_ = false;
    MprisCommands commands_;
    QString identity_ = QStringLiteral("Kavio");
    QString desktopEntry_ = QStringLiteral("kavio");
    QStringList mimeTypes_;
    MprisMetadata metadata_;
    MprisPlaybackStatus status_ = MprisPlaybackStatus::Stopped;
    MprisCapabilities capabilities_;
    double volume_ = 1.0;
    bool shuffle_ = false;
    bool repeat_ = false;
    std::function<int64_t()> positionReader_;
};

} // namespace kavio
