// SPDX-License-Identifier: GPL-3.0-or-later
#include "hostapi/CoreApiService.h"

namespace kavio {

CoreApiService::~CoreApiService() = default;

} // namespace kavio
