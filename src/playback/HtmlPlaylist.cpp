// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/HtmlPlaylist.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileManager.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"
#include "playback/PlaylistTitleFormat.h"

#include <QDir>
#include <QFile>

#include <limits>

namespace kavio {

namespace {

// Builds an HTML page from playlist items, saves it and passes the saved file to an opener. page()
// puts together the text: fixed head, statistics, then the numbered entries. writePage() stores it
// as UTF-8, and generateHtmlPlaylist() calls the opener only once that has succeeded, otherwise
// the failure callback. The opener is shared by the whole process and has to be set with
// setOpener() before an export, or openInBrowser() merely logs the path.
constexpr int64_t maxSeconds = std::numeric_limits<int64_t>::max();

// Clamps each overflow to the maximum, which is right only for non-negative operands; page() skips
// negative durations before calling it.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? maxSeconds : sum;
}

QString plural(const QString& word, int64_t n) { return n == 1 ? word : word + u's'; }

QString twoDigits(int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The ampersand must be replaced first. Done later, it would also change the entities added by the
// other steps, turning "&lt;" into "&amp;lt;".
QString escaped(QString name)
{
    name.replace(u'&', QStringLiteral("&amp;"));
    name.replace(u'<', QStringLiteral("&lt;"));
    name.replace(u'>', QStringLiteral("&gt;"));
    name.replace(u'\'', QStringLiteral("&#39;"));
    name.replace(u'"', QStringLiteral("&quot;"));
    return name;
}

QString value(int64_t n)
{
    return QStringLiteral("<font class=\"val\">") + QString::number(n) + QStringLiteral("</font>");
}

} // namespace

HtmlPlaylist::HtmlPlaylist(std::vector<PlaylistItem> items)
    : items_(std::move(items))
{
}

const QString& HtmlPlaylist::htmlTemplate()
{
    // The text stops inside an open table cell, and page() continues the markup from there.
    static const QString text = QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n"
        "<html><head>\n"
        "<META http-equiv=Content-Type content=\"text/html; charset=UTF-8\">\n"
        "<style type=\"text/css\">\n"
        "body{background:#000040;font-family:arial,helvetica;font-size:9pt;font-weight:normal;}\n"
        ".name{margin-top:-1em;margin-left:15px;font-size:40pt;color:#004080;text-align:left;font-weight:900;}\n"
        ".name-small{margin-top:-3em;margin-left:140px;font-size:22pt;color:#E1E1E1;text-align:left;}\n"
        "table{font-size:9pt;color:#004080;text-align:left;}\n"
        "hr{border:0;background-color:#FFBF00;height:1px;}\n"
        "ol{color:#FFFFFF;font-size:11pt;}\n"
        "table{margin-left:15px;color:#409FFF;}\n"
        ".val{color:#FFBF00;}\n"
        ".header{color:#FFBF00;font-size:14pt;}\n"
        "</style>\n"
        "<title>Kavio Generated PlayList</title></head>\n"
        "<body>\n"
        "<div>\n"
        "<div class=\"name\" align=\"center\"><p>KAVIO</p></div>\n"
        "<div class=\"name-small\" align=\"center\"><p>playlist</p></div>\n"
        "</div>\n"
        "<hr><div align=\"left\">\n"
        "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td>");
    return text;
}

