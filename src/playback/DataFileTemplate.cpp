// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/DataFileTemplate.h"

#include "playback/PlaylistFormats.h"

#include <QRegularExpression>

#include <stdexcept>

namespace kavio {

namespace {

// Fills a template line by line, so that an error can name its line and one placeholder line can
// grow into several. Within a line the placeholders are replaced in turn, and whatever still looks
// like one afterwards raises the exception. Only the media types are escaped, since they alone go
// into XML.
QString xmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

} // namespace

QString DataFileTemplate::fill(const QString& text, const OpenableTypes::Audio& audio)
{
    const QStringList types = OpenableTypes::mimeTypes(audio);
    const QStringList extensions = OpenableTypes::fileExtensions(audio);

    QString out;
    out.reserve(text.size() * 2);
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        // Only a line holding nothing else is expanded. Beside other text the placeholder stays
        // and is reported as unknown below.
        if (line.trimmed() == QLatin1String("@MEDIA_TYPES@")) {
            const QString indent = line.left(line.indexOf(u'@'));
            QStringList elements;
            for (const QString& type : types)
                elements << indent + QStringLiteral("<mediatype>") + xmlEscaped(type) + QStringLiteral("</mediatype>");
            line = elements.join(u'\n');
        }
        line.replace(QLatin1String("@MIME_TYPES@"), types.join(u';') + u';');
        if (line.contains(QLatin1String("@FILE_PATTERN@"))) {
            // A copy, so the loop can append while it walks the original list. Mixed case such as
            // "Mp3" is not covered.
            QStringList alternatives = extensions;
            for (const QString& extension : extensions)
                alternatives << extension.toUpper();
            line.replace(QLatin1String("@FILE_PATTERN@"), alternatives.join(u'|'));
        }
        if (line.contains(QLatin1String("@PLAYLIST_EXTENSIONS@"))) {
            QStringList named;
            for (const QString& extension : PlaylistFormats::extensions())
                named << QStringLiteral("\\fI.") + extension + QStringLiteral("\\fR");
            line.replace(QLatin1String("@PLAYLIST_EXTENSIONS@"), named.join(QLatin1String(", ")));
        }
        static const QRegularExpression unknown(QStringLiteral("@[A-Z_]+@"));
        if (const QRegularExpressionMatch left = unknown.match(line); left.hasMatch())
            throw std::invalid_argument("line " + std::to_string(n + 1) + ": unknown placeholder " +
                                        left.captured().toStdString());
        out += line;
        // Line ends go back between lines only: "a" with a final newline splits into "a" and "",
        // and comes out with just that one newline.
        if (n + 1 < lines.size())
            out += u'\n';
    }
    return out;
}

} // namespace kavio
