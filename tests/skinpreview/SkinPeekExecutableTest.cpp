// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinPeekTestSupport.h"

#include "skinpreview/SkinArchiveReader.h"
#include "skinpreview/SkinPeekCommand.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMimeDatabase>
#include <QProcess>

using kavio::SkinPeekCommand;
using namespace kavio::test;

namespace {

// Runs the built skinpeek program as a separate process and checks what a user or file manager
// would see: exit code, both output streams and the files written. Each run goes through
// runProgram, which waits for the end and collects the results in a ProgramRun. The executable
// tests start the program from the build. The install tests put it under a temporary prefix and
// start it from its thumbnailer entry, and register its MIME type in a private data folder.
struct ProgramRun {
    // Stays at -1 when the program never finished normally, so such a run can't pass for exit code
    // 0.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Arguments go to the program as a list with no shell between, so spaces in paths need no quoting.
// QProcess collects both streams while it waits, so a program that prints a lot doesn't block on a
// full pipe.
ProgramRun runProgram(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    ProgramRun run;
    // True after 30 seconds without an end, when the program couldn't be started, or when it
    // crashed. The failure is recorded without stopping the test, and the caller gets the default
    // result.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not finish normally";
        process.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed.
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

ProgramRun skinpeek(const QStringList& args) { return runProgram(QStringLiteral(SKINPEEK_EXECUTABLE), args); }

QString str(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// These two must give the same pixels on each call, since the tests archive one copy and build the
// expected picture from another.
QImage classicMain() { return indexedPatternImage(275, 116, 21); }
QImage classicEqualizer() { return patternImage(275, 315, 22); }

} // namespace

TEST(SkinPeekExecutable, WritesThePictureAsPng)
{
    const auto skin = writeSkin(simpleSkin(classicMain(), classicEqualizer()));
    const auto dir = makeTempDir("out");
    const auto model = composedModel(classicMain(), classicEqualizer());

    const ProgramRun natural = skinpeek({str(skin), str(dir / "natural.png")});
    ASSERT_EQ(natural.exitCode, SkinPeekCommand::Success) << natural.err;
    EXPECT_EQ(natural.err, "");
    // Naming the format makes Qt decode the file as PNG, whatever its content might otherwise
    // suggest.
    const QImage picture(str(dir / "natural.png"), "PNG");
    ASSERT_EQ(picture.size(), QSize(275, 232));
    EXPECT_TRUE(rowsMatch(picture, model));

    // 512 is above the natural width of 275, so the output has to equal the full-size picture
    // pixel for pixel.
    const ProgramRun large = skinpeek({"-s", "512", str(skin), str(dir / "512.png")});
    ASSERT_EQ(large.exitCode, SkinPeekCommand::Success) << large.err;
    EXPECT_TRUE(rowsMatch(QImage(str(dir / "512.png")), model)) << "never scaled up";

    const ProgramRun small = skinpeek({"-s", "128", str(skin), str(dir / "128.png")});
    ASSERT_EQ(small.exitCode, SkinPeekCommand::Success) << small.err;
    const QImage thumb(str(dir / "128.png"));
    EXPECT_EQ(thumb.size(), QSize(128, 107));
    // Sampled rows: the main bitmap's colours in the upper half, the
    // equalizer's below; the shrunk picture keeps its layout.
    const QImage expected = picture.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The expected thumbnail is shrunk here from the natural-size output checked above. The pixels
    // are compared exactly, so the program has to use the same smooth Qt scaling.
    EXPECT_TRUE(rowsMatch(thumb, [&](int x, int y) { return expected.pixel(x, y); }));

    const ProgramRun view = skinpeek({"--preview", str(skin), str(dir / "view.png")});
    ASSERT_EQ(view.exitCode, SkinPeekCommand::Success) << view.err;
    const QImage viewImage(str(dir / "view.png"));
    ASSERT_EQ(viewImage.size(), QSize(315, 272));
    EXPECT_TRUE(rowsMatch(viewImage, [&](int x, int y) -> std::optional<QRgb> {
        // The two bitmaps supply 116 + 116 = 232 rows and leave no transparent part, so the
        // model's value can be returned as it is. Outside the 20-pixel margin's inner edge the
        // view is white.
        if (x >= 20 && x < 295 && y >= 20 && y < 252)
            return model(x - 20, y - 20);
        return qRgb(255, 255, 255);
    }));
}

TEST(SkinPeekExecutable, FailuresExitWithTheirCodeAndMessageAndWriteNothing)
{
    const QByteArray mainBmp = bmpBytes(classicMain());
    const QByteArray equalizerBmp = bmpBytes(classicEqualizer());
    const auto dir = makeTempDir("fail");
    const auto file = [&](const std::string& name, const QByteArray& bytes) {
        QFile out(str(dir / name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return str(dir / name);
    };
    ZipWriter crc;
    crc.add("main.bmp", mainBmp, ZipWriter::Method::Stored).add("eqmain.bmp", equalizerBmp, ZipWriter::Method::Stored);
    QByteArray crcBytes = crc.bytes();
    // Entry 0 is stored, so this flips one bit of the bitmap itself and leaves the archive
    // structure intact.
    crcBytes[crc.dataOffset(0) + 60] = static_cast<char>(crcBytes[crc.dataOffset(0) + 60] ^ 0x10);
    const QByteArray zeros(static_cast<qsizetype>(kavio::SkinArchiveReader::kMaxEntryBytes * 2), '\0');
    const QByteArray good = simpleSkin(classicMain(), classicEqualizer()).bytes();
    const QString goodSkin = file("good.wsz", good);

    struct Case {
        const char* what;
        QStringList args; // the output file is appended
        int exitCode;
        std::string message;
        // Off for the case that ends in -s: an appended path would be taken as the size, and the
        // missing value would go untested.
        bool appendOutput = true;
    };
    const std::vector<Case> cases = {
        {"missing input", {str(dir / "none.wsz")}, SkinPeekCommand::FileNotFound, "Can't read file: No such file: "},
        {"not a zip archive",
         {file("text.wsz", "hello")},
         SkinPeekCommand::ArchiveUnreadable,
         "Can't read file: Not a zip archive"},
        {"truncated archive",
         {file("cut.wsz", good.left(good.size() - 10))},
         SkinPeekCommand::ArchiveUnreadable,
         "Can't read file: Not a zip archive"},
        {"CRC error", {file("crc.wsz", crcBytes)}, SkinPeekCommand::ArchiveUnreadable, "Can't read file: CRC error"},
        {"zip bomb",
         {file("bomb.wsz", ZipWriter().add("eqmain.bmp", equalizerBmp).add("Main.bmp", zeros).bytes())},
         SkinPeekCommand::ArchiveUnreadable,
         "Can't read file: Entry is too large: Main.bmp"},
        {"missing equalizer",
         {file("noeq.wsz", ZipWriter().add("skin/main.bmp", mainBmp).bytes())},
         SkinPeekCommand::BitmapsMissing,
         "Can't read file: The archive has no eqmain.bmp (nor eqmain.png)"},
        {"symbolic link as equalizer",
         {file("link.wsz", ZipWriter().add("main.bmp", mainBmp).addSymlink("eqmain.bmp", "/etc/passwd").bytes())},
         SkinPeekCommand::BitmapsMissing,
         "Can't read file: The archive has no eqmain.bmp (nor eqmain.png)"},
        {"undecodable bitmap",
         {file("bad.wsz", ZipWriter().add("main.bmp", "BMjunk").add("eqmain.bmp", equalizerBmp).bytes())},
         SkinPeekCommand::ImageUnreadable,
         "Can't read file: Failed to load image"},
        {"entry name with a terminal escape and a text direction override",
         {file("ctl.wsz", ZipWriter()
                              .add("eqmain.bmp", equalizerBmp)
                              .add("\xc2\x9b"
                                   "2J\xe2\x80\xae/main.bmp",
                                   zeros)
                              .bytes())},
         SkinPeekCommand::ArchiveUnreadable,
         "Can't read file: Entry is too large: \\x9b2J\\u202e/main.bmp\n"},
        {"size of zero", {"-s", "0", goodSkin}, SkinPeekCommand::UsageError, "Invalid size: 0"},
        {"size that is no number", {"-s", "12px", goodSkin}, SkinPeekCommand::UsageError, "Invalid size: 12px"},
        {"size missing",
         {goodSkin, "out.png", "-s"},
         SkinPeekCommand::UsageError,
         "Option -s needs a size. Usage: skinpeek",
         false},
        {"unknown option", {"--frobnicate", goodSkin}, SkinPeekCommand::UsageError, "Unknown option: --frobnicate."},
        {"too many files", {goodSkin, goodSkin}, SkinPeekCommand::UsageError, "Expected INPUT and OUTPUT.png."},
    };
    for (const Case& c : cases) {
        // The position in the table, found by pointer distance, numbers the file: the first case
        // gets out-0.png. A file left by one case can't be mistaken for another's.
        const auto output = dir / (std::string("out-") + std::to_string(&c - cases.data()) + ".png");
        // The arguments are copied first, since << appends in place and the case is const.
        const ProgramRun run = skinpeek(c.appendOutput ? QStringList(c.args) << str(output) : c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
        EXPECT_EQ(run.err.rfind("skinpeek: " + c.message, 0), 0u) << c.what << ": " << run.err;
        // Together with the prefix check this means one report on one line, with no second message
        // after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": one line: " << run.err;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.what;
    }

    // An unwritable output: nothing is left behind, and an existing file stays as it was.
    const ProgramRun noFolder = skinpeek({goodSkin, str(dir / "no/such/folder/out.png")});
    EXPECT_EQ(noFolder.exitCode, SkinPeekCommand::OutputUnwritable);
    EXPECT_EQ(noFolder.err.rfind("skinpeek: Can't write file: ", 0), 0u) << noFolder.err;
    const QString existing = file("existing.png", "old contents");
    // The input is what fails here. A program that opened its output for writing before it had a
    // picture would already have emptied the existing file.
    EXPECT_EQ(skinpeek({file("bad2.wsz", "junk"), existing}).exitCode, SkinPeekCommand::ArchiveUnreadable);
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old contents");
}

TEST(SkinPeekExecutable, HelpAndVersionGoToStandardOutput)
{
    const ProgramRun help = skinpeek({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The help text must begin with the usage string; what comes after it is free to change.
    EXPECT_EQ(help.out.rfind(SkinPeekCommand::kUsage, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const ProgramRun version = skinpeek({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("skinpeek ", 0), 0u) << version.out;
    // No arguments at all is an error, unlike an explicit request for help.
    EXPECT_EQ(skinpeek({}).exitCode, SkinPeekCommand::UsageError);
}

TEST(SkinPeekInstall, FileManagersFindTheThumbnailerAndRunIt)
{
    const auto prefix = makeTempDir("prefix");
    // Installs just the skinpeek component from the build tree, so the files checked below have to
    // belong to that component.
    const ProgramRun install = runProgram(
        QStringLiteral(SKINPEEK_CMAKE_COMMAND),
        {"--install", str(binaryDir()), "--component", "skinpeek", "--prefix", str(prefix)});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    ASSERT_TRUE(std::filesystem::exists(prefix / "share/mime/packages/kavio-skin.xml"));

    // The entry as a file manager reads it: a desktop-entry key file.
    QFile entryFile(str(prefix / "share/thumbnailers/skinpeek.thumbnailer"));
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(entryFile.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "[Thumbnailer Entry]");
    QMap<QString, QString> keys;
    // Splits at the first equals sign: section 0 is the key, and the value runs from section 1 to
    // the end, so later equals signs in an Exec line would survive.
    for (const QString& line : lines.mid(1))
        keys.insert(line.section('=', 0, 0), line.section('=', 1));
    EXPECT_EQ(keys.value("TryExec"), "skinpeek");
    EXPECT_EQ(keys.value("MimeType"), "application/x-kavio-skin;");
    // The entry gives a bare program name, which a desktop would look up on its path. Here it is
    // resolved inside the prefix, so a copy installed elsewhere can't be run by mistake.
    const QString program = str(prefix / "bin" / keys.value("TryExec").toStdString());
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    // ProgramRun its Exec line the way a file manager does, with %s, %i and %o filled in.
    const auto skin = writeSkin(simpleSkin(classicMain(), classicEqualizer()));
    const auto output = makeTempDir("thumbs") / "thumb.png";
    // The line is split before the placeholders are filled in, so a path with spaces stays one
    // argument.
    QStringList exec = keys.value("Exec").split(' ', Qt::SkipEmptyParts);
    ASSERT_FALSE(exec.isEmpty());
    // Takes the program name off the list, leaving the arguments alone, and requires it to be the
    // one TryExec names.
    ASSERT_EQ(exec.takeFirst(), keys.value("TryExec"));
    for (QString& arg : exec)
        arg.replace("%s", "256").replace("%i", str(skin)).replace("%o", str(output));
    const ProgramRun thumb = runProgram(program, exec);
    ASSERT_EQ(thumb.exitCode, 0) << thumb.err;
    // The limit of 256 reached the program through %s: 232 * 256 / 275 = 215.97, rounded down to
    // 215.
    EXPECT_EQ(QImage(str(output)).size(), QSize(256, 215));
}

TEST(SkinPeekInstall, MimeTypeClaimsWszAsZipSubclass)
{
    // Read by Qt's own shared-mime-info reader from this process's private
    // XDG data folder, the way desktop programs read an installed package.
    const auto packages = std::filesystem::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "mime/packages";
    // Qt caches its MIME data for the process, so the package is put in place before the first
    // lookup. Overwriting lets the test run again in the same data folder.
    std::filesystem::create_directories(packages);
    std::filesystem::copy_file(sourceDir() / "data/mime/kavio-skin.xml", packages / "kavio-skin.xml",
                               std::filesystem::copy_options::overwrite_existing);

    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName("application/x-kavio-skin");
    ASSERT_TRUE(type.isValid());
    EXPECT_TRUE(type.inherits("application/zip"));
    EXPECT_EQ(type.globPatterns(), QStringList{"*.wsz"});
    // MatchExtension goes by the name alone, so neither file needs to exist. The second name shows
    // that the lower-case pattern also covers capitals.
    EXPECT_EQ(db.mimeTypeForFile("Cool Skin.wsz", QMimeDatabase::MatchExtension).name(), "application/x-kavio-skin");
    EXPECT_EQ(db.mimeTypeForFile("COOL.WSZ", QMimeDatabase::MatchExtension).name(), "application/x-kavio-skin");
    // The same kind of archive under a name without .wsz. Its bytes identify it as a ZIP and no
    // more, so the skin type depends on the file name.
    const auto skin = writeSkin(simpleSkin(classicMain(), classicEqualizer()), "no-extension");
    EXPECT_EQ(db.mimeTypeForFile(str(skin)).name(), "application/zip") << "content alone is just a ZIP";
}
