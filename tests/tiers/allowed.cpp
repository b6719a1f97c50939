// What a subsystem may include: its own folder, the run state and the platform.
#include "engine/core/engine.h"
#include "pickups/pickup_support.h"
#include "runstate/RunState.h"
#include "runstate/Wallet.h"
