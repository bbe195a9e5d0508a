// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CommandLine.h"

#include "platform/AddressLimit.h"

#include "KavioVersion.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kavio {

namespace {

// The options QGuiApplication and QApplication take out of argv themselves.
const QStringList qtOptionsWithValue = {
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("display"),
    QStringLiteral("geometry"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("session"),
    QStringLiteral("name"),
    QStringLiteral("title"),
};
// Registered without a value, so the word after one of these stays a file: "-sync song.mp3" still
// leaves song.mp3 among the positional arguments, where "-style song.mp3" would swallow it.
const QStringList qtFlags = {
    QStringLiteral("reverse"), QStringLiteral("nograb"),      QStringLiteral("dograb"),
    QStringLiteral("sync"),    QStringLiteral("widgetcount"),
};

// The commands, each with its options: the long name first, then the short
// one (the letters Audacious users know).
struct CommandOption {
    CommandLine::Command command;
    const char* name;
    // Null where the command has no short form; test it before building a string from it.
    const char* letter;
};
// parse() both registers these names and maps them back to commands, and optionOf() reads the same
// rows, so a command without a row can be neither given nor named. The help text is written out
// separately and has to be kept in step by hand.
constexpr CommandOption commandOptions[] = {
    {CommandLine::Command::play, "play", "p"},
    {CommandLine::Command::pause, "pause", "u"},
    {CommandLine::Command::playPause, "play-pause", "t"},
    {CommandLine::Command::stop, "stop", "s"},
    {CommandLine::Command::next, "next", "f"},
    {CommandLine::Command::previous, "previous", "r"},
    {CommandLine::Command::show, "show", nullptr},
};

// An option Qt's parser didn't know, as it was typed ("--bogus", "-x"):
// the parser names it without its dashes.
QString asTyped(const QStringList& arguments, const QString& name)
{
    for (const QString& argument : arguments) {
        // After a bare "--" everything is positional, so an unknown option can't have come from
        // there.
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        // The parser's name has no value in it, so "--bogus=3" is cut to "--bogus" before the two
        // are compared.
        const QString typed = argument.section(QLatin1Char('='), 0, 0);
        qsizetype dashes = 0;
        // The bound matters for an argument made of dashes alone, such as "-", which has no other
        // character to stop at.
        while (dashes < typed.size() && typed.at(dashes) == QLatin1Char('-'))
            ++dashes;
        if (typed.mid(dashes) == name)
            return typed;
    }
    // No argument matched as a whole, so the dashes are made up by the usual convention: one for a
    // single letter, two for a longer name.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

bool isWebUrl(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

// Prints nothing and never exits; the outcome is in the returned value. When parsing fails only
// the action and the error are filled in, and the other members keep their defaults.
CommandLine CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-platform xcb" is one option, as Qt reads it, not "-p -l -a ...".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared as ordinary options and read back with isSet() below, so the caller decides when to
    // show the text and exit.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption alternateTitle(QStringLiteral("alternate-title"));
    const QCommandLineOption chooseLibrary(QStringLiteral("choose-library"));
    const QCommandLineOption enqueue(QStringList{QStringLiteral("e"), QStringLiteral("enqueue")});
    parser.addOptions({help, version, alternateTitle, chooseLibrary, enqueue});
    for (const CommandOption& option : commandOptions) {
        QStringList names{QLatin1String(option.name)};
        if (option.letter)
            names << QLatin1String(option.letter);
        parser.addOption(QCommandLineOption(names));
    }
    // Declared so that the parser accepts them and takes their values along: without this
    // "-platform xcb" would be an unknown option. The values themselves are not read here.
    for (const QString& name : qtOptionsWithValue)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString& name : qtFlags)
        parser.addOption(QCommandLineOption(name));

    CommandLine line;
    // The parser wants the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("kavio")} + arguments)) {
        line.action = Action::invalid;
        QStringList unknown;
        // With "--bogus -x" the message becomes "Unknown options: '--bogus', '-x'."; a single name
        // takes the singular form. Errors without an unknown name, such as an option lacking its
        // value, fall back to the parser's own text.
        for (const QString& name : parser.unknownOptionNames())
            unknown << QLatin1Char('\'') + asTyped(arguments, name) + QLatin1Char('\'');
        if (unknown.size() == 1)
            line.error = QStringLiteral("Unknown option %1.").arg(unknown.first());
        else if (!unknown.isEmpty())
            line.error = QStringLiteral("Unknown options: %1.").arg(unknown.join(QStringLiteral(", ")));
        else
            line.error = parser.errorText();
        return line;
    }
    // Help wins when both are given; with neither, the action keeps its default.
    if (parser.isSet(help))
        line.action = Action::help;
    else if (parser.isSet(version))
        line.action = Action::version;
    line.alternateTitle = parser.isSet(alternateTitle);
    line.chooseLibrary = parser.isSet(chooseLibrary);
    line.enqueue = parser.isSet(enqueue);
    // In the order given, each time it is given.
    for (const QString& name : parser.optionNames())
        for (const CommandOption& option : commandOptions)
            if (name == QLatin1String(option.name) || (option.letter && name == QLatin1String(option.letter)))
                line.commands << option.command;
    // Kept in order and as typed, not yet tested for existence or form; check() does that.
    line.files = parser.positionalArguments();
    return line;
}

QString CommandLine::optionOf(Command command)
{
    for (const CommandOption& option : commandOptions)
        if (option.command == command)
            return QStringLiteral("--") + QLatin1String(option.name);
    // Reached only for a command that has no row in the table.
    return {};
}

QString CommandLine::usageText(const QStringList& playlistExtensions)
{
    // The extensions come without their dot: "m3u" and "pls" are shown as ".m3u .pls".
    QStringList named;
    for (const QString& extension : playlistExtensions)
        named << QLatin1Char('.') + extension;
    // "%1" is the only place marker in this text, filled with the extensions at the end.
    return QStringLiteral("Usage: kavio [OPTION...] [FILE|URL...]\n"
                          "A music player whose windows are cut out of classic skins.\n"
                          "\n"
                          "Plays the audio files, playlists (%1), folders and\n"
                          "http(s) stream addresses given, and installs the skins (.wsz) given.\n"
                          "While a player runs, a later 'kavio FILE...' hands the files to it; a\n"
                          "later 'kavio' alone shows its windows.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help           show this text and exit\n"
                          "  -v, --version        show the version and exit\n"
                          "      --alternate-title  show the skin's alternate title bars (as Shift\n"
                          "                       held at launch)\n"
                          "      --choose-library   pick the media-library file at launch (as Alt\n"
                          "                       held at launch)\n"
                          "  Qt's own options (-platform NAME, -display NAME, -style NAME, ...) are\n"
                          "  passed to Qt.\n"
                          "\n"
                          "Controlling the running player (these never start one):\n"
                          "  -p, --play           start playing, or resume\n"
                          "  -u, --pause          pause\n"
                          "  -t, --play-pause     pause when playing, play otherwise\n"
                          "  -s, --stop           stop\n"
                          "  -f, --next           go to the next entry\n"
                          "  -r, --previous       go to the previous entry\n"
                          "  -e, --enqueue FILE...  add the files to the end of the queue instead of\n"
                          "                       replacing it\n"
                          "      --show           show the player's windows\n"
                          "  Files are handed over first, then the commands in the order given.\n"
                          "\n"
                          "Environment:\n"
                          "  KAVIO_AUDIO_DEVICE   the output to play on, over the preferences:\n"
                          "                       'pulse', 'alsa:DEVICE' (or an ALSA name such as\n"
                          "                       hw:0,0), 'capture:FILE.wav', 'none' (no sound)\n"
                          "  KAVIO_LOG            'stderr' copies the log (normally the journal) to\n"
                          "                       the terminal\n"
                          "\n"
                          "Files:\n"
                          "  $XDG_CONFIG_HOME/Kavio/config      the settings (~/.config by default)\n"
                          "  $XDG_CONFIG_HOME/Kavio/equalizer   the equalizer presets\n"
                          "  $XDG_CONFIG_HOME/Kavio/Kavio.conf  smaller choices (update checks,\n"
                          "                                     the library's columns, answers to\n"
                          "                                     \"don't ask again\")\n"
                          "  $XDG_DATA_HOME/Kavio/playlist.m3u  the saved queue (~/.local/share by\n"
                          "                                     default)\n"
                          "  $XDG_DATA_HOME/Kavio/MediaLibrary.kmldb  the media library\n"
                          "  $XDG_DATA_HOME/Kavio/Skins/        the installed skins\n"
                          "\n"
                          "Exit status: 0 on success, 1 when something given can't be opened (what\n"
                          "can is opened), no player runs for a command or the running player\n"
                          "doesn't answer, 2 for a wrong command line.\n")
        .arg(named.join(QLatin1Char(' ')));
}

QString CommandLine::versionText() { return QStringLiteral("Kavio %1\n").arg(QLatin1String(KAVIO_VERSION)); }

// Each non-empty entry ends up in exactly one of the two lists, openable or refused, in the order
// given, so one bad entry doesn't stop the others. Relative names are resolved against the
// directory passed in, not the process's own, which may differ from where the command was typed.
CommandLine::Checked CommandLine::check(const QStringList& files, const QString& workingDirectory)
{
    Checked checked;
    const QDir base(workingDirectory);
    for (const QString& file : files) {
        // An empty name would resolve to the working directory itself and open that whole folder.
        if (file.isEmpty())
            continue;
        // Comes before any URL parsing or disk access. The message quotes a shortened form: an
        // entry of 70000 ASCII characters is over the 65536 bytes and appears as its first 120
        // characters and its length.
        if (!AddressLimit::fits(file)) {
            checked.refused << AddressLimit::quoted(file) + QStringLiteral(": ") + AddressLimit::refusal();
            continue;
        }
        if (isWebUrl(file)) {
            if (QUrl(file, QUrl::StrictMode).isValid() && !QUrl(file).host().isEmpty())
                checked.openable << file;
            else
                checked.refused << AddressLimit::quoted(file) + QStringLiteral(": Not a valid address");
            continue;
        }
        QString path = file;
        if (file.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(file);
            path = url.isLocalFile() && url.host().isEmpty() ? url.toLocalFile() : QString();
            // "file:song.mp3" decodes to a relative path; it is refused rather than resolved
            // against the working directory.
            if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
                checked.refused << AddressLimit::quoted(file) + QStringLiteral(": Not a local file address");
                continue;
            }
        } else if (file.contains(QLatin1String("://"))) {
            checked.refused << AddressLimit::quoted(file) +
                                   QStringLiteral(": Only files and http(s) addresses can be opened");
            continue;
        }
        // An absolute path ignores the base. Dots are resolved in the text alone, without
        // following symbolic links: "../b/./c.mp3" in "/m/a" gives "/m/b/c.mp3".
        const QString absolute = QDir::cleanPath(base.absoluteFilePath(path));
        // Measured again because the directory adds to the length: a name of 65530 bytes fits by
        // itself, but not behind "/home/me/", which makes it 65539. Folders pass the existence
        // test too, and refusals quote the entry as typed, not the resolved path.
        if (!AddressLimit::fits(absolute))
            checked.refused << AddressLimit::quoted(file) + QStringLiteral(": ") + AddressLimit::refusal();
        else if (!QFileInfo::exists(absolute))
            checked.refused << AddressLimit::quoted(file) + QStringLiteral(": No such file or folder");
        else
            checked.openable << absolute;
    }
    return checked;
}

} // namespace kavio
