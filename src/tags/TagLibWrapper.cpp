// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/TagLibWrapper.h"

#include "foundation/AtomicFile.h"
#include "platform/QtLogText.h"
#include "platform/audio/decode/FileInput.h"
#include "platform/audio/decode/Mp4AtomWalk.h"
#include "platform/audio/decode/PlayableExtensions.h"
#include "platform/log/Logger.h"
#include "tags/AdtsFileTypeResolver.h"
#include "tags/DsdFile.h"
#include "tags/DsdFileTypeResolver.h"
#include "tags/ModuleTitle.h"
#include "tags/TagAudioFacts.h"
#include "tags/TagFileStream.h"
#include "tags/TagPictures.h"
#include "tags/TagProperties.h"
#include "tags/TagReadStream.h"

#include <taglib/fileref.h>
#include <taglib/apefooter.h>
#include <taglib/apetag.h>
#include <taglib/modfilebase.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

namespace kavio {

namespace {

const Logger& log()
{
    static const Logger logger{"TagLibWrapper"};
    return logger;
}

// Whether the content starts as TagLib's MP4 type looks for ("ftyp" after
// the first box's size).
bool startsAsMp4(int fd)
{
    char head[8] = {};
    return ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
           std::memcmp(head + 4, "ftyp", 4) == 0;
}

// Whether TagLib may read the file as MP4: a playable name of the MP4
// family; another playable name whose content starts as MP4 (TagLib looks at
// the content of names it has no type for); or a name the player doesn't
// play, which TagLib may take for anything.
bool mayBeMp4(const QString& path, int fd)
{
    const std::string extension = path.section(QLatin1Char('.'), -1).toLower().toStdString();
    for (const audio::PlayableFormat& f : audio::playableFormats()) {
        if (extension == f.ext)
            return std::string_view(f.demuxer) == "mov" || startsAsMp4(fd);
    }
    return true;
}

void logRefusedAtoms(const QString& path)
{
    log().error("Tags not read: the MP4 atoms of %@ nest deeper than %d levels or number more than %d",
                {path, audio::Mp4AtomWalk::kMaxDepth, static_cast<int>(audio::Mp4AtomWalk::kMaxAtoms)});
}

// The atom walk's view of a descriptor it doesn't own.
class DescriptorInput final : public audio::ByteInput {
public:
    DescriptorInput(int fd, int64_t size)
        : fd_(fd)
        , size_(size)
    {
    }
    int64_t read(uint8_t* buf, int64_t size) override
    {
        const ssize_t n = ::pread(fd_, buf, static_cast<size_t>(std::max<int64_t>(0, size)), pos_);
        if (n > 0)
            pos_ += n;
        return n;
    }
    bool seek(int64_t pos) override
    {
        pos_ = pos;
        return pos >= 0;
    }
    int64_t size() const override { return size_; }
    int64_t position() const override { return pos_; }
    bool seekable() const override { return true; }

private:
    int fd_;
    int64_t size_;
    int64_t pos_ = 0;
};

// Whether TagLib may be given the file open at `fd`: its MP4 atoms, if
// TagLib may read it as MP4, nest and number within what real files do
// (TagLib recurses into every level and keeps every atom). Logs a refusal.
bool atomsAcceptable(const QString& path, int fd)
{
    if (!mayBeMp4(path, fd))
        return true;
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return false;
    DescriptorInput input(fd, st.st_size);
    if (audio::Mp4AtomWalk::acceptable(audio::Mp4AtomWalk::check(input)))
        return true;
    logRefusedAtoms(path);
    return false;
}

// A file opened for reading only: TagLib's stream and the reference over
// it, which must not outlive the stream.
struct ReadOnlyFile {
    ReadOnlyFile(int fd, int64_t size, const QByteArray& name, bool audioProperties)
        : stream(std::make_unique<TagReadStream>(fd, size, name))
        , ref(stream.get(), audioProperties, TagLib::AudioProperties::Average)
    {
    }
    std::unique_ptr<TagReadStream> stream;
    TagLib::FileRef ref;
};

// The APEv2 tag at the end of a TrueAudio file (before an ID3v1 tag), which
// ffmpeg writes and TagLib's TrueAudio type doesn't read; null for none.
std::unique_ptr<TagLib::APE::Tag> apeTagOfTrueAudio(TagLib::File* file)
{
    if (!dynamic_cast<TagLib::TrueAudio::File*>(file))
        return nullptr;
    const long length = file->length();
    for (const long id3v1 : {0L, 128L}) {
        const long footer = length - id3v1 - static_cast<long>(TagLib::APE::Footer::size());
        if (footer < 0)
            continue;
        file->seek(footer);
        if (file->readBlock(8) == TagLib::APE::Footer::fileIdentifier())
            return std::make_unique<TagLib::APE::Tag>(file, footer);
    }
    return nullptr;
}

// TagLib 1.13 dispatches File::properties(), File::setProperties() and
// AudioProperties::lengthInSeconds() on its own types only; our DSD types get
// their ID3v2 tag's and their own versions here.
TagLib::PropertyMap propertiesOf(TagLib::File* file)
{
    if (auto* dsd = dynamic_cast<DsdFile*>(file))
        return dsd->ID3v2Tag()->properties();
    return file->properties();
}

// What a read shows: the properties TagLib writes back, and a TrueAudio
// file's APE tag filling in what its ID3 tags lack (TagLib can't write that
// one, so a save leaves it as it is).
TagLib::PropertyMap readablePropertiesOf(TagLib::File* file)
{
    TagLib::PropertyMap map = propertiesOf(file);
    if (const auto ape = apeTagOfTrueAudio(file))
        for (const auto& [key, values] : ape->properties())
            if (!map.contains(key))
                map.insert(key, values);
    return map;
}

TagLib::PropertyMap setPropertiesOf(TagLib::File* file, const TagLib::PropertyMap& map)
{
    if (auto* dsd = dynamic_cast<DsdFile*>(file))
        return dsd->ID3v2Tag()->setProperties(map);
    return file->setProperties(map);
}

int lengthInSeconds(const TagLib::AudioProperties* props)
{
    if (dynamic_cast<const DsdAudioProperties*>(props))
        return props->length();
    return props->lengthInSeconds();
}

// Saves an MP3 without adding tag kinds it didn't have: TagLib's plain
// save() writes an ID3v1 copy, whose values come back as second values of
// the same keys on the next read. The ID3v2 tag is written as 2.4, which
// keeps every field (2.3 has no place for some, MOOD among them).
bool saveFile(TagLib::File* file)
{
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(file)) {
        int tags = TagLib::MPEG::File::ID3v2;
        if (mp3->hasID3v1Tag())
            tags |= TagLib::MPEG::File::ID3v1;
        if (mp3->hasAPETag())
            tags |= TagLib::MPEG::File::APE;
        return mp3->save(tags, TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
    }
    return file->save();
}

// A file TagLib accepts but in which it found no audio at all (a text file
// named .mp3) is no audio file. Tracker modules have no sample rate.
bool hasAudio(const TagLib::FileRef& ref)
{
    const auto* props = ref.audioProperties();
    return !props || props->sampleRate() > 0 || dynamic_cast<TagLib::Mod::FileBase*>(ref.file());
}

// The song name of a module TagLib has no type for (ModuleTitle), for a
// file named as one.
std::optional<QString> moduleTitle(const QString& path)
{
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    if (suffix != QLatin1String("mtm") && suffix != QLatin1String("669"))
        return std::nullopt;
    int error = 0;
    const auto input = audio::FileInput::open(path.toStdString(), 0, 0, error);
    if (!input)
        return std::nullopt;
    QByteArray header(ModuleTitle::kHeaderBytes, '\0');
    const int64_t n = input->read(reinterpret_cast<uint8_t*>(header.data()), header.size());
    header.truncate(static_cast<int>(std::max<int64_t>(0, n)));
    return ModuleTitle::read(header);
}

// A file reference that is usable for tags: has a file, is not null and has a tag.
bool usable(const TagLib::FileRef& ref) { return ref.file() && !ref.isNull() && ref.tag() && hasAudio(ref); }

// The file of a read, or null when the item can carry only its path. One
// open, for reading only and without waiting on a FIFO; the type is checked
// on the opened descriptor.
std::unique_ptr<ReadOnlyFile> openForRead(const QString& path, bool audioProperties = true)
{
    const QByteArray name = path.toUtf8();
    if (name.isEmpty())
        return nullptr;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    if (!atomsAcceptable(path, fd)) {
        ::close(fd);
        return nullptr;
    }
    // The stream owns the descriptor from here on.
    auto file = std::make_unique<ReadOnlyFile>(fd, st.st_size, name, audioProperties);
    if (!usable(file->ref))
        return nullptr;
    return file;
}

// The short reads' start: the item's path, the file opened and its length.
std::unique_ptr<ReadOnlyFile> openWithLength(const QString& path, TagLibItem& item)
{
    item.path = path;
    auto opened = openForRead(path);
    if (opened) {
        if (const auto* props = opened->ref.audioProperties())
            item.length = lengthInSeconds(props);
    }
    return opened;
}

} // namespace

TagLibWrapper::TagLibWrapper() { registerFileTypes(); }

void TagLibWrapper::registerFileTypes()
{
    DsdFileTypeResolver::install();
    AdtsFileTypeResolver::install();
}

TagLibItem TagLibWrapper::getShortItemInfo(const QString& path) const
{
    TagLibItem item;
    const auto opened = openWithLength(path, item);
    if (!opened) {
        item.title = moduleTitle(path);
        return item;
    }
    const TagLib::PropertyMap map = readablePropertiesOf(opened->ref.file());
    if (map.isEmpty())
        return item;
    TagProperties::readShortFields(map, item);
    return item;
}

std::optional<TagLibItem> TagLibWrapper::getTitleInfo(const QString& path) const
{
    TagLibItem item;
    const auto opened = openWithLength(path, item);
    if (!opened) {
        // A module TagLib has no type for still names its title.
        item.title = moduleTitle(path);
        if (!item.title)
            return std::nullopt;
        return item;
    }
    const TagLib::Tag* tag = opened->ref.tag();
    const auto text = [](const TagLib::String& value) -> std::optional<QString> {
        if (value.isEmpty())
            return std::nullopt;
        return QString::fromUtf8(value.toCString(true));
    };
    item.artist = text(tag->artist());
    item.title = text(tag->title());
    item.album = text(tag->album());
    if (const unsigned int track = tag->track(); track > 0 && track <= static_cast<unsigned int>(INT_MAX))
        item.trackNumber = static_cast<int>(track);
    if (!item.artist || !item.title || !item.album) {
        // The tag FileRef offers is not every tag the file has (a WAV file's
        // INFO chunk, a TrueAudio file's APE tag): the property map is.
        const TagLib::PropertyMap map = readablePropertiesOf(opened->ref.file());
        const auto value = [&](const char* key) -> std::optional<QString> {
            const auto it = map.find(key);
            return it == map.end() || it->second.isEmpty() ? std::nullopt : text(it->second.front());
        };
        if (!item.artist)
            item.artist = value("ARTIST");
        if (!item.title)
            item.title = value("TITLE");
        if (!item.album)
            item.album = value("ALBUM");
    }
    return item;
}

TagLibItem TagLibWrapper::getItemInfo(const QString& path) const
{
    TagLibItem item;
    item.path = path;
    const auto opened = openForRead(path);
    if (!opened) {
        item.title = moduleTitle(path);
        return item;
    }
    const TagLib::FileRef& ref = opened->ref;
    if (const auto* props = ref.audioProperties()) {
        item.length = lengthInSeconds(props);
        item.bitrate = props->bitrate();
        item.sampleRate = props->sampleRate();
        item.channels = props->channels();
    }
    const TagAudioFacts::Facts facts = TagAudioFacts::of(ref.file());
    item.codec = facts.codec;
    item.bitsPerSample = facts.bitsPerSample;
    item.fileSize = static_cast<qint64>(ref.file()->length());
    item.albumImageData = TagPictures::readFirst(ref.file());
    const TagLib::PropertyMap map = readablePropertiesOf(ref.file());
    if (map.isEmpty())
        return item;
    TagProperties::readAllFields(map, item);
    return item;
}

ReplayGain TagLibWrapper::getReplayGain(const QString& path) const
{
    const auto opened = openForRead(path, false);
    if (!opened)
        return {};
    TagLib::File* file = opened->ref.file();
    const bool opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file) != nullptr;
    ReplayGain gain = ReplayGain::fromProperties(readablePropertiesOf(file), opus);
    // An MP3's properties are its ID3v2 tag's when it has one; its gains may
    // be in an APE tag beside it.
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(file); mp3 && mp3->hasAPETag())
        gain.fillFrom(ReplayGain::fromProperties(mp3->APETag()->properties(), false));
    // TagLib's MP4 properties leave out freeform atoms it doesn't know:
    // "----:com.apple.iTunes:replaygain_track_gain" in any case.
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file); mp4 && mp4->hasMP4Tag()) {
        static const TagLib::String prefix("----:com.apple.iTunes:");
        TagLib::PropertyMap freeform;
        for (const auto& [key, value] : mp4->tag()->itemMap())
            if (key.startsWith(prefix) && value.toStringList().size() > 0)
                freeform.insert(key.substr(prefix.size()).upper(), value.toStringList());
        gain.fillFrom(ReplayGain::fromProperties(freeform, false));
    }
    return gain;
}

