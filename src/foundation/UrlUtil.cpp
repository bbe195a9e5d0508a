// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/UrlUtil.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace kavio {

namespace {

// The local absolute path of a path or file URL; none for other URLs.
std::optional<QString> localPath(const QString& s)
{
    // Anchored at the start, so a colon after a slash, as in "/a/b:c", doesn't turn a path into a
    // URL.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString path = s;
    if (scheme.match(s).hasMatch()) {
        const QUrl url(s);
        if (!url.isLocalFile())
            return std::nullopt;
        path = url.toLocalFile();
    }
    // An empty path would otherwise resolve to the current folder itself.
    if (path.isEmpty())
        return std::nullopt;
    // relativePath compares components as text, so "." and ".." must be gone by then.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

} // namespace

bool isRemoteURL(const QString& s)
{
    const QString lower = s.toLower();
    return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"));
}

QString pathExtension(const QString& path)
{
    qsizetype end = path.size();
    // Stopping at one character keeps a lone "/" intact.
    while (end > 1 && path[end - 1] == u'/')
        --end;
    const QStringView view = QStringView(path).left(end);
    const qsizetype slash = view.lastIndexOf(u'/');
    // Without a slash the index is -1, so the view starts at 0 and covers the whole text.
    const QStringView last = view.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    // Only the last component is searched: "/a.b/c" has no extension, while ".mp3" gives "mp3".
    return dot < 0 ? QString() : last.mid(dot + 1).toString();
}

QString lastPathComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    const QStringView trimmed = QStringView(path).first(end);
    // Slicing after the slash would give an empty string for the root.
    if (trimmed == u"/")
        return QStringLiteral("/");
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return trimmed.sliced(slash + 1).toString();
}

bool isDsdFile(const QString& path)
{
    const QString ext = pathExtension(path).toLower();
    return ext == QLatin1String("dff") || ext == QLatin1String("dsf");
}

std::optional<QString> relativePath(const QString& target, const QString& baseFolder)
{
    const auto t = localPath(target);
    const auto b = localPath(baseFolder);
    if (!t || !b)
        return std::nullopt;
    const QStringList tc = t->split(u'/', Qt::SkipEmptyParts);
    const QStringList bc = b->split(u'/', Qt::SkipEmptyParts);
    qsizetype k = 0;
    // Whole components are compared, case-sensitively: "/a/bc" and "/a/b" share only "a".
    while (k < tc.size() && k < bc.size() && tc[k] == bc[k])
        ++k;
    QStringList out;
    // From "/m/lists" to "/m/rock/a.mp3", k is 1: one ".." leaves "lists", then "rock" and "a.mp3"
    // follow, giving "../rock/a.mp3".
    for (qsizetype i = k; i < bc.size(); ++i)
        out << QStringLiteral("..");
    for (qsizetype i = k; i < tc.size(); ++i)
        out << tc[i];
    return out.join(u'/');
}

} // namespace kavio
