// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinLoader.h"

#include "foundation/Windows1251.h"
#include "platform/log/Logger.h"
#include "skin/MLMapper.h"
#include "skin/PlaylistMapper.h"
#include "skin/SkinHintsReader.h"
#include "skin/VisualizerMapper.h"

#include <QResource>

#include <algorithm>
#include <set>

#if defined(KAVIO_HAVE_DEFAULTSKIN) && __has_include("skin/defaultskin/DefaultSkin.h")
#include "skin/defaultskin/DefaultSkin.h"
// Set only when the header is really there, so that initBuiltIns() compiles to an empty function
// in a build without the built-in skin.
#define KAVIO_INIT_DEFAULTSKIN 1
#endif

namespace kavio {

namespace fs = std::filesystem;

namespace {

const Logger& log()
{
    static const Logger logger{"SkinLoader"};
    return logger;
}

// Registers the built-in skin's resources once, before the first lookup.
void initBuiltIns()
{
#ifdef KAVIO_INIT_DEFAULTSKIN
    static const bool done = [] {
        DefaultSkin::init();
        return true;
    }();
    (void)done;
#endif
}

// "a, b and c" of the files' names, for the log.
std::string namesOf(const std::vector<fs::path>& paths)
{
    std::string names;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The separator is chosen by whether this is the last name: of three files, the second
        // gets ", " before it and the third " and ".
        if (i > 0)
            names += i + 1 == paths.size() ? " and " : ", ";
        names += paths[i].filename().string();
    }
    return names;
}

// Whether the files' names differ only in case.
bool sameNameOf(const std::vector<fs::path>& paths)
{
    const auto folded = [](const fs::path& path) {
        return SkinFileIndex::foldName(QString::fromStdString(path.filename().string()));
    };
    // The first path is touched only inside the predicate, so an empty list gives true without
    // reading front().
    return std::all_of(paths.begin(), paths.end(),
                       [&](const fs::path& path) { return folded(path) == folded(paths.front()); });
}

// Gives nothing only when no valid resource has this path, which lets builtIn() skip names the
// built-in skin doesn't carry.
std::optional<QByteArray> readResource(const QString& path)
{
    // One copy: the resource's bytes inflated (or the program's own, when
    // stored as they are), not a file's buffer read out again.
    const QResource resource(path);
    if (!resource.isValid())
        return std::nullopt;
    return resource.uncompressedData();
}

// Decodes one built-in sheet; a failure is logged and becomes a null sheet, so one bad resource
// doesn't stop the rest of the skin.
SkinImage decodeSheet(const QByteArray& bytes, const QString& what, std::int64_t budget)
{
    std::string error;
    const auto image = SkinSheet::decode(bytes, &error, budget);
    if (!image) {
        log().error("Can't load skin image %@: %@", {what.toStdString(), error});
        return nullptr;
    }
    return std::make_shared<const SkinSheet>(*image);
}

// The cursors of the built-in skin stand in for every region (AniCursor's
// asset names).
const QStringList& builtInCursorAssets()
{
    static const QStringList names = {QStringLiteral("DANGER"),   QStringLiteral("DANGER1"),  QStringLiteral("MOVE"),
                                      QStringLiteral("LRSCROLL"), QStringLiteral("CUR00001"), QStringLiteral("RESIZE")};
    return names;
}

// The text after the last dot, provided that dot belongs to the file name: "skins.v2/main" has its
// last slash at 8 and its last dot at 5, so it has no extension. With neither slash nor dot both
// are -1, which gives an empty string too.
QString extensionOf(const QString& relativeName)
{
    const qsizetype slash = relativeName.lastIndexOf(u'/');
    const qsizetype dot = relativeName.lastIndexOf(u'.');
    return dot > slash ? relativeName.mid(dot + 1) : QString();
}

// The file name without folder and extension. For "sub/main.ani" the slash is at 3 and the dot at
// 8, so 4 characters from position 4 give "main"; without a dot in the name, the length -1 takes
// all the rest.
QString stemOf(const QString& relativeName)
{
    const qsizetype slash = relativeName.lastIndexOf(u'/');
    const qsizetype dot = relativeName.lastIndexOf(u'.');
    return relativeName.mid(slash + 1, dot > slash ? dot - slash - 1 : -1);
}

} // namespace

QString Skin::builtInPath(const QString& fileName)
{
    // The resources must be registered before anyone opens the returned path, and this may be the
    // first call to need them.
    initBuiltIns();
    return QStringLiteral(":/defaultskin/") + fileName.toLower();
}

// The order matters: load() spends the decoding budget in it, so when a skin is too big the later
// names are the ones that lose their own sheets.
const QStringList& SkinLoader::sheetNames()
{
    static const QStringList names = {
        QStringLiteral("MAIN"),     QStringLiteral("CBUTTONS"), QStringLiteral("TITLEBAR"), QStringLiteral("SHUFREP"),
        QStringLiteral("TEXT"),     QStringLiteral("NUMBERS"),  QStringLiteral("VOLUME"),   QStringLiteral("BALANCE"),
        QStringLiteral("MONOSTER"), QStringLiteral("PLAYPAUS"), QStringLiteral("POSBAR"),   QStringLiteral("EQMAIN"),
        QStringLiteral("EQ_EX"),    QStringLiteral("PLEDIT"),   QStringLiteral("GEN"),      QStringLiteral("GENEX")};
    return names;
}

