// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/TagAudioFacts.h"

#include "tags/DsdFile.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

namespace kavio {

namespace {

// Names the codec of an already opened TagLib file and gives its bits per sample where they mean
// something. of() tries the concrete file classes in turn through as(), and the first match fills
// the Facts; a file of no listed class leaves both fields empty. The audio properties may be null,
// so each branch that uses them tests them first. bits() turns zero or a negative depth into none.
std::optional<int> bits(int value)
{
    if (value <= 0)
        return std::nullopt;
    return value;
}

// Null when the file is of another class, which sends of() on to its next branch. Classes derived
// from File match too.
template <typename File>
const File* as(const TagLib::File* file)
{
    return dynamic_cast<const File*>(file);
}

} // namespace

TagAudioFacts::Facts TagAudioFacts::of(const TagLib::File* file)
{
    Facts facts;
    if (!file)
        return facts;
    if (const auto* f = as<TagLib::MPEG::File>(file)) {
        const auto* p = f->audioProperties();
        // Without properties the layer is taken as 3, so the file is still named "MP3".
        const int layer = p ? p->layer() : 3;
        facts.codec = layer == 1 ? QStringLiteral("MP1") : layer == 2 ? QStringLiteral("MP2") : QStringLiteral("MP3");
    } else if (const auto* f = as<TagLib::FLAC::File>(file)) {
        facts.codec = QStringLiteral("FLAC");
        if (const auto* p = f->audioProperties())
            facts.bitsPerSample = bits(p->bitsPerSample());
    } else if (as<TagLib::Ogg::Vorbis::File>(file)) {
        facts.codec = QStringLiteral("Vorbis");
    } else if (as<TagLib::Ogg::Opus::File>(file)) {
        facts.codec = QStringLiteral("Opus");
    } else if (as<TagLib::Ogg::Speex::File>(file)) {
        facts.codec = QStringLiteral("Speex");
    } else if (const auto* f = as<TagLib::Ogg::FLAC::File>(file)) {
        // TagLib has a class of its own for FLAC inside Ogg, unrelated to the one for native FLAC,
        // so it needs its own branch.
        facts.codec = QStringLiteral("FLAC");
        if (const auto* p = f->audioProperties())
            facts.bitsPerSample = bits(p->bitsPerSample());
    } else if (const auto* f = as<TagLib::MP4::File>(file)) {
        const auto* p = f->audioProperties();
        // Anything but ALAC is called AAC, also when there are no properties. The depth is given
        // for ALAC alone, as AAC is lossy.
        facts.codec = p && p->codec() == TagLib::MP4::Properties::ALAC ? QStringLiteral("ALAC") : QStringLiteral("AAC");
        if (p && p->codec() == TagLib::MP4::Properties::ALAC)
            facts.bitsPerSample = bits(p->bitsPerSample());
    } else if (const auto* f = as<TagLib::ASF::File>(file)) {
        const auto* p = f->audioProperties();
        const QString name = p ? QString::fromStdString(p->codecName().to8Bit(true)) : QString();
        // The name stored in the file wins; "WMA" stands in when it is empty or there are no
        // properties.
        facts.codec = name.isEmpty() ? QStringLiteral("WMA") : name;
        if (p && p->codec() == TagLib::ASF::Properties::WMA9Lossless)
            facts.bitsPerSample = bits(p->bitsPerSample());
    } else if (const auto* f = as<TagLib::RIFF::WAV::File>(file)) {
        const auto* p = f->audioProperties();
        // Format 3 is the WAV code for floating-point samples; every other code is reported as
        // plain PCM.
        facts.codec = p && p->format() == 3 ? QStringLiteral("PCM (float)") : QStringLiteral("PCM");
        if (p)
            facts.bitsPerSample = bits(p->bitsPerSample());
    } else if (const auto* f = as<TagLib::RIFF::AIFF::File>(file)) {
        const auto* p = f->audioProperties();
        facts.codec = QStringLiteral("PCM");
        // AIFF-C may hold compressed sound and names it, so a name that isn't empty replaces
        // "PCM".
        if (p && p->isAiffC() && !p->compressionName().isEmpty())
            facts.codec = QString::fromStdString(p->compressionName().to8Bit(true));
        if (p)
            facts.bitsPerSample = bits(p->bitsPerSample());
    } else if (const auto* f = as<TagLib::WavPack::File>(file)) {
        facts.codec = QStringLiteral("WavPack");
        if (const auto* p = f->audioProperties())
            facts.bitsPerSample = bits(p->bitsPerSample());
    } else if (const auto* f = as<TagLib::APE::File>(file)) {
        facts.codec = QStringLiteral("Monkey's Audio");
        if (const auto* p = f->audioProperties())
            facts.bitsPerSample = bits(p->bitsPerSample());
    } else if (const auto* f = as<TagLib::TrueAudio::File>(file)) {
        facts.codec = QStringLiteral("TrueAudio");
        if (const auto* p = f->audioProperties())
            facts.bitsPerSample = bits(p->bitsPerSample());
    } else if (as<TagLib::MPC::File>(file)) {
        facts.codec = QStringLiteral("Musepack");
    } else if (as<DsdFile>(file)) {
        // Matched through the base class, so a DsfFile lands here. DSD samples are one bit by
        // definition, hence the fixed depth.
        facts.codec = QStringLiteral("DSD");
        facts.bitsPerSample = 1;
    }
    return facts;
}

} // namespace kavio
