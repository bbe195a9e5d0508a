// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kavio {

// One running player per session: the first launch owns a name on the
// session bus; a later launch hands its files to it (or, without files,
// asks it to reopen its windows) and then ends.
//
//   SingleInstance instance;
//   switch (instance.claim(paths)) {
//   case SingleInstance::Role::Forwarded: return 0;           // the running one has them
//   case SingleInstance::Role::Unanswered: return 1;          // say so: never a second player
//   case SingleInstance::Role::Primary:                        // connect the signals
//   case SingleInstance::Role::Standalone: break;              // no bus: run alone
//   }
//
// Main thread. The primary gets `filesReceived` and `reopenRequested` from
// the event loop. A launch that finds no session bus runs standalone
// (logged), so the player always starts; one whose hand-over the running
// player refuses or doesn't answer in time is Unanswered: it must not run
// as a second player on the same folders (both would write the same
// settings and queue).
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kavio.Kavio.Instance")
public:
    enum class Role {
        Primary, // this process owns the name and gets the others' files
        Forwarded, // a running player took the files (or the reopen): end now
        Standalone, // no session bus: run without the others
        Unanswered, // a player runs but didn't take the files: end with an error
    };

    static inline const QString defaultServiceName = QStringLiteral("org.kavio.Kavio");
    static inline const QString objectPath = QStringLiteral("/org/kavio/Kavio");
    static inline const QString interfaceName = QStringLiteral("org.kavio.Kavio.Instance");

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(),
                            QString serviceName = defaultServiceName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name or hands `arguments` (paths, `file://` URIs or
    // http(s) URLs from the command line) to its owner, made absolute
    // against `workingDirectory` first. Call once.
    Role claim(const QStringList& arguments, const QString& workingDirectory);
    Role role() const { return role_; }
    // Why the hand-over failed (Unanswered); empty otherwise.
    const QString& handOverError() const { return handOverError_; }

    // What a command line names, as the player opens it: `file://` URIs
    // become local paths, http(s) URLs stay as they are, everything else is
    // a path made absolute against `workingDirectory` and cleaned. Empty
    // arguments and URIs of other schemes are dropped.
    static QStringList normalizeArguments(const QStringList& arguments, const QString& workingDirectory);

    // How long a later launch waits for the running player to answer.
    static constexpr int handOverTimeoutMs = 10000;

signals:
    // Files handed over by a later launch (already normalised).
    void filesReceived(const QStringList& paths);
    // A later launch without files.
    void reopenRequested();

public slots:
    // The calls a later launch makes (exported on the bus).
    Q_SCRIPTABLE void OpenFiles(const QStringList& paths);
    Q_SCRIPTABLE void Reopen();

private:
    bool handOver(const QStringList& paths, QString* error);

    QDBusConnection bus_;
    QString serviceName_;
    Role role_ = Role::Standalone;
    QString handOverError_;
};

} // namespace kavio
