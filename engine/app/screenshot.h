// Draws the current frame and writes it as PNG.
#pragma once

#include <string>

#include "engine/core/engine.h"

namespace kes {
bool takeScreenshot(Engine& engine, const std::string& path, std::string& error);
}
