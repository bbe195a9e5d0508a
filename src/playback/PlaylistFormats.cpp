// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistFormats.h"

#include "playback/PlaylistCUE.h"
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistPLS.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace kavio {

namespace {

// Keeps the playlist formats as a series of immutable lists, with an atomic pointer to the current
// one. Lookups walk that list without a lock and return its first match. Adding a format, or
// destroying the handle that adding returned, copies the current list under the mutex, changes the
// copy and publishes it.
PlaylistFormats::List builtIn()
{
    // One line per format.
    return {
        std::make_shared<PlaylistM3U>(),
        std::make_shared<PlaylistCUE>(),
        std::make_shared<PlaylistPLS>(),
    };
}

// Every list ever published, the current one last. A list is never changed
// or freed, so a reference handed out by all() stays good whatever is added
// or removed later; only a test adds, so they are few.
struct Lists {
    // Serialises those who publish; readers never take it, so the lookups inside add() can't
    // deadlock.
    std::mutex mutex;
    // Each list has its own allocation, so growth of this vector moves the pointers and not the
    // lists readers hold.
    std::vector<std::unique_ptr<const PlaylistFormats::List>> published;
    std::atomic<const PlaylistFormats::List*> current{nullptr};

    Lists() { publish(builtIn()); }
    void publish(PlaylistFormats::List list)
    {
        published.push_back(std::make_unique<const PlaylistFormats::List>(std::move(list)));
        // The release store pairs with the acquire load in all(): whoever sees the new pointer
        // also sees the finished list behind it.
        current.store(published.back().get(), std::memory_order_release);
    }
};

Lists& lists()
{
    // Never deleted, so the lists outlive even objects destroyed at program exit.
    static auto* l = new Lists();
    return *l;
}

// The raw pointer stays valid because the published list that owns the format is kept.
const PlaylistFormat* firstWhere(const std::function<bool(const PlaylistFormat&)>& matches)
{
    for (const auto& format : PlaylistFormats::all())
        if (matches(*format))
            return format.get();
    return nullptr;
}

} // namespace

const PlaylistFormats::List& PlaylistFormats::all() { return *lists().current.load(std::memory_order_acquire); }

const PlaylistFormat* PlaylistFormats::forExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    return firstWhere([&](const PlaylistFormat& f) { return f.fileExtensions().contains(lower); });
}

const PlaylistFormat* PlaylistFormats::forMimeType(const QString& mimeType)
{
    return firstWhere([&](const PlaylistFormat& f) { return f.mimeTypes().contains(mimeType, Qt::CaseInsensitive); });
}

// The ability to save is part of the match, so an extension known only to a read-only format gives
// null.
const PlaylistFormat* PlaylistFormats::saverForExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    return firstWhere([&](const PlaylistFormat& f) { return f.canSave() && f.fileExtensions().contains(lower); });
}

QStringList PlaylistFormats::extensions()
{
    QStringList out;
    for (const auto& format : all())
        out << format->fileExtensions();
    return out;
}

QStringList PlaylistFormats::mimeTypes()
{
    QStringList out;
    for (const auto& format : all())
        out << format->mimeTypes();
    return out;
}

PlaylistFormats::Added PlaylistFormats::add(std::shared_ptr<const PlaylistFormat> format)
{
    if (!format)
        throw std::invalid_argument("no playlist format");
    Lists& l = lists();
    // Held from the checks to the publishing; otherwise two threads could both find an extension
    // free and both add it.
    std::lock_guard lock(l.mutex);
    for (const QString& extension : format->fileExtensions())
        if (forExtension(extension))
            throw std::invalid_argument("the extension " + extension.toStdString() + " has a format");
    for (const QString& type : format->mimeTypes())
        if (forMimeType(type))
            throw std::invalid_argument("the MIME type " + type.toStdString() + " has a format");
    List list = all();
    // Taken before the move below empties `format`.
    const PlaylistFormat* added = format.get();
    list.push_back(std::move(format));
    l.publish(std::move(list));
    return Added(added);
}

PlaylistFormats::Added::Added(const PlaylistFormat* format)
    : format_(format)
{
}

// The source is left null and its destructor does nothing, so the format is removed once.
PlaylistFormats::Added::Added(Added&& other) noexcept
    : format_(std::exchange(other.format_, nullptr))
{
}

PlaylistFormats::Added::~Added()
{
    if (!format_)
        return;
    Lists& l = lists();
    std::lock_guard lock(l.mutex);
    List list;
    for (const auto& format : all())
        if (format.get() != format_)
            list.push_back(format);
    l.publish(std::move(list));
}

} // namespace kavio
