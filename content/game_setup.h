// What the game tells the platform: its scenes, templates and vocabulary.
#pragma once

#include "engine/app/app.h"

namespace kestrava {
const kes::GameSetup& gameSetup();
}