namespace {
// A folder's leftovers are cleared at its first save of the run only: what
// a save kills later is younger than the run and never counts as a
// leftover, so a second look finds nothing (and a batch of saves in a
// large folder doesn't list it once a file).
void removeLeftoversOnce(const QString& folder)
{
    static std::mutex mutex;
    static std::set<QString> cleared;
    {
        std::lock_guard lock(mutex);
        if (!cleared.insert(folder).second)
            return;
    }
    AtomicFile::removeLeftovers(folder);
}
} // namespace

bool TagLibWrapper::saveItem(const TagLibItem& item) const
{
    const QString path = item.path.value_or(QString());
    // The tags are written into a copy beside the file (the file a link
    // leads to), which replaces it only once every write went through: a
    // full disk or any other failure leaves the file as it was.
    AtomicFile edited(path);
    QString error;
    // What an earlier save there left when it was killed goes first (it
    // may take the room the copy needs).
    if (const std::optional<AtomicFile::Target> target = AtomicFile::resolve(path, error))
        removeLeftoversOnce(QFileInfo(target->path).path());
    if (!edited.open(error, AtomicFile::Start::copyOfCurrent)) {
        log().error("Can't save tags, not a regular file: %@ (%@)", {path, error});
        return false;
    }
    if (::access(QFile::encodeName(edited.target().path).constData(), W_OK) != 0) {
        log().error("Can't save tags, the file is read-only: %@", {path});
        return false;
    }
    if (!atomsAcceptable(path, edited.descriptor())) {
        log().error("Can't save tags, unreadable file: %@", {path});
        return false;
    }
    TagFileStream stream(edited.descriptor(), edited.target().path);
    if (!writeTags(item, stream, path))
        return false;
    if (stream.failed()) {
        log().error("Can't save tags: %@ %@", {path, stream.error()});
        return false;
    }
    if (edited.notKept().isEmpty()) {
        if (!edited.commit(error)) {
            log().error("Can't save tags: %@ %@", {path, error});
            return false;
        }
        return true;
    }
    // A new file in its place would lose what the file has (its owner, an
    // attribute, its other names keeping the old tags): the same edit goes
    // into the file itself, as TagLib writes files. It went through on the
    // copy, so the tags are sound and the disk had room for all of it.
    const QString real = edited.target().path;
    log().info("Saving the tags in the file itself: %@ (%@)", {path, edited.notKept().join(QStringLiteral("; "))});
    edited.discard();
    return saveInPlace(item, real, path);
}

