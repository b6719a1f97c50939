// The program's icon: drawn by a painter function into a square picture with
// rounded, transparent corners, for the window and for the desktop entry.
#pragma once

#include <functional>
#include <string>

#include <SDL.h>

namespace kes {

class Painter;

/// Draws the icon's art into a square of `size` pixels.
using IconPainter = std::function<void(Painter&, int size)>;

/// A new RGBA surface of `size` pixels (free it with SDL_FreeSurface), or null.
SDL_Surface* renderIcon(const IconPainter& paint, int size);
/// Writes the icon as PNG; false with `error` on failure.
bool writeIconPng(const IconPainter& paint, int size, const std::string& path, std::string& error);

}  // namespace kes
