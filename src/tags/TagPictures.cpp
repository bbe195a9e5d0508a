// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/TagPictures.h"

#include "tags/DsdFile.h"
#include "tags/TagProperties.h"

#include <QBuffer>
#include <QImageReader>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/generalencapsulatedobjectframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

namespace kavio {

namespace {

using namespace TagLib;

// Reads, removes and replaces the pictures of an open TagLib file whatever its format. The reading
// and writing methods first have pictureSources() turn the file's dynamic type into a
// PictureSources, then work on the pointers that are set in it. readFirst() tries them in turn and
// copies out the first picture with bytes in it. setFrontCover() asks for a missing tag to be
// made, clears the old pictures with removeAllFrom(), then stores the new one in a single source.
// Changes stay in the file object in memory.
QByteArray toQByteArray(const ByteVector& v) { return QByteArray(v.data(), static_cast<qsizetype>(v.size())); }

ByteVector toByteVector(const QByteArray& a) { return ByteVector(a.constData(), static_cast<unsigned int>(a.size())); }

// The places a file keeps its pictures in, in the order they are searched:
// the first picture in this order is the cover. Within an ID3v2 tag the
// attached pictures (APIC) come first, then embedded objects (GEOB), which
// count as pictures when the tag has no APIC frame at all; an MPEG file's
// ID3v2 tag comes before its APE tag; an APE tag's front cover before its
// other cover items.
struct PictureSources {
    ID3v2::Tag* id3v2 = nullptr;
    APE::Tag* ape = nullptr;
    FLAC::File* flac = nullptr;
    Ogg::XiphComment* xiph = nullptr;
    MP4::Tag* mp4 = nullptr;
    ASF::Tag* asf = nullptr;
    // Kept apart from the pointers: an APE file without a tag is supported while every pointer is
    // null, so removeAll() returns true for it although there is nothing to remove.
    bool supported = false; // the format can hold pictures
};

// `create` asks for the tag pictures are written to, made when missing.
PictureSources pictureSources(File* file, bool create)
{
    PictureSources s;
    s.supported = true;
    if (auto* f = dynamic_cast<MPEG::File*>(file)) {
        s.id3v2 = f->ID3v2Tag(create);
        // Not created even for a write: the new cover goes to the ID3v2 tag, and an APE tag that
        // already exists matters then only for having its covers removed.
        s.ape = f->APETag(false);
    } else if (auto* f = dynamic_cast<RIFF::WAV::File*>(file)) {
        s.id3v2 = f->ID3v2Tag();
    } else if (auto* f = dynamic_cast<RIFF::AIFF::File*>(file)) {
        s.id3v2 = f->tag();
    } else if (auto* f = dynamic_cast<TrueAudio::File*>(file)) {
        s.id3v2 = f->ID3v2Tag(create);
    } else if (auto* f = dynamic_cast<DsdFile*>(file)) {
        s.id3v2 = f->ID3v2Tag();
    } else if (auto* f = dynamic_cast<FLAC::File*>(file)) {
        s.flac = f;
    } else if (auto* f = dynamic_cast<Ogg::Vorbis::File*>(file)) {
        s.xiph = f->tag();
    } else if (auto* f = dynamic_cast<Ogg::Opus::File*>(file)) {
        s.xiph = f->tag();
    } else if (auto* f = dynamic_cast<Ogg::Speex::File*>(file)) {
        s.xiph = f->tag();
    } else if (auto* f = dynamic_cast<Ogg::FLAC::File*>(file)) {
        s.xiph = f->tag();
    } else if (auto* f = dynamic_cast<MP4::File*>(file)) {
        s.mp4 = f->tag();
    } else if (auto* f = dynamic_cast<APE::File*>(file)) {
        s.ape = f->APETag(create);
    } else if (auto* f = dynamic_cast<WavPack::File*>(file)) {
        s.ape = f->APETag(create);
    } else if (auto* f = dynamic_cast<MPC::File*>(file)) {
        s.ape = f->APETag(create);
    } else if (auto* f = dynamic_cast<ASF::File*>(file)) {
        s.asf = f->tag();
    } else {
        // A null file ends here too, since dynamic_cast of a null pointer gives null for each
        // type, so removeAll() and setFrontCover() return false for it.
        s.supported = false;
    }
    return s;
}

const String kApeFrontCover("COVER ART (FRONT)");

bool isApeCover(const String& key, const APE::Item& item)
{
    // The key is compared in upper case, so "Cover Art (Back)" matches; a text item under such a
    // key does not count and is left alone by removeApeCovers().
    return item.type() == APE::Item::Binary && key.upper().startsWith("COVER ART (");
}

// An APE cover item holds a description, a zero byte, then the image.
std::optional<QByteArray> apeCoverData(const APE::Item& item)
{
    const ByteVector bytes = item.binaryData();
    const int nul = bytes.find('\0');
    // For the bytes "a.jpg", zero, image the zero is at 5 and the image starts at 6. Without a
    // zero byte the whole value is taken as the image; a value ending at its first zero has no
    // image and gives nullopt.
    const ByteVector data = nul < 0 ? bytes : bytes.mid(static_cast<unsigned int>(nul) + 1);
    if (data.isEmpty())
        return std::nullopt;
    return toQByteArray(data);
}

std::optional<QByteArray> firstOf(const ID3v2::Tag* tag)
{
    for (const char* id : {"APIC", "GEOB"}) {
        for (const auto* frame : tag->frameList(id)) {
            ByteVector data;
            if (const auto* pic = dynamic_cast<const ID3v2::AttachedPictureFrame*>(frame))
                data = pic->picture();
            else if (const auto* obj = dynamic_cast<const ID3v2::GeneralEncapsulatedObjectFrame*>(frame))
                data = obj->object();
            // An APIC frame without image bytes is passed over, so GEOB objects are also tried
            // when every APIC frame is empty.
            if (!data.isEmpty())
                return toQByteArray(data);
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> firstOf(const APE::Tag* tag)
{
    const auto& items = tag->itemListMap();
    if (const auto it = items.find(kApeFrontCover.upper()); it != items.end() && isApeCover(it->first, it->second)) {
        if (auto data = apeCoverData(it->second))
            return data;
    }
    // Reached when the front cover is missing or empty; the other covers come in the map's key
    // order, so "COVER ART (BACK)" goes before "COVER ART (MEDIA)".
    for (const auto& [key, item] : items) {
        if (isApeCover(key, item)) {
            if (auto data = apeCoverData(item))
                return data;
        }
    }
    return std::nullopt;
}

template <typename PictureList>
std::optional<QByteArray> firstOfPictureList(const PictureList& pictures)
{
    for (const auto* pic : pictures) {
        if (!pic->data().isEmpty())
            return toQByteArray(pic->data());
    }
    return std::nullopt;
}

std::optional<QByteArray> firstOf(const MP4::Tag* tag)
{
    if (!tag->contains("covr"))
        return std::nullopt;
    for (const auto& art : tag->item("covr").toCoverArtList()) {
        if (!art.data().isEmpty())
            return toQByteArray(art.data());
    }
    return std::nullopt;
}

std::optional<QByteArray> firstOf(const ASF::Tag* tag)
{
    if (!tag->contains("WM/Picture"))
        return std::nullopt;
    for (const auto& attribute : tag->attribute("WM/Picture")) {
        const ASF::Picture pic = attribute.toPicture();
        if (pic.isValid() && !pic.picture().isEmpty())
            return toQByteArray(pic.picture());
    }
    return std::nullopt;
}

void removeApeCovers(APE::Tag* tag)
{
    // The keys are gathered first because removeItem() changes the very map the loop walks, which
    // would invalidate the iterator in use.
    StringList covers;
    for (const auto& [key, item] : tag->itemListMap()) {
        if (isApeCover(key, item))
            covers.append(key);
    }
    for (const auto& key : covers)
        tag->removeItem(key);
}

void removeAllFrom(const PictureSources& s)
{
    if (s.id3v2)
        s.id3v2->removeFrames("APIC");
    if (s.ape)
        removeApeCovers(s.ape);
    if (s.flac)
        s.flac->removePictures();
    if (s.xiph)
        s.xiph->removeAllPictures();
    if (s.mp4)
        s.mp4->removeItem("covr");
    if (s.asf)
        s.asf->removeItem("WM/Picture");
}

// The caller hands the result to addPicture(), which passes ownership to the FLAC file or the Xiph
// comment; nothing here deletes it.
FLAC::Picture* flacPicture(const QByteArray& data, const QString& mimeType)
{
    auto* pic = new FLAC::Picture;
    pic->setType(FLAC::Picture::FrontCover);
    pic->setMimeType(TagProperties::tagString(mimeType));
    pic->setDescription(String());
    pic->setData(toByteVector(data));
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid()) {
        pic->setWidth(size.width());
        pic->setHeight(size.height());
    }
    return pic;
}

} // namespace

std::optional<QByteArray> TagPictures::readFirst(File* file)
{
    if (!file)
        return std::nullopt;
    const PictureSources s = pictureSources(file, false);
    std::optional<QByteArray> found;
    if (!found && s.id3v2)
        found = firstOf(s.id3v2);
    if (!found && s.ape)
        found = firstOf(s.ape);
    if (!found && s.flac)
        found = firstOfPictureList(s.flac->pictureList());
    if (!found && s.xiph)
        found = firstOfPictureList(s.xiph->pictureList());
    if (!found && s.mp4)
        found = firstOf(s.mp4);
    if (!found && s.asf)
        found = firstOf(s.asf);
    // The limit is tested on the chosen picture only: if the first is 33554433 bytes the result is
    // nullopt, even when a smaller one follows. Exactly 33554432 bytes pass.
    if (found && found->size() > kMaxPictureBytes)
        return std::nullopt;
    return found;
}

bool TagPictures::removeAll(File* file)
{
    const PictureSources s = pictureSources(file, false);
    removeAllFrom(s);
    return s.supported;
}

bool TagPictures::setFrontCover(File* file, const QByteArray& data, const QString& mimeType)
{
    const PictureSources s = pictureSources(file, true);
    if (!s.supported)
        return false;
    // Has to come before the new picture is added, or that one would be removed along with the old
    // ones. An MPEG file with both tags loses its APE covers here although the new cover goes to
    // ID3v2.
    removeAllFrom(s);
    const ByteVector bytes = toByteVector(data);
    const String mime = TagProperties::tagString(mimeType);
    // Just one source takes the cover. The APE tag comes last since an MPEG file may have it set
    // next to the ID3v2 tag, which must win because readFirst() looks there first.
    if (s.id3v2) {
        auto* frame = new ID3v2::AttachedPictureFrame;
        frame->setType(ID3v2::AttachedPictureFrame::FrontCover);
        frame->setMimeType(mime);
        frame->setDescription(String());
        frame->setPicture(bytes);
        s.id3v2->addFrame(frame);
    } else if (s.flac) {
        s.flac->addPicture(flacPicture(data, mimeType));
    } else if (s.xiph) {
        s.xiph->addPicture(flacPicture(data, mimeType));
    } else if (s.mp4) {
        const auto format = mimeType == QLatin1String("image/png") ? MP4::CoverArt::PNG : MP4::CoverArt::JPEG;
        MP4::CoverArtList list;
        list.append(MP4::CoverArt(format, bytes));
        s.mp4->setItem("covr", MP4::Item(list));
    } else if (s.asf) {
        ASF::Picture pic;
        pic.setType(ASF::Picture::FrontCover);
        pic.setMimeType(mime);
        pic.setDescription(String());
        pic.setPicture(bytes);
        s.asf->setAttribute("WM/Picture", ASF::Attribute(pic));
    } else if (s.ape) {
        // apeCoverData() cuts at the first zero byte, and images hold zeros themselves: a PNG has
        // one right after its 8 signature bytes, so without this leading one the signature would
        // be taken for the description.
        ByteVector value(1, '\0'); // an empty description, then the image
        value.append(bytes);
        // The last argument marks the item as binary, which isApeCover() requires to find it
        // again.
        s.ape->setItem(kApeFrontCover, APE::Item(kApeFrontCover, value, true));
    }
    return true;
}

// Goes by the leading bytes alone and decodes nothing, so a damaged image with the right start
// still gets its type.
QString TagPictures::mimeTypeOf(const QByteArray& data)
{
    if (data.size() < 8)
        return {};
    static const QByteArray jpeg("\xFF\xD8\xFF", 3);
    static const QByteArray png("\x89PNG\r\n\x1A\n", 8);
    if (data.startsWith(jpeg))
        return QStringLiteral("image/jpeg");
    if (data.startsWith(png))
        return QStringLiteral("image/png");
    return {};
}

} // namespace kavio
