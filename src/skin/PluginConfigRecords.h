#pragma once

// The plug-in settings records (uuid, entities, values; every value text)
// that the classic skin settings are stored as.
#include "settings/PluginConfig.h"
