// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The library the benchmarks of this folder share: made-up tracks, a
// 100k-track library file built once, and a scratch folder.

#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLTrackItem.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace kavio::bench {

// KAVIO_BENCH_QUICK=1 (the CI smoke run) shrinks every size a hundredfold.
int scaled(int size);

extern const int libraryTracks;
extern const int libraryArtists;
extern const int libraryAlbums;
extern const int libraryGenres;

QTemporaryDir& scratch();
QString scratchPath(const QString& name);

// Tracks with made-up but realistic tags: names repeat over the library as
// artists, albums and genres do.
std::vector<MLTrackItem> makeTracks(int count, int firstPath, std::uint32_t seed);

// The 100k-track library, made once through the repository.
MLDatabase& library();

} // namespace kavio::bench
