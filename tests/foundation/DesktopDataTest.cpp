// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/DemoTrack.h"

#include "KavioVersion.h"

#include "QtPrinters.h"
#include "support/TestEnvironment.h"
#include "TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace kavio {
namespace {

namespace fs = std::filesystem;

// Checks the data that ships with the program: the demo track, desktop entry, software-centre
// description, manual pages, icons, skin type, shell completions and the install step. Paths come
// from builtDemoTrack and builtFile for what the build makes and from dataFile for what is read
// straight from the source tree. Outside tools mostly go through run, whose output the tests then
// parse or compare. Nothing here builds the data, so the build has to be finished before these
// tests start. The tests write only to temporary folders, and the one that changes the working
// folder puts it back.
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// The result is compared with DemoTrack::path() as a string, so cleanPath takes out doubled
// slashes and ".." steps that would make two spellings of one file differ.
QString builtDemoTrack() { return QDir::cleanPath(q(test::binaryDir() / "share/kavio/demo.mp3")); }

// Runs a tool to its end and returns its standard output; fails the test
// when it can't start or exits with an error.
QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // An ASSERT can't be used in a function that returns a value, so a failure is recorded and the
    // function goes on. The caller still gets whatever output there is and must cope with an empty
    // one. The limit is two minutes.
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // The message is only built when the check fails, so standard error is read just in that case.
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// ---- the demo track --------------------------------------------------------

TEST(DemoTrack, FoundBesideTheBuildTreeWhateverTheWorkingFolder)
{
    // The test programs live in build/bin like the player itself.
    ASSERT_TRUE(QFileInfo::exists(builtDemoTrack()));
    EXPECT_EQ(DemoTrack::path(), builtDemoTrack());

    // The working folder belongs to the whole process. It is saved here and put back before the
    // result is checked, so a failed check can't leave later tests in the temporary folder.
    const fs::path before = fs::current_path();
    // A working folder that has a track of its own where a relative lookup
    // would find it.
    const fs::path other = test::makeTempDir("cwd");
    const fs::path elsewhere = other / "bin";
    fs::create_directories(elsewhere);
    // Seen from the bin folder, ../share/kavio/demo.mp3 is this file, so a lookup that started
    // from the working folder would return it instead of the built track.
    test::writeFile(other / "share/kavio/demo.mp3", "not this one");
    fs::current_path(elsewhere);
    const QString found = DemoTrack::path();
    fs::current_path(before);
    EXPECT_EQ(found, builtDemoTrack());
}

// pathFor takes the executable's path as an argument, so the layout can be tried on made-up
// prefixes: usr/bin/kavio leads to usr/share/kavio/demo.mp3, beside the bin folder.
TEST(DemoTrack, PathForAnExecutable)
{
    const fs::path root = test::makeTempDir("prefix");
    test::writeFile(root / "usr/bin/kavio");
    test::writeFile(root / "usr/share/kavio/demo.mp3");
    test::writeFile(root / "bare/bin/kavio");
    // Here demo.mp3 is itself a folder. A check for mere existence would accept it, while the
    // table expects an empty path.
    fs::create_directories(root / "folder/share/kavio/demo.mp3");
    test::writeFile(root / "folder/bin/kavio");

    struct Case {
        const char* name;
        QString exe;
        QString expected;
    };
    const Case cases[] = {
        {"installed prefix", q(root / "usr/bin/kavio"), q(root / "usr/share/kavio/demo.mp3")},
        {"track missing", q(root / "bare/bin/kavio"), QString()},
        {"a folder in its place", q(root / "folder/bin/kavio"), QString()},
        {"relative executable path", "bin/kavio", QString()},
        {"no executable path", QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DemoTrack::pathFor(c.exe), c.expected) << c.name;
}

TEST(DemoTrack, IsARealStereoMp3WithItsTags)
{
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    ASSERT_FALSE(ffprobe.isEmpty()) << "ffprobe comes with ffmpeg";
    // Only the named fields are asked for, as JSON on standard output. "-v error" keeps ffprobe's
    // banner and notes off standard error.
    const QByteArray out = run(ffprobe, {"-v", "error", "-show_entries",
                                         "format=format_name,duration:format_tags=title,artist:"
                                         "stream=codec_type,codec_name,sample_rate,channels",
                                         "-of", "json", builtDemoTrack()});
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    const QJsonObject format = root.value("format").toObject();
    EXPECT_EQ(format.value("format_name").toString(), "mp3");
    // ffprobe writes the duration and the sample rate as JSON strings but the channel count as a
    // number, hence toString() here and toInt() below. A missing duration becomes 0 and fails the
    // lower bound.
    const double duration = format.value("duration").toString().toDouble();
    EXPECT_GT(duration, 12.5);
    EXPECT_LT(duration, 13.5);
    const QJsonObject tags = format.value("tags").toObject();
    EXPECT_EQ(tags.value("title").toString(), "Kavio Demo");
    EXPECT_EQ(tags.value("artist").toString(), "Kavio");

    const QJsonArray streams = root.value("streams").toArray();
    // Exactly one stream also rules out an embedded cover picture, which ffprobe would list as a
    // stream of its own. It has to be an ASSERT because at(0) needs an element.
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject audio = streams.at(0).toObject();
    EXPECT_EQ(audio.value("codec_type").toString(), "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "mp3");
    EXPECT_EQ(audio.value("sample_rate").toString(), "44100");
    EXPECT_EQ(audio.value("channels").toInt(), 2);
}

TEST(DemoTrack, IsNotSilent)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    ASSERT_FALSE(ffmpeg.isEmpty());
    // volumedetect prints the peak level of the decoded track on standard error.
    QProcess p;
    // The null output decodes the whole track without writing a file, and -nostdin keeps ffmpeg
    // from waiting for keys. The helper run isn't used because it returns standard output only,
    // and the level is printed on standard error.
    p.start(ffmpeg, {"-nostdin", "-hide_banner", "-i", builtDemoTrack(), "-af", "volumedetect", "-f", "null", "-"});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0);
    const QString log = QString::fromUtf8(p.readAllStandardError());
    const qsizetype at = log.indexOf("max_volume: ");
    ASSERT_GE(at, 0) << log.toStdString();
    // The label "max_volume: " is 12 characters long, so the text after it starts with the number:
    // from "-3.0 dB" the part before the first blank gives -3.0.
    const double peakDb = log.mid(at + 12).section(' ', 0, 0).toDouble();
    // The level is relative to full scale, where 0 dB is the loudest sample possible and quieter
    // peaks are negative. A silent track lies far below -12.
    EXPECT_GT(peakDb, -12.0);
    EXPECT_LE(peakDb, 0.0);
}

// ---- desktop integration ---------------------------------------------------

// The [Desktop Entry] group of a desktop file as key -> value; a line that
// is neither a comment, a group header nor key=value, a repeated key or a
// second group fails the test.
QMap<QString, QString> readDesktopEntry(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << file.toStdString();
    QMap<QString, QString> keys;
    QString group;
    int number = 0;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        // Counted before blank lines and comments are skipped, so the number in a message matches
        // the line in an editor.
        ++number;
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            EXPECT_TRUE(group.isEmpty()) << "second group at line " << number;
            group = line;
            continue;
        }
        // The first "=" divides key from value, so a value may hold more of them. A position of 0
        // means an empty key and -1 no "=" at all; both are reported and then skipped.
        const qsizetype eq = line.indexOf('=');
        EXPECT_GT(eq, 0) << "line " << number << ": " << line.toStdString();
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        EXPECT_FALSE(keys.contains(key)) << "repeated key " << key.toStdString();
        // Blanks before the "=" would become part of the key: "Name =Kavio" would be stored as
        // "Name " and a lookup of "Name" would find nothing.
        EXPECT_EQ(key.trimmed(), key) << "line " << number;
        keys.insert(key, line.mid(eq + 1));
    }
    // Checked after the loop, so a file without any group header fails here too, with an empty
    // group.
    EXPECT_EQ(group, "[Desktop Entry]");
    return keys;
}

