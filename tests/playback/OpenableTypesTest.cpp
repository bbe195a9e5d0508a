// SPDX-License-Identifier: GPL-3.0-or-later
// What the player opens, in the desktop's words, and the data files the
// build makes of it: the desktop entry, the software-centre description, the
// shell completion and the manual page name exactly the decoders' and the
// playlist formats' types and extensions.
#include "playback/OpenableTypes.h"

#include "PlaylistTestUtil.h"
#include "ThrowAwayPlaylistFormat.h"
#include "platform/audio/KavioAudio.h"
#include "playback/DataFileTemplate.h"
#include "playback/PlaylistFormats.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kavio::test {
namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

QString readText(const std::filesystem::path& path)
{
    QFile file(q(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList builtInAudioExtensions()
{
    QStringList out;
    for (const std::string& extension : KA_FileExtensions())
        out << QString::fromStdString(extension);
    return out;
}

QStringList desktopEntryTypes(const QString& entry)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption).match(entry);
    return m.captured(1).split(u';', Qt::SkipEmptyParts);
}

QStringList metainfoTypes(const QString& metainfo)
{
    QStringList out;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<mediatype>([^<]*)</mediatype>")).globalMatch(metainfo);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

QStringList completionPattern(const QString& script)
{
    return QRegularExpression(QStringLiteral("_filedir '@\\(([^)]*)\\)'")).match(script).captured(1).split(u'|');
}

TEST(OpenableTypes, TheAudioTypesAreTheMimeDatabasesForEachExtension)
{
    struct Case {
        const char* extension;
        QStringList has;
        QStringList hasNot;
    };
    const std::vector<Case> cases = {
        // The type and its aliases.
        {"mp3", {"audio/mpeg", "audio/mp3", "audio/x-mp3"}, {}},
        {"FLAC", {"audio/flac", "audio/x-flac"}, {}},
        // Only the audio types of a name that is also something else.
        {"ogg", {"audio/ogg", "audio/x-vorbis+ogg"}, {"video/ogg"}},
        {"spx", {"audio/x-speex"}, {"application/x-apple-systemprofiler+xml"}},
        {"m4a", {"audio/mp4"}, {}},
        {"dsf", {"audio/x-dsf"}, {}},
        // An extension the database doesn't know brings no type.
        {"kraw", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const QStringList types = OpenableTypes::audioMimeTypes({QString::fromLatin1(c.extension)});
        for (const QString& type : c.has)
            EXPECT_TRUE(types.contains(type)) << type.toStdString() << " in " << types.join(' ').toStdString();
        for (const QString& type : c.hasNot)
            EXPECT_FALSE(types.contains(type)) << type.toStdString();
        for (const QString& type : types)
            EXPECT_TRUE(type.startsWith("audio/") || type.startsWith("application/")) << type.toStdString();
        if (c.has.isEmpty()) {
            EXPECT_TRUE(types.isEmpty()) << types.join(' ').toStdString();
        }
    }
}

TEST(OpenableTypes, AudioFirstThenEveryPlaylistFormatNothingTwice)
{
    const QStringList audio = {"mp3", "mp2", "flac"};
    const QStringList types = OpenableTypes::mimeTypes(audio);
    const QStringList audioTypes = OpenableTypes::audioMimeTypes(audio);
    ASSERT_FALSE(audioTypes.isEmpty());
    EXPECT_EQ(types.mid(0, audioTypes.size()), audioTypes);
    for (const QString& type : PlaylistFormats::mimeTypes())
        EXPECT_TRUE(types.mid(audioTypes.size()).contains(type)) << type.toStdString();
    EXPECT_EQ(QSet<QString>(types.begin(), types.end()).size(), types.size());

    EXPECT_EQ(OpenableTypes::fileExtensions({"MP3", "flac", "mp3"}),
              QStringList({"mp3", "flac"}) + PlaylistFormats::extensions());
}

TEST(DataFileTemplate, EachPlaceholderInItsFilesForm)
{
    const QStringList audio = {"mp3", "flac"};
    const QStringList types = OpenableTypes::mimeTypes(audio);
    const QString text = QStringLiteral("MimeType=@MIME_TYPES@application/x-kavio-skin;\n"
                                        "  <provides>\n"
                                        "    @MEDIA_TYPES@\n"
                                        "  </provides>\n"
                                        "_filedir '@(@FILE_PATTERN@|wsz)'\n"
                                        "a playlist (@PLAYLIST_EXTENSIONS@)\n"
                                        "kept: user@example.org, @lower@\n");
    const QStringList lines = DataFileTemplate::fill(text, audio).split(u'\n');
    ASSERT_EQ(lines.size(), 7 + types.size());
    EXPECT_EQ(lines[0], QStringLiteral("MimeType=") + types.join(u';') + QStringLiteral(";application/x-kavio-skin;"));
    EXPECT_EQ(lines[1], QStringLiteral("  <provides>"));
    for (qsizetype i = 0; i < types.size(); ++i)
        EXPECT_EQ(lines[2 + i], QStringLiteral("    <mediatype>") + types[i] + QStringLiteral("</mediatype>"));
    EXPECT_EQ(lines[2 + types.size()], QStringLiteral("  </provides>"));
    const QStringList extensions = OpenableTypes::fileExtensions(audio);
    QStringList upper;
    for (const QString& e : extensions)
        upper << e.toUpper();
    EXPECT_EQ(lines[3 + types.size()],
              QStringLiteral("_filedir '@(") + (extensions + upper).join(u'|') + QStringLiteral("|wsz)'"));
    EXPECT_TRUE(lines[4 + types.size()].startsWith(QStringLiteral("a playlist (\\fI.m3u\\fR, \\fI.m3u8\\fR, ")));
    EXPECT_EQ(lines[5 + types.size()], QStringLiteral("kept: user@example.org, @lower@"));
    EXPECT_EQ(lines[6 + types.size()], QString());

    // A placeholder it doesn't know is an error, not a file with it left in.
    EXPECT_THROW(DataFileTemplate::fill(QStringLiteral("a\nName=@PROGRAM_NAME@\n"), audio), std::invalid_argument);
}

// The files the build made name what this build opens, no more, no less.
TEST(DataFileTemplate, TheBuiltDataFilesNameWhatThePlayerOpens)
{
    const QStringList audio = builtInAudioExtensions();
    ASSERT_TRUE(audio.contains("mp3") && audio.contains("flac"));
    const QStringList types = OpenableTypes::mimeTypes(audio);
    const auto share = binaryDir() / "share";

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
    EXPECT_FALSE(manual.contains(u'@'));
}

// A format added to the list is in every file made from the templates.
TEST(DataFileTemplate, AnAddedFormatIsInEveryDataFile)
{
    const QStringList audio = builtInAudioExtensions();
    const auto added = PlaylistFormats::add(std::make_shared<ThrowAwayPlaylistFormat>());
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
