// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/HtmlPlaylist.h"

#include "PlaylistTestUtil.h"
#include "support/TestEnvironment.h"

namespace kavio::test {
namespace {

// The export's fixed head, as the page must start, written out here on its
// own so a stray change to the program's copy shows.
const char* const expectedTemplate =
    R"(<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" "http://www.w3.org/TR/html4/loose.dtd">
<html><head>
<META http-equiv=Content-Type content="text/html; charset=UTF-8">
<style type="text/css">
body{background:#000040;font-family:arial,helvetica;font-size:9pt;font-weight:normal;}
.name{margin-top:-1em;margin-left:15px;font-size:40pt;color:#004080;text-align:left;font-weight:900;}
.name-small{margin-top:-3em;margin-left:140px;font-size:22pt;color:#E1E1E1;text-align:left;}
table{font-size:9pt;color:#004080;text-align:left;}
hr{border:0;background-color:#FFBF00;height:1px;}
ol{color:#FFFFFF;font-size:11pt;}
table{margin-left:15px;color:#409FFF;}
.val{color:#FFBF00;}
.header{color:#FFBF00;font-size:14pt;}
</style>
<title>Kavio Generated PlayList</title></head>
<body>
<div>
<div class="name" align="center"><p>KAVIO</p></div>
<div class="name-small" align="center"><p>playlist</p></div>
</div>
<hr><div align="left">
<table border="0" width="100%" cellspacing="0" cellpadding="0"><tr><td>)";

// Only the text of this path matters: page puts it into the link and the comparisons expect it
// there, but nothing is written to it.
const QString out = QStringLiteral("/tmp/Kavio/kvhtml_tmp.html");

// Fixes the output path for the tests and converts to std::string, so results can be compared with
// literals and cut by byte offset.
std::string page(const std::vector<PlaylistItem>& items) { return HtmlPlaylist::page(items, out).toStdString(); }

// This text also closes the statistics table. It is expected only when statistics are shown; a
// page without them closes the table straight after its message.
std::string saveHint()
{
    return "<br>Right-click <a href=\"file:///tmp/Kavio/kvhtml_tmp.html\">here</a> to save this HTML file.</td></tr>"
           "</table></div>";
}

TEST(HtmlPlaylist, TemplateIsExact)
{
    const std::string head = HtmlPlaylist::htmlTemplate().toStdString();
    EXPECT_EQ(head, expectedTemplate);
    // Later tests skip the head by cutting at byte 1006, so this number and theirs must change
    // together.
    EXPECT_EQ(head.size(), 1006u);
    // Twenty-two lines give 21 newlines, because the head ends right after the opening cell and
    // the next text follows on the same line.
    EXPECT_EQ(std::count(head.begin(), head.end(), '\n'), 21);
    EXPECT_EQ(head.find('\n'), 102u);
}

TEST(HtmlPlaylist, EmptyQueue)
{
    // With no entries at all, the save link and the "Playlist files" block are both left out.
    EXPECT_EQ(page({}), std::string(expectedTemplate) +
                            "There are no tracks in the current playlist.<br></table></div><hr></body></html>");
}

TEST(HtmlPlaylist, OneEntry)
{
    // 65 seconds appears in two forms: as 1:05 for the average and the list entry, and in words
    // for the total, with "minute" in the singular.
    EXPECT_EQ(page({makeItem("/m/a.mp3", QStringLiteral("Song"), 65)}),
              std::string(expectedTemplate) +
                  "<font class=\"val\">1</font> track in playlist, average track length: "
                  "<font class=\"val\">1:05</font><br>Playlist length: <font class=\"val\">1</font> minute "
                  "<font class=\"val\">5</font> seconds" +
                  saveHint() +
                  "<blockquote><font class=\"header\">Playlist files:</font><ol><li>Song (1:05)</li></ol></blockquote>"
                  "<hr></body></html>");
}

TEST(HtmlPlaylist, UnknownLengthsAreEstimated)
{
    // The average uses known lengths only, here 100 seconds or 1:40. The unknown track is assumed
    // to be that long, so the estimate is 200 seconds, or 3 minutes 20. In the list, the second
    // entry has no title and shows its path, without a length.
    EXPECT_EQ(page({makeItem("/m/a.mp3", QStringLiteral("A"), 100), makeItem("/m/b.mp3")}),
              std::string(expectedTemplate) +
                  "<font class=\"val\">2</font> tracks in playlist, average track length: "
                  "<font class=\"val\">1:40</font><br>Estimated playlist length: <font class=\"val\">3</font> minutes "
                  "<font class=\"val\">20</font> seconds<br>(<font class=\"val\">1</font> track of unknown length)" +
                  saveHint() +
                  "<blockquote><font class=\"header\">Playlist files:</font><ol><li>A (1:40)</li><li>/m/b.mp3</li>"
                  "</ol></blockquote><hr></body></html>");
}

TEST(HtmlPlaylist, StatisticsPieces)
{
    struct Case {
        std::vector<PlaylistItem> items;
        std::string statistics;
    };
    // Averages never turn into hours, so 3600 seconds is 60:00, while the total drops a zero
    // minute part but keeps zero seconds. A length of 0 counts as known: 7322 / 2 is 3661, or
    // 61:01. Negative and absent lengths are both unknown, so 61 seconds over three tracks is
    // estimated as 183, or 3:03.
    const std::vector<Case> cases = {
        {{makeItem("/a", {}, 3600)},
         "<font class=\"val\">1</font> track in playlist, average track length: <font class=\"val\">60:00</font><br>"
         "Playlist length: <font class=\"val\">1</font> hour <font class=\"val\">0</font> seconds"},
        {{makeItem("/a", {}, 7322), makeItem("/b", {}, 0)},
         "<font class=\"val\">2</font> tracks in playlist, average track length: <font class=\"val\">61:01</font><br>"
         "Playlist length: <font class=\"val\">2</font> hours <font class=\"val\">2</font> minutes "
         "<font class=\"val\">2</font> seconds"},
        {{makeItem("/a", {}, 61), makeItem("/b", {}, -5), makeItem("/c")},
         "<font class=\"val\">3</font> tracks in playlist, average track length: <font class=\"val\">1:01</font><br>"
         "Estimated playlist length: <font class=\"val\">3</font> minutes <font class=\"val\">3</font> seconds"
         "<br>(<font class=\"val\">2</font> tracks of unknown length)"},
        {{makeItem("/a", {}, 1)},
         "<font class=\"val\">1</font> track in playlist, average track length: <font class=\"val\">0:01</font><br>"
         "Playlist length: <font class=\"val\">1</font> second"},
    };
    for (const Case& c : cases) {
        const std::string html = page(c.items);
        // Comparing exactly the expected length at a fixed offset leaves the list that follows out
        // of this test.
        EXPECT_EQ(html.substr(1006, c.statistics.size()), c.statistics);
        // The hint must start right where the statistics end, so any extra text between them fails
        // here.
        EXPECT_EQ(html.substr(1006 + c.statistics.size(), saveHint().size()), saveHint());
    }
}

TEST(HtmlPlaylist, ListShowsEveryEntry)
{
    // No entry has a length: the statistics say so while the list still
    // shows them all, titled or by path.
    EXPECT_EQ(page({makeItem("http://radio.example/a"), makeItem("/m/z.mp3", QStringLiteral("")),
                    makeItem("/m/neg.mp3", QStringLiteral("Neg"), -3)})
                  .substr(1006),
              "There are no tracks in the current playlist.<br></table></div>"
              "<blockquote><font class=\"header\">Playlist files:</font><ol>"
              "<li>http://radio.example/a</li><li></li><li>Neg</li></ol></blockquote><hr></body></html>");

    // The zero-length entry shows no time in the list but still counts in the average: 6125 / 2 is
    // cut to 3062 seconds, or 51:02. The other title already contains "&amp;", whose ampersand
    // must be escaped again to display as typed.
    const std::string html = page({makeItem("/m/zero.mp3", QStringLiteral("Zero"), 0),
                                   makeItem("/m/x.mp3", QStringLiteral("Tom & Jerry <\"live\"> 'n' &amp;"), 6125)});
    EXPECT_NE(html.find("<ol><li>Zero</li>"
                        "<li>Tom &amp; Jerry &lt;&quot;live&quot;&gt; &#39;n&#39; &amp;amp; (102:05)</li></ol>"),
              std::string::npos);
    EXPECT_NE(html.find("average track length: <font class=\"val\">51:02</font>"), std::string::npos);
}

TEST(HtmlPlaylist, AbsurdLengthsDoNotOverflow)
{
    // Two such lengths add up to more than int64_t can hold, and signed overflow is undefined
    // behaviour. The third track has no length, so the estimate is exercised as well.
    const int64_t huge = std::numeric_limits<int64_t>::max();
    const std::string html = page({makeItem("/a", {}, huge), makeItem("/b", {}, huge), makeItem("/c")});
    // Only the unit and the end of the page are checked; the test sets no exact figure for lengths
    // this large.
    EXPECT_NE(html.find("hours"), std::string::npos);
    EXPECT_NE(html.find("</html>"), std::string::npos);
}

TEST(HtmlPlaylist, WritesOpensAndOverwrites)
{
    const auto dir = makeTempDir("html");
    const QString path = qpath(dir / "kvhtml_tmp.html");
    QStringList opened;
    int failures = 0;
    const auto open = [&](const QString& p) { opened << p; };
    const auto fail = [&] { ++failures; };

    // Both calls use the same path, so the second has to replace the first page, and the opener
    // must be called once for each.
    HtmlPlaylist(std::vector{makeItem("/m/a.mp3", QStringLiteral("First"), 10)}).generateHtmlPlaylist(path, open, fail);
    HtmlPlaylist(std::vector{makeItem("/m/b.mp3", QStringLiteral("Second"))}).generateHtmlPlaylist(path, open, fail);
    EXPECT_EQ(opened, QStringList({path, path}));
    EXPECT_EQ(failures, 0);
    const QByteArray bytes = readBytes(dir / "kvhtml_tmp.html");
    // Comparing the whole file shows that nothing of the first page remains and that the text is
    // saved as UTF-8.
    EXPECT_EQ(bytes, HtmlPlaylist::page({makeItem("/m/b.mp3", QStringLiteral("Second"))}, path).toUtf8());

    // The parent folder doesn't exist, so the write fails: the failure callback runs once and the
    // opener must not be given a page that was never written.
    HtmlPlaylist({}).generateHtmlPlaylist(qpath(dir / "missing" / "x.html"), open, fail);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(opened.size(), 2);
}

TEST(HtmlPlaylist, OutputIsInTheTemporaryFolder)
{
    // The folder itself depends on the system, so only the file name at the end is compared.
    EXPECT_TRUE(HtmlPlaylist::outputPath().endsWith(QStringLiteral("/kvhtml_tmp.html")));
}

} // namespace
} // namespace kavio::test
