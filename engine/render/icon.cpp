/*
 * Paints an icon through a software renderer into a surface without alpha, converts that to RGBA
 * and then writes the alpha of each pixel to round the corners. Saving as PNG reuses the same
 * drawing and frees the surface afterwards.
 */
#include "engine/render/icon.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/render/painter.h"

namespace kes {

SDL_Surface* renderIcon(const IconPainter& paint, int size) {
    if (size < 8 || size > 4096) return nullptr;
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = rgb ? SDL_CreateSoftwareRenderer(rgb) : nullptr;
    if (!r) {
        if (rgb) SDL_FreeSurface(rgb);
        return nullptr;
    }
    {
        // The inner block ends the painter's life before its renderer is destroyed.
        Painter p(r, nullptr, size, size, rgb);
        paint(p, size);
    }
    SDL_DestroyRenderer(r);
    SDL_Surface* out = SDL_ConvertSurfaceFormat(rgb, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rgb);
    if (!out) return nullptr;
    // Rounded corners, smoothed over one pixel, are see-through.
    const float radius = float(size) * 0.2f, n = float(size);
    SDL_LockSurface(out);
    for (int y = 0; y < size; ++y) {
        auto* row = static_cast<Uint8*>(out->pixels) + y * out->pitch;
        for (int x = 0; x < size; ++x) {
            // Measures from the nearest point of the square inset by the radius. At size 100 the
            // radius is 20: the corner pixel is about 27.6 away and becomes clear, while one
            // halfway along an edge is 19.5 away and stays opaque.
            const float cx = std::clamp(x + 0.5f, radius, n - radius), cy = std::clamp(y + 0.5f, radius, n - radius);
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            row[x * 4 + 3] = Uint8(std::lround(255 * std::clamp(radius - d + 0.5f, 0.0f, 1.0f)));
        }
    }
    SDL_UnlockSurface(out);
    return out;
}

bool writeIconPng(const IconPainter& paint, int size, const std::string& path, std::string& error) {
    SDL_Surface* s = renderIcon(paint, size);
    if (!s) {
        error = std::string("cannot draw the icon: ") + SDL_GetError();
        return false;
    }
    const int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) error = "cannot write " + path + ": " + IMG_GetError();
    return rc == 0;
}

}  // namespace kes
