// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/TagLibWrapper.h"

#include "platform/QtLogText.h"
#include "platform/log/Logger.h"
#include "tags/DsdFile.h"
#include "tags/DsdFileTypeResolver.h"
#include "tags/TagAudioFacts.h"
#include "tags/TagPictures.h"
#include "tags/TagProperties.h"
#include "tags/TagReadStream.h"

#include <taglib/fileref.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>

namespace kavio {

namespace {

const Logger& log()
{
    static const Logger logger{"TagLibWrapper"};
    return logger;
}

// Regular files only: opening a FIFO or a device node would block the
// reading thread for ever, and a folder or a URL is no audio file.
bool isRegularFile(const QByteArray& path)
{
    struct stat st { };
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

TagLib::FileRef openRef(const QByteArray& path)
{
    return TagLib::FileRef(path.constData(), true, TagLib::AudioProperties::Average);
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
// named .mp3) is no audio file.
bool hasAudio(const TagLib::FileRef& ref)
{
    const auto* props = ref.audioProperties();
    return !props || props->sampleRate() > 0;
}

// A file reference that is usable for tags: has a file, is not null and has a tag.
bool usable(const TagLib::FileRef& ref) { return ref.file() && !ref.isNull() && ref.tag() && hasAudio(ref); }

// Our DSD types are made from a file name only.
bool isDsdName(const QString& path)
{
    return path.endsWith(u".dsf", Qt::CaseInsensitive) || path.endsWith(u".dff", Qt::CaseInsensitive);
}

// A file opened for a read: the stream TagLib reads and the reference over
// it, which goes first.
struct ReadFile {
    std::unique_ptr<TagReadStream> stream;
    TagLib::FileRef ref;
};

// The file of a read, or nullopt when the item can carry only its path.
// Only a regular file is opened, for reading only and without waiting on a
// FIFO that takes its place meanwhile; TagLib reads it through a
// TagReadStream (a few preads for its tags).
std::optional<ReadFile> openForRead(const QString& path)
{
    const QByteArray name = path.toUtf8();
    struct stat st { };
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    ReadFile file;
    if (isDsdName(path)) {
        file.ref = openRef(name);
    } else {
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return std::nullopt;
        file.stream = std::make_unique<TagReadStream>(fd, st.st_size, name);
        file.ref = TagLib::FileRef(file.stream.get(), true, TagLib::AudioProperties::Average);
    }
    if (!usable(file.ref))
        return std::nullopt;
    return file;
}

// The short reads' start: the item's path, the file opened and its length.
std::optional<ReadFile> openWithLength(const QString& path, TagLibItem& item)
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

void TagLibWrapper::registerFileTypes() { DsdFileTypeResolver::install(); }

TagLibItem TagLibWrapper::getShortItemInfo(const QString& path) const
{
    TagLibItem item;
    const auto opened = openWithLength(path, item);
    if (!opened)
        return item;
    const TagLib::PropertyMap map = propertiesOf(opened->ref.file());
    if (map.isEmpty())
        return item;
    TagProperties::readShortFields(map, item);
    return item;
}

std::optional<TagLibItem> TagLibWrapper::getTitleInfo(const QString& path) const
{
    TagLibItem item;
    const auto opened = openWithLength(path, item);
    if (!opened)
        return std::nullopt;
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
    return item;
}

TagLibItem TagLibWrapper::getItemInfo(const QString& path) const
{
    TagLibItem item;
    item.path = path;
    const auto opened = openForRead(path);
    if (!opened)
        return item;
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
    const TagLib::PropertyMap map = propertiesOf(ref.file());
    if (map.isEmpty())
        return item;
    TagProperties::readAllFields(map, item);
    return item;
}

bool TagLibWrapper::saveItem(const TagLibItem& item) const
{
    const QString path = item.path.value_or(QString());
    const QByteArray name = path.toUtf8();
    if (!isRegularFile(name)) {
        log().error("Can't save tags, not a regular file: %@", {path});
        return false;
    }
    TagLib::FileRef ref = openRef(name);
    if (!usable(ref)) {
        log().error("Can't save tags, unsupported or unreadable file: %@", {path});
        return false;
    }
    TagLib::File* file = ref.file();
    if (file->readOnly()) {
        log().error("Can't save tags, the file is read-only: %@", {path});
        return false;
    }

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