std::vector<fs::path> SkinLoader::sheetFiles(const SkinFileIndex& index, const QString& name)
{
    QStringList stems{name};
    if (name == QStringLiteral("NUMBERS"))
        stems.append(QStringLiteral("nums_ex"));
    else if (name == QStringLiteral("BALANCE"))
        stems.append(QStringLiteral("volume"));
    for (const QString& stem : stems) {
        std::vector<fs::path> paths;
        for (const QByteArray& extension : SkinSheet::fileExtensions()) {
            const auto found = index.findAll(stem + u'.' + QString::fromLatin1(extension));
            paths.insert(paths.end(), found.begin(), found.end());
        }
        if (!paths.empty())
            return paths;
    }
    return {};
}

std::optional<QString> SkinLoader::readText(const SkinFileIndex& index, const QString& name)
{
    const auto path = index.find(name);
    if (!path)
        return std::nullopt;
    // An oversized or unreadable file gives the same empty result as a missing one, so load()
    // falls back to its defaults in each case.
    const auto bytes = SkinFileIndex::readFile(*path, kMaxTextBytes);
    if (!bytes)
        return std::nullopt;
    return Windows1251::decode(*bytes);
}

std::shared_ptr<const Skin> SkinLoader::builtIn()
{
    // Made on the first call and kept for the life of the program; later calls hand out the same
    // object, which is why it is shared as const.
    static const std::shared_ptr<const Skin> skin = [] {
        auto made = std::make_shared<Skin>();
        // Each sheet gets the full budget, not a share of it: the limit on sheets taken together
        // applies only to skins loaded from a folder.
        for (const QString& name : sheetNames()) {
            const QString path = Skin::builtInPath(name + QStringLiteral(".bmp"));
            if (const auto bytes = readResource(path))
                made->sheets_[name] = decodeSheet(*bytes, path, kMaxDecodedBytes);
        }
        for (const QString& asset : builtInCursorAssets()) {
            if (const auto bytes = readResource(Skin::builtInPath(asset + QStringLiteral(".cur")))) {
                AniCursor::Frames frames = AniCursor::decode(*bytes);
                // A cursor without frames is left out altogether, so an entry in the map always
                // has a picture.
                if (!frames.frames.empty())
                    made->cursors_[SkinFileIndex::foldName(asset)] = std::move(frames);
            }
        }
        // There is no pledit.txt to parse here; load() sets the same flag for a skin without that
        // file.
        made->playlistParams_.hasNumbersImages = true;
        made->visualizerColors_ = VisualizerMapper::makeColors(VisualizerMapper::defaultColors());
        // Read from the finished GENEX sheet, so this has to come after the loop that fills the
        // sheets.
        made->libraryStyle_ = MLMapper::colors(made->sheet(QStringLiteral("GENEX")));
        return std::shared_ptr<const Skin>(std::move(made));
    }();
    return skin;
}

std::shared_ptr<const Skin> SkinLoader::load(const fs::path& folder) { return load(SkinFileIndex::build(folder)); }

