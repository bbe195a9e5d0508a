// SPDX-License-Identifier: GPL-3.0-or-later
// The list of playlist formats: every lookup and every reader the queue
// uses comes from it, each extension and MIME type belongs to one format,
// and the desktop entry and the media-player interface offer its types.
#include "playback/PlaylistFormats.h"

#include "PlaylistTestUtil.h"
#include "ThrowAwayPlaylistFormat.h"
#include "platform/audio/net/NetPlaylist.h"
#include "playback/AudioEngine.h"
#include "playback/OpenableTypes.h"
#include "playback/PlaylistCUE.h"
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistManager.h"
#include "playback/PlaylistPLS.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace kavio::test {
namespace {

// The registered object of a format class.
template <typename Format>
const PlaylistFormat* registered()
{
    // The typeid match is on the exact class, so an object of a class derived from Format would
    // not be found. The pointer is borrowed from the list, which goes on owning the object, and is
    // null when no such format is registered; callers that compare lookups with it must rule out
    // null first, or a failed lookup would seem to match.
    for (const auto& format : PlaylistFormats::all())
        if (typeid(*format) == typeid(Format))
            return format.get();
    return nullptr;
}

// Gives the types of the first MimeType line in the built desktop entry. A file that can't be
// opened and one without that line both give an empty list, so the caller has to check for that
// before it looks for single types.
QStringList desktopEntryTypes()
{
    QFile entry(qpath(binaryDir() / "share/applications/kavio.desktop"));
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        // The key with its equals sign is nine characters long, hence mid(9). Skipping empty parts
        // drops the one after a closing semicolon: "MimeType=a;b;" gives a and b.
        if (line.startsWith("MimeType="))
            return line.mid(9).split(';', Qt::SkipEmptyParts);
    }
    return {};
}

TEST(PlaylistFormats, NoExtensionOrTypeIsListedTwice)
{
    // The built-in formats alone are expected here, so a test that adds one has to let it go again
    // before it ends.
    ASSERT_EQ(PlaylistFormats::all().size(), 3u);
    QSet<const PlaylistFormat*> objects;
    QSet<QString> extensions;
    QSet<QString> types;
    for (const auto& format : PlaylistFormats::all()) {
        ASSERT_NE(format, nullptr);
        EXPECT_FALSE(objects.contains(format.get()));
        objects.insert(format.get());
        EXPECT_FALSE(format->fileExtensions().isEmpty()) << format->description().toStdString();
        EXPECT_FALSE(format->mimeTypes().isEmpty()) << format->description().toStdString();
        EXPECT_FALSE(format->description().isEmpty());
        for (const QString& ext : format->fileExtensions()) {
            // Extensions are kept in lower case and without the dot, the form in which
            // QFileInfo::suffix() leaves the dot out too.
            EXPECT_EQ(ext, ext.toLower());
            EXPECT_FALSE(ext.startsWith(u'.')) << ext.toStdString();
            EXPECT_FALSE(extensions.contains(ext)) << ext.toStdString() << " listed twice";
            extensions.insert(ext);
        }
        for (const QString& type : format->mimeTypes()) {
            // Types are compared in lower case, so two spellings of one type that differ in case
            // alone count as listed twice.
            EXPECT_FALSE(types.contains(type.toLower())) << type.toStdString() << " listed twice";
            types.insert(type.toLower());
        }
    }
    // The comparison includes the order, which is that of the formats in the list: the two M3U
    // extensions, then CUE, then PLS.
    EXPECT_EQ(PlaylistFormats::extensions(), (QStringList{"m3u", "m3u8", "cue", "pls"}));
    // The set holds each type once, so equal sizes show that the joined list neither drops nor
    // repeats one.
    EXPECT_EQ(PlaylistFormats::mimeTypes().size(), types.size());
}

