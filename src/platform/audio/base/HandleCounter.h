// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kavio::audio {

// A new handle value: non-zero, never handed out twice in the process.
uint32_t nextHandle();

} // namespace kavio::audio
