// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/ModuleTitle.h"

namespace kavio {

namespace {

// Module names are fixed-size fields of 8-bit text padded with zeros or spaces.
std::optional<QString> field(const QByteArray& header, int at, int size)
{
    if (header.size() < at + size)
        return std::nullopt;
    QByteArray raw = header.mid(at, size);
    if (const int nul = raw.indexOf('\0'); nul >= 0)
        raw.truncate(nul);
    const QString text = QString::fromLatin1(raw).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> ModuleTitle::read(const QByteArray& header)
{
    if (header.startsWith("MTM") && header.size() > 3 && static_cast<unsigned char>(header[3]) >= 0x10)
        return field(header, 4, 20);
    if (header.startsWith("if") || header.startsWith("JN"))
        return field(header, 2, 36);
    return std::nullopt;
}

} // namespace kavio
