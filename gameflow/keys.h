// The key names moved below the game folders; this keeps older includes building.
#pragma once

#include "runstate/keys.h"
