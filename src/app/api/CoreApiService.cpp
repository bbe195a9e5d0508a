#include "app/api/CoreApiService.h"

namespace kavio {

CoreApiService::~CoreApiService() = default;

} // namespace kavio