TEST(PlaylistFormats, EachExtensionAndTypeFindsItsFormat)
{
    // The lookups are compared by pointer: each has to give the registered object itself, not
    // another object of the same class.
    const PlaylistFormat* m3u = registered<PlaylistM3U>();
    const PlaylistFormat* pls = registered<PlaylistPLS>();
    const PlaylistFormat* cue = registered<PlaylistCUE>();
    ASSERT_TRUE(m3u && pls && cue);
    // Each key goes through all three lookups. An extension must therefore find nothing as a MIME
    // type, nor a type as an extension: "m3u" has a null byType and "audio/mpegurl" a null
    // byExtension. Upper-case keys such as "M3U8" and "AUDIO/X-SCPLS" show that case is ignored.
    struct Case {
        const char* key;
        const PlaylistFormat* byExtension;
        const PlaylistFormat* byType;
        // Null for an extension whose format can only read: "cue" finds its format through
        // byExtension but no saver.
        const PlaylistFormat* saver;
    };
    const std::vector<Case> cases = {
        {"m3u", m3u, nullptr, m3u},
        {"M3U8", m3u, nullptr, m3u},
        {"pls", pls, nullptr, pls},
        {"cue", cue, nullptr, nullptr},
        {"audio/x-mpegurl", nullptr, m3u, nullptr},
        {"audio/mpegurl", nullptr, m3u, nullptr},
        {"application/vnd.apple.mpegurl", nullptr, m3u, nullptr},
        {"AUDIO/X-SCPLS", nullptr, pls, nullptr},
        {"application/x-cue", nullptr, cue, nullptr},
        {"mp3", nullptr, nullptr, nullptr},
        {"audio/mpeg", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaylistFormats::forExtension(c.key), c.byExtension) << c.key;
        EXPECT_EQ(PlaylistFormats::forMimeType(c.key), c.byType) << c.key;
        EXPECT_EQ(PlaylistFormats::saverForExtension(c.key), c.saver) << c.key;
    }
    // What each format says it can do.
    EXPECT_TRUE(m3u->canSave());
    EXPECT_TRUE(pls->canSave());
    EXPECT_FALSE(cue->canSave());
    EXPECT_EQ(m3u->remoteAddress(), PlaylistFormat::RemoteAddress::read);
    // With stream, the queue keeps the address of the playlist as one entry instead of reading the
    // entries behind it; the test of the remote radio.pls below relies on this value.
    EXPECT_EQ(pls->remoteAddress(), PlaylistFormat::RemoteAddress::stream);
    EXPECT_EQ(cue->remoteAddress(), PlaylistFormat::RemoteAddress::read);
}

// The queue reads each playlist file with the format its extension names in
// the list: what it adds is what that format's reader gives.
TEST(PlaylistFormats, TheQueueReadsEachFileWithTheListedFormat)
{
    const auto dir = makeTempDir("formats");
    const QString a = qpath(dir / "a.mp3");
    const QString b = qpath(dir / "b.flac");
    // The audio files hold a single byte, so the titles and lengths expected below can come only
    // from the playlists.
    writeBytes(dir / "a.mp3", "x");
    writeBytes(dir / "b.flac", "x");
    const QByteArray m3u = "#EXTM3U\n#EXTINF:5,Alpha\na.mp3\n#EXTINF:7,Beta\nb.flac\n";
    const QByteArray pls = "[playlist]\nFile1=a.mp3\nTitle1=Alpha\nLength1=5\nNumberOfEntries=1\nVersion=2\n";
    // INDEX times are minutes, seconds and frames, so track 2 starts at 3 seconds. Track 1
    // therefore has offset 0 and length 3, while the last track has no following start to end it
    // and gets an offset but no length. The performer goes before the title only where the track
    // names one: "Band - One", but "Two".
    const QByteArray cue = "FILE \"b.flac\" WAVE\n  TRACK 01 AUDIO\n    PERFORMER \"Band\"\n    TITLE \"One\"\n"
                           "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:03:00\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        const PlaylistFormat* format;
        std::vector<Expected> entries;
    };
    const std::vector<Case> cases = {
        {"list.m3u", m3u, registered<PlaylistM3U>(), {{a, "Alpha", std::nullopt, 5}, {b, "Beta", std::nullopt, 7}}},
        {"list.M3U8", m3u, registered<PlaylistM3U>(), {{a, "Alpha", std::nullopt, 5}, {b, "Beta", std::nullopt, 7}}},
        {"list.pls", pls, registered<PlaylistPLS>(), {{a, "Alpha", std::nullopt, 5}}},
        {"album.cue", cue, registered<PlaylistCUE>(), {{b, "Band - One", 0, 3}, {b, "Two", 3}}},
        // The same text under another format's extension is read by that
        // format: PLS lines are no M3U entries of these files.
        {"pls-text.cue", pls, registered<PlaylistCUE>(), {}},
    };
    PlaylistManager queue;
    queue.setSupportedExtensions({"mp3", "flac"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / c.name, c.bytes);
        const QString path = qpath(dir / c.name);
        // Settles which format is meant before anything is read, as c.format is used as a pointer
        // further down.
        ASSERT_EQ(PlaylistFormats::forExtension(QFileInfo(path).suffix()), c.format);
        LogCapture log;
        const std::vector<PlaylistItem> added = queue.makeItems({path});
        expectItems(added, c.entries);
        expectItems(c.format->read(path), c.entries);
    }
}

