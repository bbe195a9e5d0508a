// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/EqualizerPresetFormat.h"

#include <QByteArray>

#include <optional>

namespace kavio {

class Logger;

// The .eqf preset file: exactly 299 bytes, a header text, the byte 0x1A,
// "!--", a 257-byte name field, the ten band bytes (lowest band first) and
// the preamp byte. Files are judged by their size alone.
class EqualizerEqfFormat : public EqualizerPresetFormat {
public:
    static constexpr qsizetype fileSize = 299;
    static constexpr qsizetype bandsOffset = 288;
    static constexpr qsizetype preampOffset = 298;
    static constexpr int maxValue = 63;

    const QByteArray header = QByteArrayLiteral("Winamp EQ library file v1.1");
    const QByteArray presetName = QByteArrayLiteral("Entry1");

    QString fileExtension() const override;
    QString description() const override;
    std::vector<int> read(const QString& path) const override;
    void write(const std::vector<int>& values, const QString& path) const override;

    // The values of a file's bytes, preamp first, unclamped; none unless
    // there are exactly fileSize bytes. Pure.
    static std::optional<std::vector<int>> parse(const QByteArray& bytes);
    // The bytes of a file holding `values` (preamp first, each clamped to
    // 0..63); none unless there are exactly 11 values. Pure.
    std::optional<QByteArray> encode(const std::vector<int>& values) const;

private:
    static const Logger logger_;
};

} // namespace kavio
