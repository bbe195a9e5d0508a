// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/defaultskin/DefaultSkin.h"

#include <QDir>
#include <QFile>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initDefaultSkinResources() { Q_INIT_RESOURCE(defaultskin); }

namespace kavio {

// Registers the compiled-in resources once, and builds, checks and lists paths among them. If
// several threads call init together, call_once makes them wait until the registration is done.
void DefaultSkin::init()
{
    static std::once_flag once;
    std::call_once(once, initDefaultSkinResources);
}

QString DefaultSkin::path(const QString& fileName) { return QStringLiteral(":/defaultskin/") + fileName.toLower(); }

bool DefaultSkin::contains(const QString& fileName)
{
    // An empty name would give the path of the directory itself, and a slash could reach below it.
    return !fileName.isEmpty() && !fileName.contains(u'/') && QFile::exists(path(fileName));
}

QStringList DefaultSkin::fileNames()
{
    return QDir(QStringLiteral(":/defaultskin")).entryList(QDir::Files, QDir::Name);
}

} // namespace kavio