QString dataFile(const char* relative) { return q(test::sourceDir() / "data" / relative); }
// A data file the build makes from its template in data/, where the build
// tree keeps it (as installed, below share/).
QString builtFile(const char* relative) { return q(test::binaryDir() / "share" / relative); }

TEST(DesktopEntry, DeclaresTheProgramAndTheTypesItOpens)
{
    const QMap<QString, QString> keys = readDesktopEntry(builtFile("applications/kavio.desktop"));
    EXPECT_EQ(keys.value("Type"), "Application");
    EXPECT_EQ(keys.value("Name"), "Kavio");
    // Files and addresses alike: the player opens http(s) streams too.
    EXPECT_EQ(keys.value("Exec"), "kavio %U");
    EXPECT_EQ(keys.value("Icon"), "kavio");
    EXPECT_EQ(keys.value("Categories"), "AudioVideo;Audio;Player;");

    const QString mime = keys.value("MimeType");
    // A list value in a desktop entry ends with a semicolon. A missing MimeType key gives an empty
    // string, which stops the test here as well.
    ASSERT_TRUE(mime.endsWith(';'));
    const QStringList types = mime.split(';', Qt::SkipEmptyParts);
    // removeDuplicates changes the list in place and returns how many items it dropped, so it
    // works on a copy and 0 means there were no repeats.
    QStringList unique = types;
    EXPECT_EQ(unique.removeDuplicates(), 0);
    for (const char* wanted : {"audio/mpeg", "audio/flac", "audio/x-wav", "audio/ogg", "audio/mp4", "audio/x-mpegurl",
                               "audio/x-scpls", "application/x-cue", "application/x-kavio-skin"})
        EXPECT_TRUE(types.contains(wanted)) << wanted;
    for (const QString& t : types)
        EXPECT_TRUE(t.startsWith("audio/") || t.startsWith("application/")) << t.toStdString();

    // The window manager ties the windows (WM_CLASS kavio/Kavio) to the entry.
    EXPECT_EQ(keys.value("StartupWMClass"), "Kavio");
    EXPECT_EQ(keys.value("StartupNotify"), "true");

    // Debian's checker, which scripts/install-deps.sh installs: the same
    // verdict on every machine.
    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    ASSERT_FALSE(validate.isEmpty()) << "desktop-file-validate (desktop-file-utils) is not installed";
    const QByteArray complaints = run(validate, {builtFile("applications/kavio.desktop")});
    // The exit code was already checked in run. Requiring no output as well makes a mere warning
    // fail the test even when the tool exits with 0.
    EXPECT_TRUE(complaints.isEmpty()) << complaints.toStdString();
}

