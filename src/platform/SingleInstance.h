// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CommandLine.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace kavio {

// One running player per session: the first launch owns a name on the
// session bus; a later launch hands its files to it (or, without files,
// asks it to reopen its windows) and then ends. A launch that only
// controls the running player (the command line's commands, files to
// enqueue) delivers its request and never becomes a player itself.
//
//   SingleInstance instance;
//   switch (instance.claim(paths)) {
//   case SingleInstance::Role::Forwarded: return 0;           // the running one has them
//   case SingleInstance::Role::Refused:                        // it can open none of them
//   case SingleInstance::Role::Unanswered: return 1;          // say so: never a second player
//   case SingleInstance::Role::Primary:                        // connect the signals
//   case SingleInstance::Role::Standalone: break;              // no bus: run alone
//   }
//
//   SingleInstance::Request request{files, enqueue, commands};
//   instance.deliver(request, workingDirectory);              // Taken, Refused, NotRunning, Unanswered
//
// Main thread. The primary gets `filesReceived`, `filesEnqueued`,
// `commandReceived` and `reopenRequested` from the event loop; handed files
// pass its file check (setFileCheck) first, and a hand-over of which it can
// open nothing is answered with an error naming each file and why, so
// nothing of it reaches the queue. A launch that finds no session bus runs
// standalone (logged), so the player always starts; one whose hand-over the
// running player doesn't answer in time is Unanswered: it must not run as a
// second player on the same folders (both would write the same settings
// and queue).
class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kavio.Kavio.Instance")
public:
    enum class Role {
        Primary, // this process owns the name and gets the others' files
        Forwarded, // a running player took the files (or the reopen): end now
        Standalone, // no session bus: run without the others
        Unanswered, // a player runs but didn't take the files: end with an error
        Refused, // the running player can open none of the files: end with an error
    };

    // What a launch that only controls the running player asks of it.
    struct Request {
        QStringList files; // as the command line gave them
        bool enqueue = false; // to the end of the queue rather than instead of it
        QList<CommandLine::Command> commands; // after the files, in order
    };
    enum class Delivery {
        Taken, // the running player took it all
        Refused, // it can open none of the files (nothing else was asked)
        NotRunning, // no player runs (or there is no session bus)
        Unanswered, // a player runs but didn't answer
    };

    // Which of the handed files the player opens; the rest "NAME: reason".
    using FileCheck = std::function<CommandLine::Checked(const QStringList& paths)>;

    static inline const QString defaultServiceName = QStringLiteral("org.kavio.Kavio");
    static inline const QString objectPath = QStringLiteral("/org/kavio/Kavio");
    static inline const QString interfaceName = QStringLiteral("org.kavio.Kavio.Instance");
    // The error a hand-over of which nothing can be opened is answered with.
    static inline const QString nothingToOpenError = QStringLiteral("org.kavio.Kavio.Error.NothingToOpen");

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(),
                            QString serviceName = defaultServiceName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name or hands `arguments` (paths, `file://` URIs or
    // http(s) URLs from the command line) to its owner, made absolute
    // against `workingDirectory` first. Call once.
    Role claim(const QStringList& arguments, const QString& workingDirectory);
    // Hands `request` to the owner of the name, the files made absolute
    // against `workingDirectory`: the files first (a refusal ends it there),
    // then each command. Never takes the name.
    Delivery deliver(const Request& request, const QString& workingDirectory);
    Role role() const { return role_; }
    // Why the hand-over failed (Unanswered, Refused: the files and their
    // reasons, one a line; NotRunning); empty otherwise.
    const QString& handOverError() const { return handOverError_; }
    // The handed files the running player refused, "NAME: reason" each,
    // also when it took others.
    const QStringList& refusedFiles() const { return refusedFiles_; }

    // The primary's check of handed files; without one every file is taken.
    void setFileCheck(FileCheck check) { fileCheck_ = std::move(check); }

    // What a command line names, as the player opens it: `file://` URIs
    // become local paths, http(s) URLs stay as they are, everything else is
    // a path made absolute against `workingDirectory` and cleaned. Empty
    // arguments and URIs of other schemes are dropped.
    static QStringList normalizeArguments(const QStringList& arguments, const QString& workingDirectory);

    // How long a later launch waits for the running player to answer.
    static constexpr int handOverTimeoutMs = 10000;

signals:
    // Files handed over by a later launch (already normalised and checked).
    void filesReceived(const QStringList& paths);
    // Files to add to the end of the queue.
    void filesEnqueued(const QStringList& paths);
    // A command of a later launch's command line.
    void commandReceived(kavio::CommandLine::Command command);
    // A later launch without files.
    void reopenRequested();

public slots:
    // The calls a later launch makes (exported on the bus). The two file
    // calls answer with the files refused ("NAME: reason"), or with the
    // error nothingToOpenError when no file can be opened.
    Q_SCRIPTABLE QStringList OpenFiles(const QStringList& paths);
    Q_SCRIPTABLE QStringList EnqueueFiles(const QStringList& paths);
    Q_SCRIPTABLE void Reopen();
    Q_SCRIPTABLE void Play();
    Q_SCRIPTABLE void Pause();
    Q_SCRIPTABLE void PlayPause();
    Q_SCRIPTABLE void Stop();
    Q_SCRIPTABLE void Next();
    Q_SCRIPTABLE void Previous();

private:
    enum class Answer { Taken, Refused, Unanswered, NoOwner };
    Answer call(const QString& method, const QStringList& paths, bool withPaths);
    // The handed paths that pass the check; empty (and answered with the
    // error) when some were handed and none passes.
    QStringList admit(const QStringList& paths, QStringList* refused);

    QDBusConnection bus_;
    QString serviceName_;
    Role role_ = Role::Standalone;
    QString handOverError_;
    QStringList refusedFiles_;
    FileCheck fileCheck_;
};

} // namespace kavio
