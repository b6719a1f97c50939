#pragma once

#include "services/GameServicesPlatform.h"

namespace kestrava {

/// Gives the platform this game's achievements and leaderboard, as its console lists them.
void configureGameServicesConsole(GameServicesPlatform& platform);

}  // namespace kestrava
