#pragma once

#include <QString>
#include <QStringList>

namespace kavio {

// What the command line asks of a launch: the files to open and the
// switches that stand in for keys held at launch. A pure parser over the
// arguments (without the program name); never fails: an unknown switch is
// kept in `unknown` and otherwise ignored.
struct LaunchArguments {
    // Absolute paths (relative ones resolved against `workingFolder`,
    // file:// URIs turned into paths) and http(s) addresses as given.
    QStringList files;
    bool version = false;          // --version
    bool chooseLibrary = false;    // --choose-library (as Alt held)
    bool alternateTitle = false;   // --alternate-title (as Shift alone held)
    QStringList unknown;

    static LaunchArguments parse(const QStringList& arguments, const QString& workingFolder);
};

} // namespace kavio
