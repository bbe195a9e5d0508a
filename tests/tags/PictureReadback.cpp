// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureReadback.h"

#include "tags/DsdFile.h"
#include "tags/TagLibWrapper.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

namespace kavio::test {

namespace {

// Reads the embedded pictures of an audio file straight through TagLib and returns them in one
// common shape, so that a test can compare them with what a save was given. picturesOf opens the
// file, finds its concrete class and passes the pictures' tag or list to the reader for ID3v2,
// FLAC-style or APE pictures; MP4 and ASF are read in place. The q overloads turn TagLib text (as
// UTF-8) and bytes into Qt values. They copy, so the results outlive the TagLib file, which closes
// when picturesOf returns.
QString q(const TagLib::String& s) { return QString::fromStdString(s.to8Bit(true)); }

QByteArray q(const TagLib::ByteVector& v) { return QByteArray(v.data(), static_cast<qsizetype>(v.size())); }

void fromId3v2(TagLib::ID3v2::Tag* tag, std::vector<PictureInfo>& out)
{
    // A file without this tag has no pictures to list, so null leaves out as it was.
    if (!tag)
        return;
    for (auto* frame : tag->frameList("APIC")) {
        auto* pic = static_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        out.push_back({q(pic->mimeType()), static_cast<int>(pic->type()), q(pic->description()), q(pic->picture())});
    }
}

// Takes any list of pointers to objects with the FLAC picture accessors, which serves FLAC files
// and Ogg comments alike. The list keeps its pictures; only copies go into out.
template <typename List>
void fromFlacList(const List& list, std::vector<PictureInfo>& out)
{
    for (auto* pic : list)
        out.push_back({q(pic->mimeType()), static_cast<int>(pic->type()), q(pic->description()), q(pic->data())});
}

// APE cover items: "COVER ART (...)" binary values of a description, a zero
// byte and the image. APE has no MIME field: readers go by the image's bytes.
void fromApe(TagLib::APE::Tag* tag, std::vector<PictureInfo>& out)
{
    if (!tag)
        return;
    for (const auto& [key, item] : tag->itemListMap()) {
        if (item.type() != TagLib::APE::Item::Binary || !key.startsWith("COVER ART ("))
            continue;
        const TagLib::ByteVector bytes = item.binaryData();
        const int nul = bytes.find('\0');
        // The image starts after the first zero byte: in "ab", 0, FF D8 FF the zero is at 2, so
        // the description is the first 2 bytes and the image starts at 3.
        const QByteArray data = q(bytes.mid(static_cast<unsigned int>(nul + 1)));
        const QString mime = data.startsWith("\xFF\xD8\xFF") ? QStringLiteral("image/jpeg")
                             : data.startsWith("\x89PNG")    ? QStringLiteral("image/png")
                                                             : QString();
        // Only the front cover key gives 3; a cover under another key gets 0, so a test for type 3
        // notices a save to the wrong key.
        out.push_back({mime, key == "COVER ART (FRONT)" ? 3 : 0,
                       q(TagLib::String(bytes.mid(0, static_cast<unsigned int>(nul)), TagLib::String::UTF8)), data});
    }
}

} // namespace

std::vector<PictureInfo> picturesOf(const std::filesystem::path& file)
{
    std::vector<PictureInfo> out;
    // Has to come before the FileRef, which picks the file's class while it is constructed;
    // DsdFile is not one of TagLib's own classes.
    TagLibWrapper::registerFileTypes();
    TagLib::FileRef ref(file.c_str());
    // Null when TagLib can't open the file. Each dynamic_cast below then gives null too and the
    // result is empty, the same as for a file without pictures.
    TagLib::File* f = ref.file();
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(f))
        fromId3v2(mp3->ID3v2Tag(), out);
    else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(f))
        fromId3v2(wav->ID3v2Tag(), out);
    else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(f))
        fromId3v2(aiff->tag(), out);
    else if (auto* dsd = dynamic_cast<DsdFile*>(f))
        fromId3v2(dsd->ID3v2Tag(), out);
    else if (auto* tta = dynamic_cast<TagLib::TrueAudio::File*>(f))
        fromId3v2(tta->ID3v2Tag(), out);
    else if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(f))
        fromApe(wv->APETag(), out);
    else if (auto* spx = dynamic_cast<TagLib::Ogg::Speex::File*>(f))
        fromFlacList(spx->tag()->pictureList(), out);
    else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(f))
        fromFlacList(flac->pictureList(), out);
    else if (auto* ogg = dynamic_cast<TagLib::Ogg::Vorbis::File*>(f))
        fromFlacList(ogg->tag()->pictureList(), out);
    else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(f))
        fromFlacList(opus->tag()->pictureList(), out);
    else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(f)) {
        if (mp4->tag()->contains("covr")) {
            for (const auto& art : mp4->tag()->item("covr").toCoverArtList()) {
                const QString mime = art.format() == TagLib::MP4::CoverArt::PNG    ? QStringLiteral("image/png")
                                     : art.format() == TagLib::MP4::CoverArt::JPEG ? QStringLiteral("image/jpeg")
                                                                                   : QString();
                // MP4 cover art has neither a picture type nor a description, hence -1 and an
                // empty text.
                out.push_back({mime, -1, QString(), q(art.data())});
            }
        }
    } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(f)) {
        if (asf->tag()->contains("WM/Picture")) {
            for (const auto& a : asf->tag()->attribute("WM/Picture")) {
                const auto pic = a.toPicture();
                out.push_back(
                    {q(pic.mimeType()), static_cast<int>(pic.type()), q(pic.description()), q(pic.picture())});
            }
        }
    }
    return out;
}

} // namespace kavio::test
