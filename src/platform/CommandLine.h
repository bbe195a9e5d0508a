// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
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

    Action action = Action::run;
    QString error; // for Action::invalid, one line
    bool alternateTitle = false; // --alternate-title
    bool chooseLibrary = false; // --choose-library
    QStringList files; // FILE|URL arguments, as given

    static CommandLine parse(const QStringList& arguments);

    // The usage text: options, arguments, environment variables and the
    // files the player keeps.
    static QString usageText();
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