TEST(PlaylistFormats, ARemoteStreamPlaylistGoesInAsOneAddress)
{
    PlaylistManager queue;
    queue.setSupportedExtensions({"mp3"});
    // Nothing listens there: a format that read the address would add nothing.
    const QString address = QStringLiteral("http://127.0.0.1:9/radio.pls");
    expectItems(queue.makeItems({address}), {{address}});
}

TEST(PlaylistFormats, OnlyAFormatThatSavesIsAskedToSave)
{
    const auto dir = makeTempDir("save");
    PlaylistManager queue;
    queue.appendRestoredItems({PlaylistItem(QStringLiteral("/music/a.mp3"))});
    for (const char* name : {"list.m3u", "list.pls", "sheet.cue", "notes.txt"}) {
        LogCapture log;
        queue.savePlaylist(qpath(dir / name), true);
        queue.count(); // waits for the save queued before it
        // The lookup decides what is expected: the M3U and PLS files must appear without an error.
        // The cue sheet, whose format is read-only, and the .txt file, which has no format, must
        // both leave no file and log the error.
        const bool saves = PlaylistFormats::saverForExtension(QFileInfo(name).suffix()) != nullptr;
        EXPECT_EQ(std::filesystem::exists(dir / name), saves) << name;
        EXPECT_EQ(log.containsError("Can't save playlist: "), !saves) << name;
        if (saves) {
            EXPECT_TRUE(readBytes(dir / name).contains("/music/a.mp3")) << name;
        }
    }
    // Asked directly, a read-only format writes nothing and says why.
    LogCapture log;
    registered<PlaylistCUE>()->save({PlaylistItem(QStringLiteral("/music/a.mp3"))}, qpath(dir / "direct.cue"), true);
    EXPECT_FALSE(std::filesystem::exists(dir / "direct.cue"));
    EXPECT_TRUE(log.containsError("Can't save playlist: "));
}

TEST(PlaylistFormats, TheDesktopEntryAndThePlayerInterfaceOfferEveryType)
{
    const QStringList desktop = desktopEntryTypes();
    ASSERT_FALSE(desktop.isEmpty());
    // Only the mp3 type is handed in, so playlist types in the result have to come from the list
    // of formats.
    const QStringList offered = OpenableTypes::mimeTypes({{QStringLiteral("mp3")}, {QStringLiteral("audio/mpeg")}});
    // The check goes one way: each playlist type must be offered, and the desktop entry may hold
    // others besides.
    for (const QString& type : PlaylistFormats::mimeTypes()) {
        EXPECT_TRUE(desktop.contains(type)) << type.toStdString() << " missing from the desktop entry";
        EXPECT_TRUE(offered.contains(type)) << type.toStdString() << " missing from SupportedMimeTypes";
    }
}