QString HtmlPlaylist::page(const std::vector<PlaylistItem>& items, const QString& outputPath)
{
    QString html = htmlTemplate();

    const int64_t n = static_cast<int64_t>(items.size());
    int64_t unknown = 0;
    int64_t total = 0;
    for (const PlaylistItem& item : items) {
        // A duration of 0 counts as known and lowers the average; an absent or negative one counts
        // as unknown.
        if (item.duration && *item.duration >= 0)
            total = saturatingAdd(total, *item.duration);
        else
            ++unknown;
    }

    // Also holds for an empty list, where both are 0. Past this test at least one length is known,
    // so the divisions by `known` can't divide by zero.
    if (unknown == n) {
        html += QStringLiteral("There are no tracks in the current playlist.<br></table></div>");
    } else {
        // With lengths 100 and 200 and one unknown entry, `total` is 300, `average` 150 and the
        // estimate 300 + 1 * 300 / 2 = 450. The estimate multiplies before dividing, so it doesn't
        // inherit the rounding of `average`: 100 and 101 with two unknown entries give 402, not
        // 401.
        const int64_t known = n - unknown;
        const int64_t average = total / known;
        // Entries without a length count as average ones; the product can
        // pass 64 bits only with absurd lengths, so it is clamped.
        const __int128 estimate128 = __int128(total) + (__int128(unknown) * total) / known;
        int64_t e = estimate128 > maxSeconds ? maxSeconds : static_cast<int64_t>(estimate128);

        html += value(n) + plural(QStringLiteral(" track"), n) + QStringLiteral(" in playlist, ");
        html += QStringLiteral("average track length: <font class=\"val\">") + QString::number(average / 60) + u':' +
                twoDigits(average % 60) + QStringLiteral("</font><br>");
        html += unknown > 0 ? QStringLiteral("Estimated playlist length: ") : QStringLiteral("Playlist length: ");
        // Peels off hours, then minutes, leaving the seconds in `e`: 3725 becomes 1 hour 2 minutes
        // 5 seconds. Zero hours or minutes are left out, but seconds are always printed, so 3600
        // reads "1 hour 0 seconds".
        if (e >= 3600) {
            const int64_t h = e / 3600;
            html += value(h) + plural(QStringLiteral(" hour"), h) + u' ';
            e -= h * 3600;
        }
        if (e >= 60) {
            const int64_t m = e / 60;
            html += value(m) + plural(QStringLiteral(" minute"), m) + u' ';
            e -= m * 60;
        }
        html += value(e) + plural(QStringLiteral(" second"), e);
        if (unknown > 0) {
            html += QStringLiteral("<br>(") + value(unknown) + u' ' + plural(QStringLiteral("track"), unknown) +
                    QStringLiteral(" of unknown length)");
        }
        html += QStringLiteral("<br>Right-click <a href=\"file://") + outputPath +
                QStringLiteral("\">here</a> to save this HTML file.</td></tr>");
        html += QStringLiteral("</table></div>");
    }

    if (n > 0) {
        html += QStringLiteral("<blockquote><font class=\"header\">Playlist files:</font><ol>");
        for (const PlaylistItem& item : items) {
            html += QStringLiteral("<li>") + escaped(PlaylistTitleFormat::standard().textOrPath(item));
            // Starts at 1, unlike the statistics above: an entry of length 0 is listed without a
            // time. A length of 65 is shown as (1:05).
            if (item.duration && *item.duration >= 1) {
                html += QStringLiteral(" (") + QString::number(*item.duration / 60) + u':' +
                        twoDigits(*item.duration % 60) + QStringLiteral(")</li>");
            } else {
                html += QStringLiteral("</li>");
            }
        }
        html += QStringLiteral("</ol></blockquote>");
    }
    html += QStringLiteral("<hr></body></html>");
    return html;
}

QString HtmlPlaylist::outputPath()
{
    // The name is fixed, so exports that share a temporary folder replace one another.
    return QDir(FileManager::temporaryFolder()).filePath(QStringLiteral("kvhtml_tmp.html"));
}

void HtmlPlaylist::generateHtmlPlaylist(const std::function<void()>& reportFailure) const
{
    generateHtmlPlaylist(outputPath(), openInBrowser, reportFailure);
}

namespace {
// A function-local static is created on first use, so setOpener() may run during start-up without
// depending on the initialization order of globals. Nothing locks access to it.
std::function<void(const QString&)>& opener()
{
    static std::function<void(const QString&)> open;
    return open;
}
} // namespace

void HtmlPlaylist::setOpener(std::function<void(const QString& path)> open) { opener() = std::move(open); }

void HtmlPlaylist::openInBrowser(const QString& path)
{
    if (opener()) {
        opener()(path);
        return;
    }
    static const Logger logger{"HtmlPlaylist"};
    logger.info("The exported page is at %@", {path});
}

// Exactly one of the two callbacks runs, before this returns. Neither is tested for being empty,
// and calling an empty std::function throws, so both must be set.
void HtmlPlaylist::generateHtmlPlaylist(const QString& path, const std::function<void(const QString&)>& open,
                                        const std::function<void()>& reportFailure) const
{
    if (!writePage(path)) {
        reportFailure();
        return;
    }
    open(path);
}

bool HtmlPlaylist::writePage(const QString& path) const
{
    QString error;
    // The encoding must match the charset declared in htmlTemplate().
    if (AtomicFile::write(path, page(items_, path).toUtf8(), error))
        return true;
    static const Logger logger("HtmlPlaylist");
    logger.error("Can't write the HTML playlist: %@", {error});
    return false;
}

} // namespace kavio
