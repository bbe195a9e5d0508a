// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace kavio::skingen {

// Every sheet and cursor of the built-in skin side by side with its name,
// plus mock windows, magnified twice, for looking the skin over.
class ContactSheet {
public:
    static QImage render();
};

} // namespace kavio::skingen