// A format added to the list is one the whole player knows, until it goes;
// lists read before stay as they were.
TEST(PlaylistFormats, AnAddedFormatIsKnownEverywhereUntilItGoes)
{
    const auto dir = makeTempDir("added");
    writeBytes(dir / "a.mp3", "x");
    // Only the "track: " line names an entry; the noise line has to be passed over, as the single
    // item expected below shows.
    writeBytes(dir / "list.kpl", QByteArray("track: ") + qpath(dir / "a.mp3").toUtf8() + "\nnoise\n");
    // Kept as a reference, not a copy, so the check after add() looks at the very list that was
    // current before: it must still hold its old number of formats while all() gives one more.
    const PlaylistFormats::List& before = PlaylistFormats::all();
    const size_t builtIn = before.size();
    PlaylistManager queue;
    queue.setSupportedExtensions({"mp3"});
    EXPECT_TRUE(queue.makeItems({qpath(dir / "list.kpl")}).empty()) << "no format reads it yet";
    {
        auto format = std::make_shared<ThrowAwayPlaylistFormat>();
        // Taken before the move, which leaves the shared pointer empty; the lookups below are
        // compared with it.
        const PlaylistFormat* raw = format.get();
        // The returned object keeps the format registered. It has to be held in a variable: when
        // it is destroyed at the end of this block, the format leaves the list.
        const auto added = PlaylistFormats::add(std::move(format));
        ASSERT_EQ(PlaylistFormats::all().size(), builtIn + 1);
        EXPECT_EQ(PlaylistFormats::all().back().get(), raw);
        EXPECT_EQ(before.size(), builtIn) << "a list read before is unchanged";
        EXPECT_EQ(PlaylistFormats::forExtension("KPL"), raw);
        EXPECT_EQ(PlaylistFormats::forMimeType(ThrowAwayPlaylistFormat::mimeType), raw);
        EXPECT_EQ(PlaylistFormats::saverForExtension("kpl"), raw);
        EXPECT_TRUE(PlaylistFormats::extensions().contains("kpl"));
        EXPECT_TRUE(PlaylistFormats::mimeTypes().contains(ThrowAwayPlaylistFormat::mimeType));
        EXPECT_TRUE(OpenableTypes::mimeTypes({{"mp3"}, {"audio/mpeg"}}).contains(ThrowAwayPlaylistFormat::mimeType));
        // The queue reads its files with its reader and the queue's list
        // (the open and save panels') has it.
        expectItems(queue.makeItems({qpath(dir / "list.kpl")}), {{qpath(dir / "a.mp3")}});
        EXPECT_EQ(queue.playlistFormats().back().get(), raw);
        // A folder walk leaves its files out as it leaves every playlist out.
        expectItems(queue.makeItems({qpath(dir)}), {{qpath(dir / "a.mp3")}});
        // The audio library reads a stream that answers with one.
        {
            // An engine is made after the list has changed and before NetPlaylist is asked, here
            // and again after the format has gone. The first two questions show that either sign
            // is enough: the content type with a plain address, or the .kpl ending with no type.
            AudioEngine engine;
            EXPECT_TRUE(audio::NetPlaylist::isPlaylist(ThrowAwayPlaylistFormat::mimeType.toStdString(), "http://x/a"));
            EXPECT_TRUE(audio::NetPlaylist::isPlaylist("", "http://x/radio.kpl"));
            EXPECT_TRUE(audio::NetPlaylist::isPlaylist("audio/x-scpls", "http://x/a"));
        }
        // No extension or type is listed twice.
        EXPECT_THROW((void)PlaylistFormats::add(std::make_shared<ThrowAwayPlaylistFormat>()), std::invalid_argument);
        // Both rejected formats are new objects, so the clash is found by their extensions and
        // types, not by identity: one collides with the added format, this one with a built-in.
        // The size check after it shows that a rejected format leaves the list as it was.
        EXPECT_THROW((void)PlaylistFormats::add(std::make_shared<PlaylistPLS>()), std::invalid_argument);
        EXPECT_EQ(PlaylistFormats::all().size(), builtIn + 1);
    }
    EXPECT_EQ(PlaylistFormats::all().size(), builtIn);
    EXPECT_EQ(PlaylistFormats::forExtension("kpl"), nullptr);
    EXPECT_TRUE(queue.makeItems({qpath(dir / "list.kpl")}).empty());
    AudioEngine engine;
    EXPECT_FALSE(audio::NetPlaylist::isPlaylist("", "http://x/radio.kpl"));
}

} // namespace
} // namespace kavio::test