bool TagLibWrapper::saveInPlace(const TagLibItem& item, const QString& real, const QString& path)
{
    const int fd = ::open(QFile::encodeName(real).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st { };
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        log().error("Can't save tags, not a regular file: %@", {path});
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    TagFileStream stream(fd, real);
    if (!writeTags(item, stream, path))
        return false;
    if (stream.failed() || ::fsync(fd) != 0) {
        log().error("Can't save tags: %@ %@",
                    {path, stream.failed() ? stream.error() : QString::fromLocal8Bit(std::strerror(errno))});
        return false;
    }
    return true;
}

bool TagLibWrapper::writeTags(const TagLibItem& item, TagLib::IOStream& stream, const QString& path)
{
    TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Average);
    if (!usable(ref)) {
        log().error("Can't save tags, unsupported or unreadable file: %@", {path});
        return false;
    }
    TagLib::File* file = ref.file();

    TagLib::PropertyMap map = propertiesOf(file);
    TagProperties::mergeItemInto(item, map);

    const QByteArray& image = item.albumImageData.value_or(QByteArray());
    if (image.size() < 8) {
        TagPictures::removeAll(file);
    } else if (const QString mime = TagPictures::mimeTypeOf(image); !mime.isEmpty()) {
        if (!TagPictures::setFrontCover(file, image, mime))
            log().info("This file type holds no pictures, cover not written: %@", {path});
    }

    const TagLib::PropertyMap refused = setPropertiesOf(file, map);
    if (!refused.isEmpty())
        log().debug("Keys this file type can't hold were dropped: %@", {refused.toString().to8Bit(true)});

    if (!saveFile(file)) {
        std::string why;
        if (const auto* dsd = dynamic_cast<const DsdFile*>(file))
            why = dsd->errorText();
        log().error("Can't save tags: %@ %@", {path, why});
        return false;
    }
    return true;
}

} // namespace kavio
