// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace kavio {

// One release named by the update feed.
struct UpdateRelease {
    QString version; // "1.4.2", "2.0b1"
    bool beta = false; // offered on the beta channel only
    std::optional<QUrl> page; // where the user reads about it and gets it (https only)

    bool operator==(const UpdateRelease&) const = default;
};

// The update feed: a JSON document
//   {"releases": [{"version": "1.4.2", "channel": "stable", "page": "https://..."}, ...]}
// in which "channel" is "stable" (the default) or "beta". The feed only
// names versions: nothing is ever downloaded or run from it.
//
// Pure functions over the bytes; any thread. Malformed releases are
// skipped; a document that isn't such an object gives none and an error.
class UpdateFeed {
public:
    // Larger feeds are refused.
    static constexpr qsizetype maximumSize = 1 << 20;
    static constexpr int maximumReleases = 1000;

    static std::optional<std::vector<UpdateRelease>> parse(const QByteArray& bytes, QString* error);

    // Orders two version texts: numbers compare as numbers ("1.10" after
    // "1.9"), a missing part counts as lower ("1.0" before "1.0.1"), and
    // a letter part marks a pre-release that comes before the release
    // ("1.0b1" before "1.0", "1.0a2" before "1.0b1"). <0, 0 or >0.
    static int compareVersions(const QString& a, const QString& b);

    // The newest release later than `currentVersion` on the channel
    // (beta also sees stable releases); none when up to date.
    static std::optional<UpdateRelease> newestAfter(const std::vector<UpdateRelease>& releases,
                                                    const QString& currentVersion, bool includeBeta);
};

} // namespace kavio
