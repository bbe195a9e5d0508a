// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/EqualizerEqfFormat.h"

#include "platform/log/Logger.h"
#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "playback/EqualizerPreset.h"

#include <QFile>
#include "foundation/AtomicFile.h"
#include "foundation/RegularFile.h"

#include <algorithm>

namespace kavio {

// Converts one equalizer setting between a list of eleven integers and a fixed-size .eqf image.
// parse() and encode() handle the byte layout alone, while read() and write() add the file access
// and turn a failure into a log line plus an empty list or no write. The two orders differ: the
// list starts with the preamp, the file ends with it. Values are clamped on the way out but not on
// the way in.
const Logger EqualizerEqfFormat::logger_{"EqualizerEqfFormat"};

QString EqualizerEqfFormat::fileExtension() const { return QStringLiteral("eqf"); }

QString EqualizerEqfFormat::description() const
{
    return StringTable::text(StringTable::main, QStringLiteral("eqf.description"));
}

std::optional<std::vector<int>> EqualizerEqfFormat::parse(const QByteArray& bytes)
{
    if (bytes.size() != fileSize)
        return std::nullopt;
    // Goes through unsigned char because plain char may be signed, which would turn a byte of 0xFF
    // into -1 instead of 255.
    const auto byte = [&](qsizetype i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
    std::vector<int> values{byte(preampOffset)};
    for (qsizetype i = bandsOffset; i < preampOffset; ++i)
        values.push_back(byte(i));
    return values;
}

std::optional<QByteArray> EqualizerEqfFormat::encode(const std::vector<int>& values) const
{
    if (values.size() != EqualizerPreset::valueCount)
        return std::nullopt;
    QByteArray bytes(fileSize, '\0');
    // Takes 27 + 1 + 3 + 6 = 37 bytes; the zero fill above supplies the rest of the name field up
    // to offset 288. std::copy checks no bounds, so longer texts must still end before the bands.
    const QByteArray leadIn = header + '\x1a' + QByteArrayLiteral("!--") + presetName;
    std::copy(leadIn.begin(), leadIn.end(), bytes.begin());
    const auto clamped = [](int v) { return static_cast<char>(std::clamp(v, 0, maxValue)); };
    // Band 1 lands at offset 288 and band 10 at 297, just before the preamp.
    for (std::size_t band = 1; band < values.size(); ++band)
        bytes[bandsOffset + static_cast<qsizetype>(band) - 1] = clamped(values[band]);
    bytes[preampOffset] = clamped(values[0]);
    return bytes;
}

std::vector<int> EqualizerEqfFormat::read(const QString& path) const
{
    // Only a regular file is opened, without blocking; its size, taken from
    // the opened file, decides before anything is read, so a large file
    // costs nothing.
    QFile file;
    QString error;
    qint64 size = 0;
    if (!RegularFile::open(file, path, error, &size)) {
        logger_.error("Error reading file: %@", {error});
        return {};
    }
    if (size != fileSize) {
        logger_.error("Invalid file size. Expected 299 bytes");
        return {};
    }
    // Asks for one byte more than expected, so a file that grew after the size check yields 300
    // bytes and parse() rejects it.
    const QByteArray bytes = file.read(fileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        logger_.error("Error reading file: %@", {file.errorString()});
        return {};
    }
    auto values = parse(bytes);
    if (!values) {
        logger_.error("Invalid file size. Expected 299 bytes");
        return {};
    }
    return std::move(*values);
}

void EqualizerEqfFormat::write(const std::vector<int>& values, const QString& path) const
{
    const auto bytes = encode(values);
    if (!bytes) {
        logger_.error("Values < 11");
        return;
    }
    QString error;
    if (!AtomicFile::write(path, *bytes, error))
        logger_.error("Error saving file: %@", {error});
}

} // namespace kavio
