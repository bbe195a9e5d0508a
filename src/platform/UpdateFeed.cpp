// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UpdateFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kavio {

namespace {

// Turns the feed's JSON into a list of releases and picks the newest one that is later than the
// running version. Everything rests on split(), which cuts a version text into number and letter
// parts: parse() uses it to reject versions that don't start with a number, and compareVersions()
// walks two such lists side by side. newestAfter() then needs just one pass over the parsed list.
// No state is kept between calls.
struct Part {
    bool number = false;
    qulonglong value = 0;
    QString text;
};

// Cuts a version into runs of digits and runs of letters, so "1.0b2" gives 1, 0, "b", 2. Letters
// are lowered, which makes "1.0B2" equal to it. A text with neither digits nor letters gives an
// empty list.
std::vector<Part> split(const QString& version)
{
    std::vector<Part> parts;
    qsizetype i = 0;
    while (i < version.size()) {
        const QChar c = version.at(i);
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < version.size() && version.at(j).isDigit())
                ++j;
            // Absurdly long numbers saturate rather than wrap.
            bool ok = false;
            qulonglong value = version.mid(i, j - i).toULongLong(&ok);
            // Two numbers that are both too long for 64 bits get the same largest value and so
            // compare as equal.
            parts.push_back({true, ok ? value : ~0ull, {}});
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < version.size() && version.at(j).isLetter())
                ++j;
            parts.push_back({false, 0, version.mid(i, j - i).toLower()});
            i = j;
        } else {
            ++i; // separators: ".", "-", "_", " "
        }
    }
    return parts;
}

} // namespace

int UpdateFeed::compareVersions(const QString& a, const QString& b)
{
    // The first differing part decides. Separators are already gone, so "1.0-b1" and "1.0b1" are
    // equal.
    const std::vector<Part> x = split(a);
    const std::vector<Part> y = split(b);
    const std::size_t common = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < common; ++i) {
        const Part& p = x[i];
        const Part& q = y[i];
        if (p.number && q.number) {
            if (p.value != q.value)
                return p.value < q.value ? -1 : 1;
        } else if (!p.number && !q.number) {
            if (const int c = p.text.compare(q.text); c != 0)
                return c < 0 ? -1 : 1;
        } else {
            // "1.0b1" against "1.0.1": the number is the later one.
            return p.number ? 1 : -1;
        }
    }
    if (x.size() == y.size())
        return 0;
    // The longer one is later when it goes on with a number ("1.0.1"),
    // earlier when it goes on with a pre-release mark ("1.0b1").
    const bool xLonger = x.size() > y.size();
    // For "1.0" against "1.0b1" the common length is 2 and the next part is "b", so longerIsLater
    // is -1 and the result is 1: the plain release is later. For "1.0" against "1.0.1" the next
    // part is a number and the result is -1.
    const Part& next = xLonger ? x[common] : y[common];
    const int longerIsLater = next.number ? 1 : -1;
    return xLonger ? longerIsLater : -longerIsLater;
}

std::optional<std::vector<UpdateRelease>> UpdateFeed::parse(const QByteArray& bytes, QString* error)
{
    // The error pointer may be null, and it is written on failure only, so callers should go by
    // the returned optional.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Checked before parsing, so an oversized document costs no JSON work even when the caller set
    // no limit of its own.
    if (bytes.size() > maximumSize)
        return fail(QStringLiteral("the update feed is too large"));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("the update feed is not JSON: %1").arg(parseError.errorString()));
    if (!document.isObject() || !document.object().value(QLatin1String("releases")).isArray())
        return fail(QStringLiteral("the update feed has no list of releases"));

    std::vector<UpdateRelease> releases;
    const QJsonArray list = document.object().value(QLatin1String("releases")).toArray();
    for (const QJsonValue& entry : list) {
        // Counts the releases accepted so far; skipped entries don't use up the limit.
        if (static_cast<int>(releases.size()) >= maximumReleases)
            break;
        // An entry that isn't an object becomes an empty one, has no version and is skipped just
        // below.
        const QJsonObject object = entry.toObject();
        const QString version = object.value(QLatin1String("version")).toString().trimmed();
        if (version.isEmpty() || version.size() > 64)
            continue;
        // "v1.2" is dropped here because its first part is a letter run.
        if (const std::vector<Part> parts = split(version); parts.empty() || !parts.front().number)
            continue;
        // A missing channel, or one that isn't a string, counts as stable; an unknown name drops
        // the release.
        const QString channel = object.value(QLatin1String("channel")).toString(QStringLiteral("stable"));
        if (channel != QLatin1String("stable") && channel != QLatin1String("beta"))
            continue;
        UpdateRelease release;
        release.version = version;
        release.beta = channel == QLatin1String("beta");
        const QUrl page(object.value(QLatin1String("page")).toString(), QUrl::StrictMode);
        // A page that fails this test is left out but the release is kept, so users of the result
        // must handle a release without a page.
        if (page.isValid() && page.scheme() == QLatin1String("https") && !page.host().isEmpty())
            release.page = page;
        releases.push_back(release);
    }
    return releases;
}

std::optional<UpdateRelease> UpdateFeed::newestAfter(const std::vector<UpdateRelease>& releases,
                                                     const QString& currentVersion, bool includeBeta)
{
    std::optional<UpdateRelease> newest;
    for (const UpdateRelease& release : releases) {
        if (release.beta && !includeBeta)
            continue;
        if (compareVersions(release.version, currentVersion) <= 0)
            continue;
        // Strictly later, so of two equal versions the one listed first in the feed wins.
        if (!newest || compareVersions(release.version, newest->version) > 0)
            newest = release;
    }
    return newest;
}

} // namespace kavio
