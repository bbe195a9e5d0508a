// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/api/CoreApiService.h"

namespace kavio {

CoreApiService::~CoreApiService() = default;

} // namespace kavio