TEST(DesktopEntry, SoftwareCentreDescriptionValidatesAndNamesTheEntry)
{
    const QString appstreamcli = QStandardPaths::findExecutable("appstreamcli");
    ASSERT_FALSE(appstreamcli.isEmpty()) << "appstreamcli (appstream) is not installed";
    const QString metainfo = builtFile("metainfo/io.github.kavio.Kavio.metainfo.xml");
    // The returned text isn't needed, since run fails the test on an error exit. With --no-net the
    // verdict doesn't depend on a connection.
    run(appstreamcli, {"validate", "--no-net", "--explain", metainfo});

    QFile file(metainfo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QMap<QString, QStringList> texts;
    QString launchableType;
    // A parse error also makes atEnd() true, so the loop ends on a broken file and hasError()
    // below tells the two endings apart.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Copied into a string because name() is only a view into the reader, and readElementText
        // moves the reader on.
        const QString name = xml.name().toString();
        // The attribute must be taken before the element's text is read: readElementText goes on
        // to the end tag, where the attributes are gone.
        if (name == "launchable")
            launchableType = xml.attributes().value("type").toString();
        // Only the attribute is taken, not the text, so the loop carries on into whatever elements
        // the release contains.
        if (name == "release")
            texts["release"] << xml.attributes().value("version").toString();
        if (name == "content_rating")
            texts["content_rating"] << xml.attributes().value("type").toString();
        if (name == "id" || name == "launchable" || name == "binary" || name == "mediatype" || name == "url" ||
            name == "image" || name == "project_license" || name == "metadata_license")
            texts[name] << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Comparing whole lists checks the number as well as the value: a second id element would fail
    // this just as a wrong one would.
    EXPECT_EQ(texts["id"], QStringList{"io.github.kavio.Kavio"});
    // The program's licence (COPYING) and the description's own.
    EXPECT_EQ(texts["project_license"], QStringList{"GPL-3.0-or-later"});
    EXPECT_EQ(texts["metadata_license"], QStringList{"CC0-1.0"});
    EXPECT_EQ(launchableType, "desktop-id");
    EXPECT_EQ(texts["launchable"], QStringList{"kavio.desktop"});
    EXPECT_EQ(texts["binary"], QStringList({"kavio", "skinpeek"}));
    EXPECT_TRUE(texts["mediatype"].contains("application/x-kavio-skin"));
    // Kavio has no web site nor published pictures yet: an address that
    // resolves nowhere is worse in a software centre than none.
    EXPECT_TRUE(texts["url"].isEmpty()) << texts["url"].join(' ').toStdString();
    EXPECT_TRUE(texts["image"].isEmpty()) << texts["image"].join(' ').toStdString();
    EXPECT_EQ(texts["content_rating"], QStringList{"oars-1.1"});
    EXPECT_TRUE(texts["release"].contains(QStringLiteral(KAVIO_VERSION))) << "the current version is listed";
    // Every type it says it handles is one the desktop entry opens.
    const QStringList entryTypes =
        readDesktopEntry(builtFile("applications/kavio.desktop")).value("MimeType").split(';', Qt::SkipEmptyParts);
    // The check goes one way only. The desktop entry may open types that the description doesn't
    // mention.
    for (const QString& type : texts["mediatype"])
        EXPECT_TRUE(entryTypes.contains(type)) << type.toStdString();
}

TEST(DesktopEntry, ManualPagesAreWellFormedAndCurrent)
{
    const QString man = QStandardPaths::findExecutable("man");
    if (man.isEmpty())
        GTEST_SKIP() << "man is not installed";
    for (const QString& page : {builtFile("man/man1/kavio.1"), dataFile("man/skinpeek.1")}) {
        SCOPED_TRACE(page.toStdString());
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray roff = file.readAll();
        // The header names the version this tree builds.
        EXPECT_TRUE(roff.contains("\"Kavio " KAVIO_VERSION "\"")) << roff.left(200).toStdString();
        // groff's warnings go to stderr; a well-formed page has none.
        QProcess p;
        // setProcessEnvironment replaces the whole environment, so the system's own is copied
        // first and PATH and the rest survive. The fixed width and locale keep the layout and
        // messages the same on each machine.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MANWIDTH", "80");
        env.insert("LC_ALL", "C.UTF-8");
        p.setProcessEnvironment(env);
        // With -l the argument is a file to format, not a name to look up, so an installed page of
        // the same name isn't read by mistake.
        p.start(man, {"--warnings", "-l", page});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(p.readAllStandardError().isEmpty());
        const QByteArray text = p.readAllStandardOutput();
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS"})
            EXPECT_TRUE(text.contains(section)) << section;
        // Every file the program keeps is named, as --help names them.
        if (page.endsWith("kavio.1")) {
            for (const char* kept : {"Kavio/config", "Kavio/equalizer", "Kavio/Kavio.conf", "Kavio/playlist.m3u",
                                     "Kavio/MediaLibrary.kmldb", "Kavio/Skins/"})
                EXPECT_TRUE(text.contains(kept)) << kept;
        }
    }
}

TEST(DesktopEntry, IconAndSkinTypeAreWellFormed)
{
    QFile icon(dataFile("icons/kavio.svg"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&icon);
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    EXPECT_EQ(svg.attributes().value("viewBox"), QStringLiteral("0 0 128 128"));
    // The content isn't looked at, but reading to the end is what brings out a syntax error
    // further down in the file.
    while (!svg.atEnd())
        svg.readNext();
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();

    // The skin type the desktop entry names is the one the MIME file declares.
    QFile mime(dataFile("mime/kavio-skin.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&mime);
    QString type;
    QStringList globs;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("mime-type"))
            type = xml.attributes().value("type").toString();
        else if (xml.name() == QStringLiteral("glob"))
            globs << xml.attributes().value("pattern").toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(type, "application/x-kavio-skin");
    // The full list is compared, so a further pattern in the MIME file would fail the test until
    // it is added here.
    EXPECT_EQ(globs, QStringList{"*.wsz"});
}

TEST(DesktopEntry, TheIconIsRenderedAtEveryFixedSize)
{
    // Desktops and docks without an SVG loader pick one of these; each is
    // the tile (clear corners, an opaque middle) at its own size.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        // arg() applies to the literal alone and fills both places of %1, so 16 gives
        // /16x16/apps/kavio.png. A percent sign in the build folder's path is left untouched.
        const QString path = q(test::binaryDir() / "share/icons/hicolor") +
                             QStringLiteral("/%1x%1/apps/kavio.png").arg(size);
        QImage picture;
        ASSERT_TRUE(picture.load(path, "PNG")) << path.toStdString();
        EXPECT_EQ(picture.size(), QSize(size, size));
        EXPECT_TRUE(picture.hasAlphaChannel());
        // Opposite corners are sampled, at 0 and size - 1, and then the middle at size / 2: for 16
        // these are pixels 0, 15 and 8 on both axes.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(size - 1, size - 1)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(size / 2, size / 2)), 255);
    }
}

// What bash-completion offers after a command line, in `folder`.
QStringList completions(const QString& script, const char* function, const QString& folder, const QString& line)
{
    // Sets by hand what bash sets before it calls a completion function. "kavio a.mp3 l" gives
    // three words and COMP_CWORD 2, the unfinished "l". For "kavio " read drops the trailing
    // blank, so an empty word is added and COMP_CWORD is 1, a new argument. The cd makes file
    // names come from the test's folder.
    const char* driver = R"(source /usr/share/bash-completion/bash_completion
source "$1"
cd "$2"
COMP_LINE="$3"; COMP_POINT=${#COMP_LINE}
read -ra COMP_WORDS <<<"$COMP_LINE"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
"$4"
printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)";
    // After "bash -c driver" the next argument is $0, here just a label, so script, folder, line
    // and function arrive as $1 to $4. Their order must match the driver.
    const QByteArray out = run("bash", {"-c", driver, "completion", script, folder, line, function});
    // With no replies printf still prints one empty line; skipping empty parts turns that into an
    // empty list.
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

TEST(DesktopEntry, BashCompletesOptionsPlayableFilesAndSkins)
{
    ASSERT_TRUE(QFileInfo::exists("/usr/share/bash-completion/bash_completion")) << "bash-completion is not installed";
    const fs::path folder = test::makeTempDir("completion");
    fs::create_directories(folder / "Albums");
    // The names mix what is offered with what isn't: b.txt never is, cover.png only as skinpeek's
    // second file, and Loud.FLAC shows that upper-case endings count.
    for (const char* name :
         {"a.mp3", "b.txt", "Skin.wsz", "list.m3u", "live.pls", "disc.cue", "Loud.FLAC", "cover.png"})
        std::ofstream(folder / name) << "x";
    const QString kavio = builtFile("bash-completion/completions/kavio");
    const QString skinpeek = dataFile("completion/skinpeek");
    struct Case {
        QString script;
        const char* function;
        const char* line;
        QStringList expected;
    };
    // Expected names are in byte order, as the driver sorts them, so capitals come first: Skin.wsz
    // before a.mp3. In "skinpeek -s 64 S" the 64 belongs to -s, so S is still completed as a skin.
    const std::vector<Case> cases = {
        {kavio, "_kavio", "kavio ", {"Albums", "Loud.FLAC", "Skin.wsz", "a.mp3", "disc.cue", "list.m3u", "live.pls"}},
        {kavio, "_kavio", "kavio a.mp3 l", {"list.m3u", "live.pls"}},
        {kavio,
         "_kavio",
         "kavio --",
         {"--alternate-title", "--choose-library", "--enqueue", "--help", "--next", "--pause", "--play", "--play-pause",
          "--previous", "--show", "--stop", "--version"}},
        {kavio, "_kavio", "kavio --pl", {"--play", "--play-pause"}},
        {kavio, "_kavio", "kavio --v", {"--version"}},
        {skinpeek, "_skinpeek", "skinpeek ", {"Albums", "Skin.wsz"}},
        {skinpeek, "_skinpeek", "skinpeek -s 64 S", {"Skin.wsz"}},
        {skinpeek, "_skinpeek", "skinpeek Skin.wsz ", {"Albums", "cover.png"}},
        {skinpeek, "_skinpeek", "skinpeek --p", {"--preview"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(completions(c.script, c.function, q(folder), QString::fromLatin1(c.line)), c.expected);
    }
}

TEST(DesktopEntry, InstalledWithTheProgram)
{
    const QString cmake = QStandardPaths::findExecutable("cmake");
    ASSERT_FALSE(cmake.isEmpty());
    struct Case {
        const char* component;
        QStringList files;
    };
    // Each list names files that must be there; extra installed files aren't reported.
    const Case cases[] = {
        // The program's own component (CMake's default one).
        {"Unspecified",
         {"share/kavio/demo.mp3", "share/applications/kavio.desktop", "share/icons/hicolor/scalable/apps/kavio.svg",
          "share/icons/hicolor/16x16/apps/kavio.png", "share/icons/hicolor/48x48/apps/kavio.png",
          "share/icons/hicolor/512x512/apps/kavio.png", "share/mime/packages/kavio-skin.xml",
          "share/metainfo/io.github.kavio.Kavio.metainfo.xml", "share/man/man1/kavio.1.gz",
          "share/bash-completion/completions/kavio", "share/doc/kavio/copyright", "share/doc/kavio/changelog.gz"}},
        // The thumbnailer keeps installing the skin type on its own.
        {"skinpeek",
         {"share/mime/packages/kavio-skin.xml", "share/thumbnailers/skinpeek.thumbnailer",
          "share/man/man1/skinpeek.1.gz", "share/bash-completion/completions/skinpeek"}},
    };
    for (const Case& c : cases) {
        // Each component gets a prefix of its own. In a shared one, the skin type installed by the
        // first would hide its absence from the second.
        const fs::path prefix = test::makeTempDir(std::string("install-") + c.component);
        run(cmake, {"--install", q(test::binaryDir()), "--prefix", q(prefix), "--component", c.component});
        for (const QString& file : c.files) {
            const QFileInfo installed(q(prefix) + "/" + file);
            // isFile() refuses a folder of that name, and the size check refuses an empty file.
            EXPECT_TRUE(installed.isFile() && installed.size() > 0) << c.component << ": " << file.toStdString();
        }
    }
}

} // namespace
} // namespace kavio
