// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QtLogText.h"

#include <gtest/gtest.h>

namespace kavio {
namespace {

TEST(QtLogText, QtStringsAndUrlsFillPlaceholders)
{
    EXPECT_EQ(Logger::format("%@ | %@", {QStringLiteral("Grüße"), QByteArray("raw")}), "Grüße | raw");
    struct UrlCase {
        const char* url;
        const char* logged;
    };
    for (const auto& c :
         {UrlCase{"http://user:secret@radio.example:8000/live?token=abc#x", "http://radio.example:8000/live"},
          UrlCase{"https://example.org/a%20b.mp3", "https://example.org/a%20b.mp3"},
          UrlCase{"file:///home/u/Music/a.mp3", "file:///home/u/Music/a.mp3"}}) {
        EXPECT_EQ(Logger::format("%@", {QUrl(QString::fromUtf8(c.url))}), c.logged) << c.url;
    }
}

} // namespace
} // namespace kavio
