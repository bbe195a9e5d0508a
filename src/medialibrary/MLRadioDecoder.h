// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLRadioCountryModel.h"
#include "medialibrary/MLRadioStationModel.h"
#include "medialibrary/MLRadioVoteModel.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace kavio {

// A decoded answer of the directory, or why it could not be decoded.
template <typename T>
struct MLRadioDecoded {
    std::optional<T> value;
    std::string error; // empty when `value` is set
};

// Strict decoding of the internet-radio directory's JSON answers. Every key
// a record names is required and must hold its JSON type: a missing key, a
// null, a string for a number, a fraction for an integer or a station id
// that is not a UUID in 8-4-4-4-12 form fails, and one bad element fails
// the whole array. Keys the records don't name are ignored. Pure functions
// over the answer's bytes; any thread.
class MLRadioDecoder {
public:
    static MLRadioDecoded<std::vector<MLRadioCountryModel>> countries(const QByteArray& body);
    static MLRadioDecoded<std::vector<MLRadioStationModel>> stations(const QByteArray& body);
    static MLRadioDecoded<MLRadioVoteModel> vote(const QByteArray& body);

    // A UUID in its canonical text form (hex digits in groups of 8-4-4-4-12,
    // either case, no braces).
    static std::optional<QUuid> uuid(const QString& text);

    // Whether a station's stream address may be played: an absolute http or
    // https URL with a host.
    static bool isStreamUrl(const QString& url);
};

} // namespace kavio
