// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"
#include "playback/PlaylistTitleFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <vector>

namespace kavio::test {

// What a test expects of one entry: `shown` is the text it shows by the
// default template (a playlist file's title as it is, "Artist - Title" once
// the tags are read; absent while it has none).
struct Expected {
    QString path;
    std::optional<QString> shown = std::nullopt;
    std::optional<int64_t> beginOffset = std::nullopt;
    std::optional<int64_t> duration = std::nullopt;
};

inline std::string describe(const std::optional<QString>& s)
{
    return s ? "\"" + s->toStdString() + "\"" : std::string("absent");
}
inline std::string describe(const std::optional<int64_t>& n) { return n ? std::to_string(*n) : std::string("absent"); }

// The text an entry shows by the default template.
inline std::optional<QString> shown(const PlaylistItem& item) { return PlaylistTitleFormat::standard().text(item); }

inline void expectItems(const std::vector<PlaylistItem>& actual, const std::vector<Expected>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(actual[i].path.toStdString(), expected[i].path.toStdString());
        EXPECT_EQ(describe(shown(actual[i])), describe(expected[i].shown));
        EXPECT_EQ(describe(actual[i].beginOffset), describe(expected[i].beginOffset));
        EXPECT_EQ(describe(actual[i].duration), describe(expected[i].duration));
        EXPECT_FALSE(actual[i].selected);
        EXPECT_FALSE(actual[i].active);
    }
}

inline void writeBytes(const std::filesystem::path& path, const QByteArray& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
}

inline QByteArray readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

inline QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

inline PlaylistItem makeItem(const QString& path, std::optional<QString> title = std::nullopt,
                             std::optional<int64_t> duration = std::nullopt,
                             std::optional<int64_t> offset = std::nullopt)
{
    PlaylistItem item(path);
    item.title = std::move(title);
    item.duration = duration;
    item.beginOffset = offset;
    return item;
}

} // namespace kavio::test
