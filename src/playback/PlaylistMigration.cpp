// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistMigration.h"

#include "platform/log/Logger.h"
#include "playback/OldPlaylistItem.h"

#include "foundation/FileManager.h"
#include "foundation/UrlUtil.h"
#include "platform/QtLogText.h"
#include "playback/PlaylistManager.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace kavio {

// Turns the old JSON queue file into play queue entries. decode() parses the bytes, checks each
// array element into an OldPlaylistItem through the helpers below, and only then builds the new
// entries, so a malformed element throws DecodeError before any result exists. migrate() wraps
// this with the file work and must keep its order: read, decode, remove, and then hand out the
// entries. migrateInto() passes a successful result on to the queue.
const Logger PlaylistMigration::logger_{"PlaylistMigration"};

namespace {

using nlohmann::json;

const json& member(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw PlaylistMigration::DecodeError(std::string("missing key \"") + key + "\"");
    // The reference points into the parsed document and is good only while that lives. A key that
    // holds null counts as present here; the type check of its value then rejects it.
    return *it;
}

// Present and not null, or absent (null counts as absent).
const json* optionalMember(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string stringValue(const json& value, const char* key)
{
    if (!value.is_string())
        throw PlaylistMigration::DecodeError(std::string("\"") + key + "\" is not a string");
    return value.get<std::string>();
}

// An integer, also one written with a fraction of zero ("12.0").
int64_t integerValue(const json& value, const char* key)
{
    // A positive number is held as unsigned, so one above 9223372036854775807 would turn negative
    // in the conversion below. is_number_integer() is true for unsigned values too, which is why
    // this test comes first.
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
        throw PlaylistMigration::DecodeError(std::string("\"") + key + "\" is out of range");
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 12.0 passes and gives 12, while 12.5 fails the trunc test. The bound lies below 2^63
        // (about 9.22e18), so the cast can't overflow.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e18)
            return static_cast<int64_t>(d);
    }
    throw PlaylistMigration::DecodeError(std::string("\"") + key + "\" is not an integer");
}

bool boolValue(const json& value, const char* key)
{
    if (!value.is_boolean())
        throw PlaylistMigration::DecodeError(std::string("\"") + key + "\" is not a Boolean");
    return value.get<bool>();
}

std::optional<QString> optionalString(const json& entry, const char* key)
{
    if (const json* value = optionalMember(entry, key))
        return QString::fromStdString(stringValue(*value, key));
    return std::nullopt;
}

// One entry of the old file; throws DecodeError when it isn't one.
OldPlaylistItem oldItem(const json& entry)
{
    if (!entry.is_object())
        throw PlaylistMigration::DecodeError("an entry is not an object");
    OldPlaylistItem item;
    // Fields that decode() doesn't carry over are still checked: an artist that is a number
    // rejects the whole file.
    item.streamName = optionalString(entry, "streamName");
    item.artist = optionalString(entry, "artist");
    item.title = QString::fromStdString(stringValue(member(entry, "title"), "title"));
    item.url = optionalString(entry, "url");
    item.beginOffset = integerValue(member(entry, "beginOffset"), "beginOffset");
    item.duration = integerValue(member(entry, "duration"), "duration");
    item.saveable = boolValue(member(entry, "saveable"), "saveable");
    item.isNowPlaying = boolValue(member(entry, "isNowPlaying"), "isNowPlaying");
    return item;
}

QString pathOf(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid())
        throw PlaylistMigration::DecodeError("\"url\" is not a URL");
    if (url.isLocalFile())
        return url.toLocalFile();
    if (isRemoteURL(address))
        return address;
    return url.path(QUrl::FullyDecoded);
}

} // namespace

PlaylistMigration::PlaylistMigration()
    : PlaylistMigration(FileManager::applicationFolder())
{
}

PlaylistMigration::PlaylistMigration(QString applicationFolder)
    : folder_(std::move(applicationFolder))
{
}

QString PlaylistMigration::oldPlaylistPath() const { return QDir(folder_).filePath(QStringLiteral("KaVio.autosaved")); }

std::vector<PlaylistItem> PlaylistMigration::decode(const QByteArray& bytes)
{
    json document;
    try {
        document = json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const json::exception& e) {
        throw DecodeError(e.what());
    }
    if (!document.is_array())
        throw DecodeError("the text is not a list");

    std::vector<OldPlaylistItem> oldItems;
    for (const json& entry : document)
        oldItems.push_back(oldItem(entry));

    std::vector<PlaylistItem> items;
    for (const OldPlaylistItem& old : oldItems) {
        // Dropped only after oldItem() accepted it, so an entry without a url must still be well
        // formed.
        if (!old.url)
            continue;
        PlaylistItem item(pathOf(*old.url));
        item.title = old.title;
        if (old.beginOffset != 0)
            item.beginOffset = old.beginOffset;
        // Unlike the offset, a duration of 0 is carried over as 0.
        item.duration = old.duration;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<std::vector<PlaylistItem>> PlaylistMigration::migrate() const
{
    const auto fail = [this](const QString& reason) {
        logger_.error("Can't migrate old playlist: %@", {reason});
        return std::nullopt;
    };
    QFile file(oldPlaylistPath());
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    if (file.size() > maxFileSize)
        return fail(QStringLiteral("The file is too large"));
    // Asks for one byte more than allowed, so a file that grew after the size check shows itself
    // by filling that byte and is refused.
    const QByteArray bytes = file.read(maxFileSize + 1);
    if (bytes.size() > maxFileSize)
        return fail(QStringLiteral("The file is too large"));
    // A failed read can return only part of the file. Stopping here keeps a cut-off text from
    // being decoded and its file from being deleted.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    file.close();

    std::vector<PlaylistItem> items;
    try {
        items = decode(bytes);
    } catch (const DecodeError& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    // If the file can't be deleted the entries are withheld, since the next launch would find it
    // again and add them a second time.
    if (!file.remove())
        return fail(file.errorString());
    logger_.debug("Old playlist migrated: %d entries", {static_cast<int64_t>(items.size())});
    return items;
}

bool PlaylistMigration::migrateInto(PlaylistManager& queue) const
{
    std::optional<std::vector<PlaylistItem>> items = migrate();
    // Tests for a result, not for entries: a file with an empty array gives an empty list, and the
    // answer is still true.
    if (!items)
        return false;
    queue.appendRestoredItems(std::move(*items));
    return true;
}

} // namespace kavio
