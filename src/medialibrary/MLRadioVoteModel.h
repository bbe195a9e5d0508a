// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// The directory's answer to a vote or click request.
struct MLRadioVoteModel {
    bool success = false; // the JSON key "ok"
    QString message;

    bool operator==(const MLRadioVoteModel&) const = default;
};

} // namespace kavio