std::shared_ptr<const Skin> SkinLoader::load(const SkinFileIndex& index)
{
    // Fetched first because both early returns and every missing sheet below depend on it.
    const std::shared_ptr<const Skin> fallback = builtIn();
    if (index.entries().empty())
        return fallback;
    auto skin = std::make_shared<Skin>();

    // Sheets, each file decoded once, within the skin's budget.
    std::int64_t budget = kMaxDecodedBytes;
    // Counts only sheets decoded from the skin's own files, not borrowed ones, and so tells
    // whether this is a skin at all. anyFile merely picks the wording of the message when the
    // count stays 0.
    int ownSheets = 0;
    bool anyFile = false;
    for (const QString& name : sheetNames()) {
        const std::vector<fs::path> paths = sheetFiles(index, name);
        if (paths.empty()) {
            // Shares the built-in sheet's pointer: nothing is decoded, and the budget isn't
            // charged.
            skin->sheets_[name] = fallback->sheet(name);
            continue;
        }
        anyFile = true;
        // Several files for one sheet: the first that decodes is the sheet.
        skin->sheets_[name] = nullptr;
        // If every candidate fails to read or decode, the null set above stays, and the built-in
        // sheet is not used for this name.
        for (const fs::path& path : paths) {
            const auto bytes = SkinFileIndex::readFile(path, kMaxSheetBytes);
            if (!bytes)
                continue;
            // Counts attempts, not successes: a file that was read but fails to decode is
            // included.
            ++skin->decodedSheetCount_;
            std::string error;
            // Gets what is left of the budget, so a picture too big for it is refused from its
            // stated size before its pixels are decoded. The extension goes along without its dot,
            // ".tga" as "tga", and matters only when the leading bytes name no known format.
            // substr(1) needs a non-empty extension, which holds because sheetFiles() looks up
            // only names that have one.
            const auto image = SkinSheet::decode(*bytes, &error, budget,
                                                 QByteArray::fromStdString(path.extension().string().substr(1)));
            if (!image) {
                if (error == SkinSheet::kOverBudget) {
                    log().error("Can't load skin image %@: the skin's sheets take more than %@ bytes; the "
                                "built-in sheet stands in",
                                {path, std::to_string(kMaxDecodedBytes)});
                    // Being over budget ends the search, unlike damage, which moves on to the next
                    // file. The budget is not reduced, so a smaller sheet later in the list may
                    // still fit.
                    skin->sheets_[name] = fallback->sheet(name);
                    break;
                }
                log().error("Can't load skin image %@: %@", {path, error});
                continue;
            }
            if (paths.size() > 1)
                log().info(sameNameOf(paths) ? "Skin images %@ differ only in case: %@ is used, the first that decodes"
                                             : "Skin images %@ are all named for one sheet: %@ is used, the first "
                                               "that decodes",
                           {namesOf(paths), path.filename()});
            auto sheet = std::make_shared<const SkinSheet>(*image);
            // The budget starts at 4096 * 4096 * 4 = 67108864 bytes; a 275 x 116 sheet costs 275 *
            // 116 * 4 = 127600 and leaves 66981264 for the sheets after it. The cost is that of 4
            // bytes a pixel even if the sheet is kept as indexes.
            budget -= sheet->decodedBytes();
            skin->decodedBytes_ += sheet->decodedBytes();
            skin->sheets_[name] = std::move(sheet);
            ++ownSheets;
            break;
        }
    }
    // Not one picture of its own: the folder is no skin, and nothing of it,
    // not even its layout hints, is laid over the built-in one.
    if (ownSheets == 0) {
        log().error("Can't load skin %@: %@",
                    {index.root(), std::string(anyFile ? "none of its images can be read"
                                                       : "it holds none of the skin's images (such as main.bmp "
                                                         "or main.png)")});
        return fallback;
    }

    // The text files.
    if (const auto text = readText(index, QStringLiteral("pledit.txt")))
        skin->playlistParams_ = PlaylistMapper::parse(*text);
    else
        skin->playlistParams_.hasNumbersImages = true;
    // Without the file the hints keep the values a new Skin starts with.
    if (const auto hints = readText(index, QStringLiteral("skin.hints")))
        skin->hints_ = SkinHintsReader::parse(*hints);
    const auto viscolor = readText(index, QStringLiteral("viscolor.txt"));
    skin->visualizerColors_ = VisualizerMapper::makeColors(viscolor ? VisualizerMapper::parse(*viscolor)
                                                                    : VisualizerMapper::defaultColors());
    if (const auto region = readText(index, QStringLiteral("region.txt"))) {
        const auto sections = TransparentMapper::parse(*region);
        for (const TransparentMapper::Values& section : sections) {
            auto& slot = skin->regions_[std::size_t(section.region)];
            // A filled slot is kept, so when region.txt names a region twice the earlier section
            // wins.
            if (!slot.has_value())
                slot = TransparentMapper::splitPolygons(section.numPoints, section.pointsList);
        }
    }
    // Needs the sheets in place. A skin without a GENEX file has the built-in sheet here, and so
    // gets its library colours from that.
    skin->libraryStyle_ = MLMapper::colors(skin->sheet(QStringLiteral("GENEX")));

    // The cursors: <name>.ani before <name>.cur, as the regions look them up.
    std::set<QString> stems;
    // The set merges danger.ani and danger.cur into one stem, so each cursor is loaded once. It is
    // also sorted, which makes the choice of cursors under the limit below independent of the
    // index's order.
    for (const SkinFileIndex::Entry& entry : index.entries()) {
        const QString extension = extensionOf(entry.relativeName);
        if (extension == u"ani" || extension == u"cur")
            stems.insert(stemOf(entry.relativeName));
    }
    int read = 0;
    for (const QString& stem : stems) {
        auto path = index.find(stem + QStringLiteral(".ani"));
        if (!path)
            path = index.find(stem + QStringLiteral(".cur"));
        if (!path)
            continue;
        // Counts each cursor file found, even one that turns out unusable: 64 are read, and the
        // 65th logs the message and ends the loop.
        if (++read > kMaxCursorFiles) {
            log().error("Skin holds more than %@ cursor files: the rest take the built-in cursors",
                        {std::to_string(kMaxCursorFiles)});
            break;
        }
        const auto bytes = SkinFileIndex::readFile(*path, kMaxCursorBytes);
        // A file that can't be read becomes an empty set of frames, so it takes the same logged
        // path as one that doesn't decode.
        AniCursor::Frames frames = bytes ? AniCursor::decode(*bytes) : AniCursor::Frames{};
        if (frames.frames.empty()) {
            log().error("Can't load cursor %@: %@", {*path, std::string("no usable picture")});
            continue;
        }
        // Reached only with at least one frame; a failed cursor leaves no entry under its stem.
        skin->cursors_[stem] = std::move(frames);
    }
    return skin;
}

} // namespace kavio
