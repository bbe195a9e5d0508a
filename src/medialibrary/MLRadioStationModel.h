// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUuid>
#include <QtGlobal>

namespace kavio {

// One station of the internet-radio directory. `url` is the stream that is
// played; every text is the directory's and is shown as plain text.
struct MLRadioStationModel {
    QUuid stationuuid;
    QString name;
    QString url;
    QString homepage;
    QString country;
    QString language;
    qint64 votes = 0;
    QString codec;
    qint64 bitrate = 0;

    bool operator==(const MLRadioStationModel&) const = default;
};

} // namespace kavio
