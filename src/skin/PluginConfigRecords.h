// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The plug-in settings records (uuid, entities, values; every value text)
// that the classic skin settings are stored as.
#include "settings/PluginConfig.h"
