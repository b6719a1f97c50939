/*
 * Draws the icon back to front, so later shapes cover earlier ones: sky, sun, hill, then the
 * buggy. Positions are fractions of the icon's side scaled by size, with y growing downwards.
 */
#include "content/icon_art.h"

#include <cmath>
#include <vector>

#include "engine/render/painter.h"

namespace kestrava::content {

using kes::Color;
using kes::Vec2;

void paintGameIcon(kes::Painter& p, int size) {
    const float s = float(size);
    auto at = [s](float x, float y) { return Vec2{x * s, y * s}; };
    p.fillRoundedRect({0, 0, s, s}, 0, Color::hex(0x3d8fe8), Color::hex(0xffe6b0));
    p.fillCircle(at(0.76f, 0.26f), 0.13f * s, Color::hex(0xfff0a0));

    // The hill, its crest rising to the right.
    std::vector<Vec2> hill;
    // Seventeen points from edge to edge. The crest goes from 0.72 at x = 0 to about 0.59 at x =
    // 1, which is higher in the picture.
    for (int i = 0; i <= 16; ++i) {
        const float x = float(i) / 16;
        hill.push_back(at(x, 0.72f - 0.16f * x + 0.04f * std::sin(x * 7)));
    }
    // Right corner first, then left, so the outline closes without crossing itself.
    hill.push_back(at(1, 1));
    hill.push_back(at(0, 1));
    p.fillPolygon(hill, kes::triangulate(hill), Color::hex(0x4cc94a));

    // The buggy, tilted up the slope.
    const float tilt = -0.16f, c = std::cos(tilt), sn = std::sin(tilt);
    const Vec2 o = at(0.48f, 0.56f);
    // With y downwards the negative tilt lifts the nose: car(0.3, 0) lies about 0.048 of the side
    // above o.
    auto car = [&](float x, float y) { return Vec2{o.x + (x * c - y * sn) * s, o.y + (x * sn + y * c) * s}; };
    const Vec2 body[] = {car(-0.3f, 0.0f), car(-0.26f, -0.1f), car(0.02f, -0.12f), car(0.14f, -0.1f), car(0.3f, -0.04f),
                         car(0.3f, 0.04f), car(-0.3f, 0.06f)};
    p.fillConvex(body, 7, Color::hex(0xf0513c));
    const Vec2 cab[] = {car(-0.14f, -0.11f), car(-0.08f, -0.26f), car(0.08f, -0.26f), car(0.12f, -0.11f)};
    p.polyline(std::vector<Vec2>(cab, cab + 4), 0.025f * s, Color::hex(0x1b1f2a), false);
    p.fillCircle(car(0.0f, -0.17f), 0.05f * s, Color::hex(0xfff3e0));
    for (float x : {-0.2f, 0.2f}) {
        p.fillCircle(car(x, 0.07f), 0.1f * s, Color::hex(0x1b1f2a));
        p.fillCircle(car(x, 0.07f), 0.045f * s, Color::hex(0xffc928));
    }
}

}  // namespace kestrava::content
