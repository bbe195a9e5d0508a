// SPDX-License-Identifier: GPL-3.0-or-later
// What the player opens, in the desktop's words, and the data files the
// build makes of it: the desktop entry, the software-centre description, the
// shell completion and the manual page name exactly the decoders' and the
// playlist formats' types and extensions.
#include "playback/OpenableTypes.h"

#include "PlaylistTestUtil.h"
#include "ThrowAwayPlaylistFormat.h"
#include "playback/DataFileTemplate.h"
#include "playback/PlaylistFormats.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kavio::test {
namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A file that can't be opened reads as empty text, so the callers' comparisons fail instead of the
// helper stopping the test.
QString readText(const std::filesystem::path& path)
{
    QFile file(q(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// MultilineOption lets ^ and $ match at each line, so the key is found anywhere in the entry. The
// list ends in a semicolon, and SkipEmptyParts drops the empty piece after it. Without a MimeType
// line the result is empty.
QStringList desktopEntryTypes(const QString& entry)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption).match(entry);
    return m.captured(1).split(u';', Qt::SkipEmptyParts);
}

// Keeps document order and any repeats, so a comparison with an expected list also catches a type
// that is misplaced or named twice.
QStringList metainfoTypes(const QString& metainfo)
{
    QStringList out;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<mediatype>([^<]*)</mediatype>")).globalMatch(metainfo);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

// Takes the alternatives between "@(" and the first ")" of the first _filedir call. When nothing
// matches, splitting the empty capture gives a list of one empty string, which contains none of
// the extensions looked for.
QStringList completionPattern(const QString& script)
{
    return QRegularExpression(QStringLiteral("_filedir '@\\(([^)]*)\\)'")).match(script).captured(1).split(u'|');
}

TEST(OpenableTypes, TheDecodersDeclareEveryAudioTypeTheMimeDatabaseGivesTheirExtensions)
{
    const OpenableTypes::Audio audio = OpenableTypes::playableAudio();
    // Guards against an empty or cut-down decoder list, with which the loops below would have
    // little or nothing to compare.
    ASSERT_TRUE(audio.extensions.contains("mp3") && audio.extensions.contains("opus"));
    // The audio types of each name (not "video/ogg" for "x.ogg", nor the
    // system profile "x.spx" also is), each with its aliases.
    const QMimeDatabase mimes;
    QSet<QString> fromDatabase;
    for (const QString& extension : audio.extensions) {
        // Asks by name alone, so no file has to exist. One extension can belong to several types,
        // and each audio one among them is collected.
        for (const QMimeType& type : mimes.mimeTypesForFileName(QStringLiteral("x.") + extension)) {
            if (!type.name().startsWith(QLatin1String("audio/")))
                continue;
            fromDatabase << type.name();
            for (const QString& alias : type.aliases())
                fromDatabase << alias;
        }
    }
    // The set drops repeats, so its size differs from the list's when a type is declared twice.
    // The two differences below then report missing and surplus types one by one, by name.
    const QSet<QString> declared(audio.mimeTypes.begin(), audio.mimeTypes.end());
    EXPECT_EQ(declared.size(), audio.mimeTypes.size()) << "a type declared twice";
    for (const QString& type : fromDatabase - declared)
        ADD_FAILURE() << type.toStdString() << " is not declared by a decoder";
    for (const QString& type : declared - fromDatabase)
        ADD_FAILURE() << type.toStdString() << " is no audio type of a declared extension";
    // Spelled out here, so these common types are required whatever the MIME database on the
    // machine says.
    for (const char* type : {"audio/mpeg", "audio/flac", "audio/x-vorbis+ogg", "audio/x-opus+ogg", "audio/mp4"})
        EXPECT_TRUE(declared.contains(type)) << type;
}

TEST(OpenableTypes, AudioFirstThenEveryPlaylistFormatNothingTwice)
{
    // "MP3" and "mp3" differ in case alone and "audio/mpeg" comes twice: the results must be lower
    // case and keep the first of each, in the order given.
    const OpenableTypes::Audio audio{{"MP3", "flac", "mp3"}, {"audio/mpeg", "audio/flac", "audio/mpeg"}};
    const QStringList types = OpenableTypes::mimeTypes(audio);
    ASSERT_GE(types.size(), 2);
    EXPECT_EQ(types.mid(0, 2), QStringList({"audio/mpeg", "audio/flac"}));
    // Searched from the third entry on, so a playlist type placed among the audio types would
    // fail. A repeated audio type would pass this loop and is caught by the size check after it.
    for (const QString& type : PlaylistFormats::mimeTypes())
        EXPECT_TRUE(types.mid(2).contains(type)) << type.toStdString();
    EXPECT_EQ(QSet<QString>(types.begin(), types.end()).size(), types.size());

    // Compared as a whole list: the audio extensions come first, then the playlist formats' own in
    // their order.
    EXPECT_EQ(OpenableTypes::fileExtensions(audio), QStringList({"mp3", "flac"}) + PlaylistFormats::extensions());
}

TEST(DataFileTemplate, EachPlaceholderInItsFilesForm)
{
    const OpenableTypes::Audio audio{{"mp3", "flac"}, {"audio/mpeg", "audio/flac"}};
    const QStringList types = OpenableTypes::mimeTypes(audio);
    // Each placeholder stands beside fixed text, which has to survive the filling: the skin type
    // after the MIME types, "wsz" after the file pattern, and the indentation before the media
    // types.
    const QString text = QStringLiteral("MimeType=@MIME_TYPES@application/x-kavio-skin;\n"
                                        "  <provides>\n"
                                        "    @MEDIA_TYPES@\n"
                                        "  </provides>\n"
                                        "_filedir '@(@FILE_PATTERN@|wsz)'\n"
                                        "a playlist (@PLAYLIST_EXTENSIONS@)\n"
                                        "kept: user@example.org, @lower@\n");
    const QStringList lines = DataFileTemplate::fill(text, audio).split(u'\n');
    // The text splits into 8 pieces, the last one empty after the final line break. The media type
    // line becomes one line per type, so 8 - 1 + types.size() remain; with 4 types that is 11, and
    // later indices shift by types.size().
    ASSERT_EQ(lines.size(), 7 + types.size());
    EXPECT_EQ(lines[0], QStringLiteral("MimeType=") + types.join(u';') + QStringLiteral(";application/x-kavio-skin;"));
    EXPECT_EQ(lines[1], QStringLiteral("  <provides>"));
    // The placeholder's four blanks of indentation are repeated on each line it expands to.
    for (qsizetype i = 0; i < types.size(); ++i)
        EXPECT_EQ(lines[2 + i], QStringLiteral("    <mediatype>") + types[i] + QStringLiteral("</mediatype>"));
    EXPECT_EQ(lines[2 + types.size()], QStringLiteral("  </provides>"));
    const QStringList extensions = OpenableTypes::fileExtensions(audio);
    // The shell pattern is case-sensitive, so the extensions are listed in lower case and then
    // again in upper case.
    QStringList upper;
    for (const QString& e : extensions)
        upper << e.toUpper();
    EXPECT_EQ(lines[3 + types.size()],
              QStringLiteral("_filedir '@(") + (extensions + upper).join(u'|') + QStringLiteral("|wsz)'"));
    // \fI and \fR switch the manual page to italic and back to roman type.
    EXPECT_TRUE(lines[4 + types.size()].startsWith(QStringLiteral("a playlist (\\fI.m3u\\fR, \\fI.m3u8\\fR, ")));
    // An address's single @ and a lower-case name between two of them are no placeholders and stay
    // as they are.
    EXPECT_EQ(lines[5 + types.size()], QStringLiteral("kept: user@example.org, @lower@"));
    EXPECT_EQ(lines[6 + types.size()], QString());

    // A placeholder it doesn't know is an error, not a file with it left in.
    EXPECT_THROW(DataFileTemplate::fill(QStringLiteral("a\nName=@PROGRAM_NAME@\n"), audio), std::invalid_argument);
}

// The files the build made name what this build opens, no more, no less.
TEST(DataFileTemplate, TheBuiltDataFilesNameWhatThePlayerOpens)
{
    const OpenableTypes::Audio audio = OpenableTypes::playableAudio();
    ASSERT_TRUE(audio.extensions.contains("mp3") && audio.extensions.contains("flac"));
    const QStringList types = OpenableTypes::mimeTypes(audio);
    // These are the files in the build tree, so the data files have to be built before this test
    // runs.
    const auto share = binaryDir() / "share";

    // The order counts too: the skin type is last in the desktop entry but first in the metainfo
    // below.
    EXPECT_EQ(desktopEntryTypes(readText(share / "applications/kavio.desktop")),
              types + QStringList{"application/x-kavio-skin"});
    EXPECT_EQ(metainfoTypes(readText(share / "metainfo/io.github.kavio.Kavio.metainfo.xml")),
              QStringList{"application/x-kavio-skin"} + types);
    const QStringList pattern = completionPattern(readText(share / "bash-completion/completions/kavio"));
    for (const QString& extension : OpenableTypes::fileExtensions(audio)) {
        EXPECT_TRUE(pattern.contains(extension)) << extension.toStdString();
        EXPECT_TRUE(pattern.contains(extension.toUpper())) << extension.toStdString();
    }
    const QString manual = readText(share / "man/man1/kavio.1");
    for (const QString& extension : PlaylistFormats::extensions())
        EXPECT_TRUE(manual.contains(QStringLiteral("\\fI.") + extension + QStringLiteral("\\fR")))
            << extension.toStdString();
    // An @ left in the manual would be a placeholder that was not filled.
    EXPECT_FALSE(manual.contains(u'@'));
}

// A format added to the list is in every file made from the templates.
TEST(DataFileTemplate, AnAddedFormatIsInEveryDataFile)
{
    // The decoders' types stay the same here; what is new in the filled files comes from the
    // playlist format added next.
    const OpenableTypes::Audio audio = OpenableTypes::playableAudio();
    const auto added = PlaylistFormats::add(std::make_shared<ThrowAwayPlaylistFormat>());
    // Fills the templates from the source tree in memory, since the built files were made before
    // the format was added and can't name it.
    const auto data = sourceDir() / "data";
    const QString entry = DataFileTemplate::fill(readText(data / "kavio.desktop.in"), audio);
    EXPECT_TRUE(desktopEntryTypes(entry).contains(ThrowAwayPlaylistFormat::mimeType));
    const QString metainfo = DataFileTemplate::fill(readText(data / "io.github.kavio.Kavio.metainfo.xml.in"), audio);
    EXPECT_TRUE(metainfoTypes(metainfo).contains(ThrowAwayPlaylistFormat::mimeType));
    const QString completion = DataFileTemplate::fill(readText(data / "completion/kavio.in"), audio);
    EXPECT_TRUE(completionPattern(completion).contains(ThrowAwayPlaylistFormat::extension));
    const QString manual = DataFileTemplate::fill(readText(data / "man/kavio.1.in"), audio);
    EXPECT_TRUE(manual.contains(QStringLiteral("\\fI.kpl\\fR")));
}

} // namespace
} // namespace kavio::test
