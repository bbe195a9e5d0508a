// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StringTable.h"

#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include <QFile>
#include <QHash>
#include <map>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

// The resources live in this static library; referencing them here keeps
// the linker from dropping them.
static void initStringResources() { Q_INIT_RESOURCE(platform_strings); }

namespace kavio {

namespace {

using Table = QHash<QString, QString>;

// Reads one table from the resources. A file that can't be opened or parsed is logged and gives an
// empty table, so lookups in it fall back to the key.
Table load(const QString& name)
{
    static const Logger log{"StringTable"};
    Table table;
    QFile file(QStringLiteral(":/strings/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        log.error("Can't open string table: %@", {name});
        return table;
    }
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        log.error("Can't read string table %@: %@", {name, error.errorString()});
        return table;
    }
    const auto object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().isEmpty())
            continue; // the closing entry
        // One bad value costs only its own entry; the rest of the table is still loaded.
        if (!it.value().isString()) {
            log.error("String table %@: the value of %@ is not text", {name, it.key()});
            continue;
        }
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

// Loads a table on first use and keeps it for the life of the process, an empty one after a failed
// load included, so the error is logged once and not per lookup. The lock is held while loading,
// so two threads can't load the same table. Callers read the returned reference after the lock is
// released, which works because a stored table is never changed or removed.
const Table& tableNamed(const QString& name)
{
    static std::mutex mutex;
    static std::map<QString, Table> tables; // node-based: references stay valid
    std::lock_guard lock(mutex);
    // Must run before the first load(), which reads from these resources.
    static const bool initialised = (initStringResources(), true);
    (void)initialised;
    auto it = tables.find(name);
    if (it == tables.end())
        it = tables.emplace(name, load(name)).first;
    return it->second;
}

} // namespace

QString StringTable::text(const QString& table, const QString& key)
{
    const Table& t = tableNamed(table);
    const auto it = t.constFind(key);
    // A missing key comes back as its own text.
    return it == t.constEnd() ? key : it.value();
}

bool StringTable::contains(const QString& table, const QString& key) { return tableNamed(table).contains(key); }

// For key "songs", a count of 1 returns the text of "songs.one" as it stands; 0 or 2 goes to
// format() with "songs". The contains() test is needed because text() would return the literal
// "songs.one" for a missing entry.
QString StringTable::plural(const QString& table, const QString& key, long long count)
{
    const QString one = key + QStringLiteral(".one");
    if (count == 1 && contains(table, one))
        return text(table, one);
    return format(table, key, count);
}

} // namespace kavio
