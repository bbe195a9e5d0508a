// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QList>
#include <QStringList>

namespace kavio {

// The player's command line, read before anything else happens (no
// display, no bus): what to do, the launch flags and the files named.
//
//   const CommandLine line = CommandLine::parse(arguments);   // without argv[0]
//   switch (line.action) { case CommandLine::Action::help: ... }
//
// Qt's own GUI options (-platform NAME, -style NAME, -display NAME, ...)
// are accepted and left to the application object. Any thread; pure.
struct CommandLine {
    enum class Action {
        run, // start the player (or hand the files to the running one)
        help, // print usageText() to stdout, exit 0
        version, // print versionText() to stdout, exit 0
        invalid, // print `error` and usageText() to stderr, exit 2
    };

    // What the running player is asked to do besides opening files, in the
    // order the options came (after the files are handed over).
    enum class Command {
        play, // --play, -p: start or resume
        pause, // --pause, -u: pause what plays
        playPause, // --play-pause, -t: the one or the other
        stop, // --stop, -s
        next, // --next, -f
        previous, // --previous, -r
        show, // --show: show the player's windows
    };

    Action action = Action::run;
    QString error; // for Action::invalid, one line
    bool alternateTitle = false; // --alternate-title
    bool chooseLibrary = false; // --choose-library
    bool enqueue = false; // --enqueue, -e: the files go to the end of the queue
    QList<Command> commands;
    QStringList files; // FILE|URL arguments, as given

    // Whether the line is only for a running player (a command, or files
    // to enqueue): it never starts one.
    bool forRunningPlayer() const { return enqueue || !commands.isEmpty(); }

    static CommandLine parse(const QStringList& arguments);

    // The option that asks for `command` ("--play").
    static QString optionOf(Command command);

    // The usage text: options, arguments, environment variables and the
    // files the player keeps. `playlistExtensions` are those of the
    // playlist formats it reads (without the dot).
    static QString usageText(const QStringList& playlistExtensions);
    static QString versionText();

    // `files` split into what can be opened (existing paths made absolute
    // against `workingDirectory`, file:// URIs of existing files, http(s)
    // URLs) and the rest, each with its reason ("No such file or folder").
    struct Checked {
        QStringList openable;
        QStringList refused; // "NAME: reason"
    };
    static Checked check(const QStringList& files, const QString& workingDirectory);
};

} // namespace kavio
