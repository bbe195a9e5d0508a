// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace kavio {

// One country of the internet-radio directory.
struct MLRadioCountryModel {
    QString name;
    QString code; // ISO 3166-1 code, as the directory sends it
    qint64 stationCount = 0;

    bool operator==(const MLRadioCountryModel&) const = default;
};

} // namespace kavio
