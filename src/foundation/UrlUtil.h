// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace kavio {

// Tests and conversions on path and URL strings. Pure; any thread.

// Whether `s` (lowercased, not trimmed) begins with "http://" or "https://":
// an internet stream rather than a local path.
bool isRemoteURL(const QString& s);

// The text after the last dot of the last path component (trailing "/"
// ignored), or empty when there is none.
QString pathExtension(const QString& path);

// The last component of a path ("/a/b.mp3" gives "b.mp3", "/a/b/" gives
// "b", "/" stays "/"); for a URL the last component of its text.
QString lastPathComponent(const QString& path);

// Whether the path's extension, lowercased, is "dff" or "dsf".
bool isDsdFile(const QString& path);

// The relative path from the folder `baseFolder` to `target`, as playlist
// files store it: both are local paths or file:// URLs, made absolute
// against the current folder and with "." and ".." resolved (symbolic
// links are not followed). One ".." per base component beyond the common
// leading ones, then the target's remaining components, joined with "/";
// never a leading "/"; identical paths give "". None when either is a URL
// of another scheme.
std::optional<QString> relativePath(const QString& target, const QString& baseFolder);

} // namespace kavio
