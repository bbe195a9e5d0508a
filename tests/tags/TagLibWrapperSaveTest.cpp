// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureReadback.h"
#include "TagTestSupport.h"

#include "support/TestEnvironment.h"
#include "tags/DsdFile.h"
#include "tags/TagLibWrapper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

#include <set>

namespace kavio {
namespace {

using test::AudioFixtures;
using test::qpath;

// Checks what TagLibWrapper writes, each time on a fresh copy of a fixture. A typical test reads
// an item, changes some fields, saves it and reads the file again, either through the wrapper or
// through TagLib itself, so that a mistake shared by the wrapper's reading and writing can't hide.
// The tests cover the text fields, keys the item doesn't carry, failing saves that must leave the
// bytes alone, and the front cover. safeName turns fixture names into names gtest accepts, such as
// "cover_jpeg_mp3" for "cover-jpeg.mp3".
std::string safeName(std::string n)
{
    for (auto& c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

// Keys a format's TagLib mapping has no place for.
std::set<std::string> unsupportedKeys(const std::string& format)
{
    if (format == "wma")
        return {"COMPOSERSORT", "COMPILATION"};
    return {};
}

// Meant for the expected item after a save, not before it: the save is still asked to write these
// fields, and only the comparison leaves them out. For formats other than "wma" the set is empty
// and nothing changes.
void clearUnsupported(TagLibItem& item, const std::string& format)
{
    const auto keys = unsupportedKeys(format);
    if (keys.count("COMPOSERSORT"))
        item.composerSort.reset();
    if (keys.count("COMPILATION"))
        item.isCompilation.reset();
}

// The file's property map without the keys the bridge carries.
std::map<std::string, std::string> foreignKeys(const std::filesystem::path& file)
{
    // Has to precede the FileRef, or DSD files would not get their DsdFile class.
    TagLibWrapper::registerFileTypes();
    TagLib::FileRef ref(file.c_str());
    // The file pointer is used unchecked, so callers have to pass a file TagLib can open.
    TagLib::PropertyMap map = ref.file()->properties();
    // For DSD files the keys are taken from the ID3v2 tag itself, replacing the map read above.
    if (auto* dsd = dynamic_cast<DsdFile*>(ref.file()))
        map = dsd->ID3v2Tag()->properties();
    std::map<std::string, std::string> out;
    const auto& ours = TagProperties::keys();
    for (const auto& [key, values] : map) {
        const std::string k = key.to8Bit(true);
        // Values are joined with a separator unlikely in text, so the two values "a" and "b"
        // differ from the single value "a b", and a save that merges them is noticed.
        if (std::find(ours.begin(), ours.end(), k) == ours.end())
            out[k] = values.toString("\x1f").to8Bit(true);
    }
    return out;
}

// The parameter is the name of a tagged fixture; each test saves to its own copy.
class SaveFormats : public ::testing::TestWithParam<std::string> { };

TEST_P(SaveFormats, EveryFieldRoundTrips)
{
    const auto& fx = AudioFixtures::fixture(GetParam());
    const auto file = AudioFixtures::copy(fx.name, test::makeTempDir("rt"));
    TagLibWrapper wrapper;
    // Fills all fields with values built from "one"; the second save uses "two", so a value left
    // over from the first can't pass for a new one.
    TagLibItem item = test::everyField(qpath(file), QStringLiteral("one"));
    ASSERT_TRUE(wrapper.saveItem(item));
    // Only now, after the save, are the fields dropped that the format can't hold.
    clearUnsupported(item, fx.format);
    TagLibItem back = wrapper.getItemInfo(qpath(file));
    EXPECT_EQ(test::tagFieldsOnly(back), test::tagFieldsOnly(item));
    EXPECT_EQ(back.length, static_cast<int>(fx.seconds)) << "the audio is untouched";

    // A second save over the first one replaces, and nil fields erase.
    TagLibItem second = test::everyField(qpath(file), QStringLiteral("two"));
    second.subtitle.reset();
    second.mood.reset();
    second.bpm.reset();
    // The track number stays while its total goes, so the save has to drop half of a pair that
    // some formats keep in one value.
    second.totalTracksNumber.reset();
    second.comment.reset();
    ASSERT_TRUE(wrapper.saveItem(second));
    clearUnsupported(second, fx.format);
    back = wrapper.getItemInfo(qpath(file));
    EXPECT_EQ(test::tagFieldsOnly(back), test::tagFieldsOnly(second));
}

TEST_P(SaveFormats, KeysThePlayerDoesNotKnowSurvive)
{
    const auto& fx = AudioFixtures::fixture(GetParam());
    const auto file = AudioFixtures::copy(fx.name, test::makeTempDir("keys"));
    // Taken before any save, as the state that the file has to show again afterwards.
    const auto before = foreignKeys(file);
    TagLibWrapper wrapper;
    // Starts from what was read, so the save has one changed and one removed field and otherwise
    // gives back the file's own values.
    TagLibItem item = wrapper.getItemInfo(qpath(file));
    item.title = QStringLiteral("Changed");
    item.genre.reset();
    ASSERT_TRUE(wrapper.saveItem(item));
    EXPECT_EQ(foreignKeys(file), before);
    EXPECT_EQ(wrapper.getItemInfo(qpath(file)).title, QStringLiteral("Changed"));
}

TEST_P(SaveFormats, SavingWhatWasReadChangesNoField)
{
    const auto& fx = AudioFixtures::fixture(GetParam());
    const auto file = AudioFixtures::copy(fx.name, test::makeTempDir("same"));
    TagLibWrapper wrapper;
    const TagLibItem read = wrapper.getItemInfo(qpath(file));
    ASSERT_TRUE(wrapper.saveItem(read));
    TagLibItem again = wrapper.getItemInfo(qpath(file));
    // The file's size is no field: a tag written anew may take more room.
    EXPECT_EQ(again.fileSize, static_cast<qint64>(std::filesystem::file_size(file)));
    again.fileSize = read.fileSize;
    // Compares the whole item, audio properties included, and not just the tag fields.
    EXPECT_EQ(again, read);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SaveFormats, ::testing::ValuesIn(AudioFixtures::names(AudioFixtures::Kind::Tagged)),
                         [](const auto& info) { return safeName(info.param); });

// Reading joins several values with a space. Saving must tell a joined text that is still the
// same, which keeps its separate values, from an edited one, which becomes a single value.
TEST(TagLibWrapperSave, AnUnchangedMultiValuedKeyKeepsItsValues)
{
    const auto file = AudioFixtures::copy("tagged.flac", test::makeTempDir("multi"));
    {
        // The inner block closes this handle before the wrapper opens the same file.
        TagLib::FLAC::File flac(file.c_str());
        // The false means "don't replace": the fixture's own "Artist" stays and "Second" becomes
        // another value beside it.
        flac.xiphComment()->addField("ARTIST", "Second", false);
        ASSERT_TRUE(flac.save());
    }
    TagLibWrapper wrapper;
    TagLibItem item = wrapper.getItemInfo(qpath(file));
    ASSERT_EQ(item.artist, QStringLiteral("Artist Second"));
    item.title = QStringLiteral("New title");
    ASSERT_TRUE(wrapper.saveItem(item));
    // Opens the file anew on each call, so it sees what is on disk after the latest save.
    auto artists = [&] {
        TagLib::FLAC::File flac(file.c_str());
        return flac.xiphComment()->properties()["ARTIST"];
    };
    EXPECT_EQ(artists().size(), 2u);

    // No longer equals the joined "Artist Second", so the two values give way to this one text and
    // are not split again.
    item.artist = QStringLiteral("Artist Second Third");
    ASSERT_TRUE(wrapper.saveItem(item));
    ASSERT_EQ(artists().size(), 1u);
    EXPECT_EQ(artists().front(), "Artist Second Third");
}

// A parsed number doesn't hold how it was spelled, so writing it back would change the text. Only
// the title is edited here, and the number and BPM texts have to come back character by character.
TEST(TagLibWrapperSave, AwkwardNumbersTheUserDidNotChangeKeepTheirText)
{
    TagLibWrapper wrapper;
    for (const auto& c : AudioFixtures::awkwardCases()) {
        SCOPED_TRACE(c.name);
        const auto file = AudioFixtures::copy(c.name, test::makeTempDir("awk"));
        TagLibItem item = wrapper.getItemInfo(qpath(file));
        item.title = QStringLiteral("Edited");
        ASSERT_TRUE(wrapper.saveItem(item));
        // Reads the raw texts through TagLib, since the wrapper would only show the parsed
        // numbers.
        TagLib::FileRef ref(file.c_str());
        const auto map = ref.file()->properties();
        EXPECT_EQ(map["TRACKNUMBER"].toString().to8Bit(true), c.numberText);
        EXPECT_EQ(map["BPM"].toString().to8Bit(true), c.bpmText);
    }
}

// How a format keeps an empty value (as one, or not at all) is TagLib's; the
// property map the bridge hands it is checked in the TagProperties tests.
TEST(TagLibWrapperSave, NilRemovesAKeyAndEmptyTextClearsIt)
{
    // One fixture each for Vorbis comments, ID3v2, MP4 atoms and the ID3v2 tag of a DSD file.
    for (const char* fixture : {"tagged.flac", "tagged-v24.mp3", "tagged.m4a", "tagged-dsd64.dsf"}) {
        SCOPED_TRACE(fixture);
        const auto file = AudioFixtures::copy(fixture, test::makeTempDir("nil"));
        TagLibWrapper wrapper;
        TagLibItem item = wrapper.getItemInfo(qpath(file));
        // The fields have to be there at first, or finding them gone after the save would prove
        // nothing.
        ASSERT_TRUE(item.title && item.album && item.trackNumber);
        item.title.reset();
        // An optional that holds an empty string, unlike the reset title above: the field is
        // cleared, not left out.
        item.album = QString();
        item.trackNumber.reset();
        item.totalTracksNumber.reset();
        ASSERT_TRUE(wrapper.saveItem(item));
        const TagLibItem back = wrapper.getItemInfo(qpath(file));
        EXPECT_FALSE(back.title.has_value());
        // Accepts both outcomes, a missing album and an empty one.
        EXPECT_TRUE(back.album.value_or(QString()).isEmpty());
        EXPECT_FALSE(back.trackNumber.has_value());
        EXPECT_FALSE(back.totalTracksNumber.has_value());
        EXPECT_EQ(back.artist, item.artist);
    }
}

TEST(TagLibWrapperSave, FailuresAreReportedAndLeaveTheFileAlone)
{
    const auto dir = test::makeTempDir("fail");
    struct Case {
        std::string fixture;
        std::string logText;
    } cases[] = {
        {"broken-text.mp3", "Can't save tags, unsupported or unreadable file"},
        {"broken-random.flac", "Can't save tags, unsupported or unreadable file"},
        {"broken-pointer.dsf", "Can't save tags"},
        {"broken-cut.dsf", "Can't save tags"},
    };
    TagLibWrapper wrapper;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto file = AudioFixtures::copy(c.fixture, dir);
        // The whole file is compared byte by byte afterwards, so even a partial write or a changed
        // header counts as a failure.
        const auto before = AudioFixtures::readBytes(file);
        // Made anew for each case and before the wrapper is used, so an error logged for an
        // earlier fixture can't satisfy the check.
        test::LogCapture capture;
        TagLibItem item = wrapper.getItemInfo(qpath(file));
        item.title = QStringLiteral("Never written");
        EXPECT_FALSE(wrapper.saveItem(item));
        EXPECT_TRUE(capture.containsError(c.logText));
        EXPECT_EQ(AudioFixtures::readBytes(file), before);
    }
    // A missing file and a directory are refused with the same message, which differs from the one
    // for a regular file that can't be parsed.
    for (const auto& p : {dir / "missing.mp3", dir}) {
        test::LogCapture capture;
        TagLibItem item;
        item.path = qpath(p);
        EXPECT_FALSE(wrapper.saveItem(item));
        EXPECT_TRUE(capture.containsError("Can't save tags, not a regular file"));
    }
    // An item without a path must be refused as well; here only the result is checked.
    TagLibItem noPath;
    EXPECT_FALSE(wrapper.saveItem(noPath));
}

// ---- pictures ------------------------------------------------------------

struct PictureCase {
    std::string fixture; // the file a save starts from
};

// The parameter is the fixture a save starts from, with or without a cover of its own.
class PictureFormats : public ::testing::TestWithParam<std::string> { };

// Some of the fixtures already have a cover, so finding exactly one picture shows that the save
// replaces and doesn't add.
TEST_P(PictureFormats, JpegAndPngBecomeTheOneFrontCover)
{
    TagLibWrapper wrapper;
    for (const char* kind : {"jpeg", "png"}) {
        SCOPED_TRACE(kind);
        const auto file = AudioFixtures::copy(GetParam(), test::makeTempDir("pic"));
        const QByteArray image = test::toQByteArray(AudioFixtures::coverImage(kind));
        TagLibItem item = wrapper.getItemInfo(qpath(file));
        item.albumImageData = image;
        ASSERT_TRUE(wrapper.saveItem(item));
        const auto pictures = test::picturesOf(file);
        // Stops here on any other count, as the checks below index the first picture.
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].mimeType, std::string(kind) == "jpeg" ? "image/jpeg" : "image/png");
        // picturesOf gives -1 for MP4, which has no picture type; the other formats have to say 3.
        EXPECT_TRUE(pictures[0].type == 3 || pictures[0].type == -1) << "front cover";
        EXPECT_EQ(pictures[0].description, QString());
        EXPECT_EQ(pictures[0].data, image);
        // The same bytes have to come back through the wrapper's own read as well.
        EXPECT_EQ(wrapper.getItemInfo(qpath(file)).albumImageData, image);
    }
}

// Each round first saves a PNG, so that there is a picture to remove even in fixtures that start
// without one.
TEST_P(PictureFormats, NoPictureOrUnderEightBytesRemovesAll)
{
    TagLibWrapper wrapper;
    // The second value starts like a JPEG but is 7 bytes long, so the size has to decide before
    // the signature. The explicit 7 is needed because the literal contains zero bytes, and a
    // length found by strlen would be 4.
    for (const std::optional<QByteArray>& data :
         {std::optional<QByteArray>(), std::optional<QByteArray>(QByteArray("\xFF\xD8\xFF\xE0\0\0\0", 7))}) {
        const auto file = AudioFixtures::copy(GetParam(), test::makeTempDir("rm"));
        TagLibItem item = wrapper.getItemInfo(qpath(file));
        item.albumImageData = test::toQByteArray(AudioFixtures::coverImage("png"));
        ASSERT_TRUE(wrapper.saveItem(item));
        ASSERT_EQ(test::picturesOf(file).size(), 1u);
        item.albumImageData = data;
        ASSERT_TRUE(wrapper.saveItem(item));
        EXPECT_TRUE(test::picturesOf(file).empty());
        EXPECT_FALSE(wrapper.getItemInfo(qpath(file)).albumImageData.has_value());
    }
}

// GIF bytes are neither stored nor treated as a removal: the JPEG saved before stays, the save
// still succeeds and the other fields are written.
TEST_P(PictureFormats, OtherImageBytesLeaveThePicturesAsTheyWere)
{
    TagLibWrapper wrapper;
    const auto file = AudioFixtures::copy(GetParam(), test::makeTempDir("gif"));
    TagLibItem item = wrapper.getItemInfo(qpath(file));
    item.albumImageData = test::toQByteArray(AudioFixtures::coverImage("jpeg"));
    ASSERT_TRUE(wrapper.saveItem(item));
    const auto before = test::picturesOf(file);
    item.albumImageData = test::toQByteArray(AudioFixtures::coverImage("gif"));
    item.title = QStringLiteral("Still saved");
    ASSERT_TRUE(wrapper.saveItem(item));
    const auto after = test::picturesOf(file);
    // Compared before indexing, so a lost picture ends the test here and not with a read past the
    // end.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0].data, before[0].data);
    EXPECT_EQ(wrapper.getItemInfo(qpath(file)).title, QStringLiteral("Still saved"));
}

// Between them these fixtures reach each file class that picturesOf handles. A new format needs a
// branch there as well, or its pictures come back as an empty list and the count checks fail.
INSTANTIATE_TEST_SUITE_P(Fixtures, PictureFormats,
                         ::testing::Values("cover-jpeg.mp3", "cover-jpeg-v23.mp3", "cover-png.flac", "cover-jpeg.ogg",
                                           "cover-png.opus", "cover-jpeg.m4a", "tagged.wma", "cover-jpeg.aiff",
                                           "tagged.wav", "cover-jpeg.dsf", "cover-png.dff", "untagged-dsd64.dsf",
                                           "tagged.wv", "tagged.spx", "untagged.tta"),
                         [](const auto& info) { return safeName(info.param); });

TEST(TagPicturesRead, CoverFixturesGiveTheirImageBytes)
{
    TagLibWrapper wrapper;
    for (const auto& name : AudioFixtures::names(AudioFixtures::Kind::Cover)) {
        SCOPED_TRACE(name);
        const auto& fx = AudioFixtures::fixture(name);
        const TagLibItem item = wrapper.getItemInfo(qpath(AudioFixtures::path(name)));
        // The fixture's kind of cover decides the comparison below: exact bytes for JPEG and PNG,
        // the signature alone for GIF, and the embedded object's data otherwise. So a GIF is read
        // although saving one is declined.
        ASSERT_TRUE(item.albumImageData.has_value());
        if (fx.cover == "jpeg" || fx.cover == "png")
            EXPECT_EQ(*item.albumImageData, test::toQByteArray(AudioFixtures::coverImage(fx.cover)));
        else if (fx.cover == "gif")
            EXPECT_TRUE(item.albumImageData->startsWith("GIF8"));
        else
            EXPECT_EQ(*item.albumImageData, test::toQByteArray(AudioFixtures::geobData()))
                << "an object counts as the picture";
        EXPECT_EQ(item.title, QString::fromStdString(fx.expected.at("TITLE")));
        // The short read leaves the image out even when the file has one.
        EXPECT_FALSE(wrapper.getShortItemInfo(qpath(AudioFixtures::path(name))).albumImageData.has_value());
    }
}

// The wrapper falls back to an embedded object only when there is no attached picture, so here the
// PNG has to win.
TEST(TagPicturesRead, AnAttachedPictureComesBeforeAnEmbeddedObject)
{
    TagLibWrapper wrapper;
    const auto file = AudioFixtures::copy("geob-then-apic.mp3", test::makeTempDir("geob"));
    EXPECT_EQ(wrapper.getItemInfo(qpath(file)).albumImageData, test::toQByteArray(AudioFixtures::coverImage("png")));
    // Removing the pictures leaves the object, which then stands as the picture.
    TagLibItem item = wrapper.getItemInfo(qpath(file));
    item.albumImageData.reset();
    ASSERT_TRUE(wrapper.saveItem(item));
    // picturesOf lists APIC frames only, so it is empty although the object is still in the tag;
    // the wrapper's read below finds that object.
    EXPECT_TRUE(test::picturesOf(file).empty());
    EXPECT_EQ(wrapper.getItemInfo(qpath(file)).albumImageData, test::toQByteArray(AudioFixtures::geobData()));
}

} // namespace
} // namespace kavio
