/*
 * Holds the colours of the twelve worlds and builds the scenery behind the track, one rig of
 * meshes, discs and gradients per world, hung under the camera. Every rig is built once at start
 * and left inactive; an active one is then steered by two components in late update. The rig
 * matches its scale to the camera's view, so scenery is laid out in units of half the view height,
 * and the moving layers below it slide sideways against the camera and wrap after one period. The
 * shape helpers put their meshes in one sorting layer, so only the sorting order decides what
 * covers what. The table row and the scenery case of a world are tied together by the world number
 * alone.
 */
#include "content/worlds.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "runstate/catalogue_counts.h"

namespace kestrava::content {

namespace {

using kes::Color;
using kes::Vec2;

// Row i belongs to world i + 1, and buildWorld's cases use the same numbers, so moving a row gives
// a world another one's colours. The values fill WorldLook by position, in the order of its
// fields. Only the water colours carry an opacity.
const WorldLook kWorlds[catalogue::kWorlds] = {
    // name, sky top, sky bottom, ground, ground deep, cap, water, dirt
    {"Earth", Color::hex(0x3f8fe0), Color::hex(0xbfe6ff), Color::hex(0x8a5a32), Color::hex(0x3e2614),
     Color::hex(0x5cb839), Color::hex(0x2f7fd0, 0.75f), Color::hex(0x6b4526)},
    {"Desert", Color::hex(0x4aa0e8), Color::hex(0xf7e2b0), Color::hex(0xd9a55b), Color::hex(0x8c5a2b),
     Color::hex(0xf2cf85), Color::hex(0x3fa7c8, 0.75f), Color::hex(0xd6a865)},
    {"Snow", Color::hex(0x7fa9d6), Color::hex(0xe9f3fb), Color::hex(0x8e9aa8), Color::hex(0x4a5562),
     Color::hex(0xf7fbff), Color::hex(0x8cc8ea, 0.8f), Color::hex(0xe6eef6)},
    {"Jupiter", Color::hex(0x2a1a14), Color::hex(0xa8643a), Color::hex(0xb0763f), Color::hex(0x5a3219),
     Color::hex(0xe3b27a), Color::hex(0xc77a3c, 0.75f), Color::hex(0xc48a56)},
    {"Mars", Color::hex(0xb8643f), Color::hex(0xf0b48a), Color::hex(0xa8452a), Color::hex(0x55200f),
     Color::hex(0xd0693f), Color::hex(0x8a4a3a, 0.75f), Color::hex(0xb85a36)},
    {"Mercury", Color::hex(0x050509), Color::hex(0x2b2b33), Color::hex(0x7d7a78), Color::hex(0x34322f),
     Color::hex(0xa8a4a0), Color::hex(0x6d7f8c, 0.75f), Color::hex(0x8f8b87)},
    {"Moon", Color::hex(0x020206), Color::hex(0x1a1c26), Color::hex(0x9a9a9e), Color::hex(0x45454b),
     Color::hex(0xcfcfd3), Color::hex(0x7c8ea0, 0.75f), Color::hex(0xb8b8bd)},
    {"Neptune", Color::hex(0x06123a), Color::hex(0x2a5ea8), Color::hex(0x3b5f8a), Color::hex(0x152640),
     Color::hex(0x8fc2ee), Color::hex(0x2a6ad0, 0.8f), Color::hex(0x7fa9d8)},
    {"Saturn", Color::hex(0x1d1530), Color::hex(0xc9a46a), Color::hex(0xa88a5a), Color::hex(0x4d3d24),
     Color::hex(0xe8d29a), Color::hex(0xb09060, 0.75f), Color::hex(0xcdb17c)},
    {"Uranus", Color::hex(0x0b2a3a), Color::hex(0x8ad9e0), Color::hex(0x4f8f98), Color::hex(0x1d3f45),
     Color::hex(0xb9f0f0), Color::hex(0x4cc6d8, 0.8f), Color::hex(0x9ad6da)},
    {"Venus", Color::hex(0xb87a1e), Color::hex(0xf6dc7a), Color::hex(0xb58a3a), Color::hex(0x5c3f14),
     Color::hex(0xe8c064), Color::hex(0xc8a030, 0.75f), Color::hex(0xd2a850)},
    {"Pluto", Color::hex(0x03030a), Color::hex(0x1c2034), Color::hex(0x6f6a78), Color::hex(0x2a2733),
     Color::hex(0xd8d2e6), Color::hex(0x6f7fa8, 0.8f), Color::hex(0xc4bdd4)},
};

// Backdrops are drawn in units of half the view height, centred on the camera.
constexpr int kBackdropLayer = -100;

/// Keeps a backdrop centred in front of its camera and scaled to its view.
class BackdropRig : public kes::Component {
public:
    static constexpr const char* kClassName = "BackdropRig";
    // Runs every frame because the view size can change while playing. Without a parent that has a
    // Camera the rig stays as it is.
    void lateUpdate() {
        kes::GameObject* cam = gameObject().parent();
        auto* c = cam ? cam->getComponent<kes::Camera>() : nullptr;
        if (!c) return;
        // An orthographic size is half the view height, so after scaling by it y = 1 is the top
        // edge of the view and y = -1 the bottom, whatever the zoom. The x edges lie at plus and
        // minus the aspect ratio.
        float s = c->orthographicSize;
        transform().setLocalPosition({0, 0, 50});
        transform().setLocalScale({s, s, 1});
    }
};

/// A layer of scenery that drifts slower than the camera and repeats every `period`.
class ParallaxLayer : public kes::Component {
public:
    static constexpr const char* kClassName = "ParallaxLayer";
    // By the code this is how much of the camera's motion shows as scrolling: 0 would leave the
    // layer fixed on the screen, and nearer scenery gets a larger value, such as 0.12 for Earth's
    // near hills against 0.05 for the far ones.
    float factor = 0.1f;  ///< fraction of the camera's motion the layer follows
    // Must be the length after which the layer's content really repeats, or the scenery jumps at
    // each wrap.
    float period = 4;     ///< repeat length in backdrop units
    // Height within the rig. It has to be set here, as lateUpdate overwrites the transform's
    // position each frame.
    float y = 0;
    void lateUpdate() {
        // Expects exactly the chain layer, rig, camera; with another object in between, the wrong
        // transforms would be read.
        kes::GameObject* rig = gameObject().parent();
        kes::GameObject* cam = rig ? rig->parent() : nullptr;
        if (!cam) return;
        // The floor keeps the division below from running into a zero scale.
        float scale = std::max(0.001f, rig->transform().localScale().x);
        // Dividing by the scale turns world units into backdrop units. With the camera at x = 250,
        // factor 0.1, scale 5 and period 4, the way is 250 * 0.1 / 5 = 5, which wraps to 1, so the
        // layer sits at -1. fmod keeps the sign of its input, so for negative camera positions the
        // layer moves right instead, and content must reach a full period beyond the view on both
        // sides.
        float shift = std::fmod(cam->transform().position().x * factor / scale, period);
        transform().setLocalPosition({-shift, y, 0});
    }
};

// Opacity is kept. A factor above 1 brightens, and the result is not clamped here.
Color shadeOf(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color mix(Color a, Color b, float t) { return Color::lerp(a, b, t); }

// Amplitude is in backdrop units and phase in radians. k has to be a whole number, otherwise the
// skyline does not meet itself after one period and the wrap shows.
struct Wave {
    float amp, k, phase;  // k: whole waves per period
};

// The object must hang directly under the rig for ParallaxLayer to find the camera. Pass the same
// period here as to the ridge drawn on it.
kes::GameObject& layer(kes::Engine& e, kes::GameObject& rig, const std::string& name, float factor, float period) {
    auto& o = e.createObject(name, &rig);
    auto& p = o.addComponent<ParallaxLayer>();
    p.factor = factor;
    p.period = period;
    return o;
}

/// A repeating skyline: y = base + sum of waves, filled down to the bottom of the view.
kes::MeshRenderer& ridge(kes::GameObject& o, float period, float base, std::vector<Wave> waves, Color top, Color bottom,
                         int order, float sharpness = 1) {
    std::vector<Vec2> pts;
    // Five periods wide, so that a shift of up to one period either way still leaves 1.5 periods
    // on each side of the centre. For period 4 that is 6 units, far more than the half width of a
    // usual screen.
    const float x0 = -2.5f * period, x1 = 2.5f * period;
    // 160 steps over five periods are 32 per period. As that is a whole number, the sampled points
    // repeat exactly too, not just the curve they come from.
    const int n = 160;
    for (int i = 0; i <= n; ++i) {
        float x = x0 + (x1 - x0) * float(i) / float(n), y = base;
        for (const Wave& w : waves) {
            // The sine's size is raised to 1 / sharpness and its sign put back afterwards, because
            // a negative base with a fractional exponent gives NaN. A sample of 0.25 becomes 0.5
            // at sharpness 2 and 0.0625 at sharpness 0.5; -1, 0 and 1 stay put, so the amplitude
            // is unchanged.
            float s = std::sin(2 * kes::kPi * w.k * x / period + w.phase);
            // Sharpness > 1 turns rounded hills into peaks.
            if (sharpness != 1) s = std::copysign(std::pow(std::fabs(s), 1.0f / sharpness), s);
            y += w.amp * s;
        }
        pts.push_back({x, y});
    }
    // The outline closes below the view's bottom edge at -1, right corner first to keep going
    // round in one direction. The skyline has to stay above -1.2 or the polygon would cross
    // itself.
    pts.push_back({x1, -1.2f});
    pts.push_back({x0, -1.2f});
    auto& r = o.addComponent<kes::MeshRenderer>();
    // Must come before the colours, which are made one per vertex from the vertices it leaves in
    // the renderer.
    r.setPolygon(pts);
    r.colors.clear();
    // The blend runs from the bottom colour at y = -1.2 to the full top colour at base + 0.6. With
    // base -0.45 a point at base height gets 0.75 / 1.35, about 0.56, so crests show a mix rather
    // than the pure top colour. The base must stay above -1.8 to keep the divisor positive.
    for (auto& p : r.vertices) r.colors.push_back(mix(bottom, top, kes::clamp01((p.y + 1.2f) / (base + 0.6f + 1.2f))));
    r.sortingLayer = kBackdropLayer;
    r.sortingOrder = order;
    return r;
}

// Parented to the rig a disc stays fixed on the screen; parented to a parallax layer it drifts
// along with it.
kes::CircleRenderer& disc(kes::Engine& e, kes::GameObject& parent, Vec2 at, float radius, Color c, int order) {
    auto& o = e.createObject("Disc", &parent);
    o.transform().setLocalPosition({at.x, at.y, 0});
    auto& r = o.addComponent<kes::CircleRenderer>();
    r.radius = radius;
    r.color = c;
    r.sortingLayer = kBackdropLayer;
    r.sortingOrder = order;
    return r;
}

/// A planet with horizontal bands: each band is the slice of the disc between two heights.
void bandedPlanet(kes::Engine& e, kes::GameObject& parent, Vec2 at, float radius, const std::vector<Color>& bands,
                  int order) {
    auto& o = e.createObject("Planet", &parent);
    o.transform().setLocalPosition({at.x, at.y, 0});
    const int nb = int(bands.size());
    for (int b = 0; b < nb; ++b) {
        // Bands are cut from the top down. For radius 0.75 and eight bands, band 0 reaches from
        // 0.75 to 0.5625. An empty list skips the loop, so nothing is divided by zero.
        float y0 = radius - 2 * radius * float(b) / float(nb), y1 = radius - 2 * radius * float(b + 1) / float(nb);
        // Uneven band widths read as a gas giant rather than a flag.
        y0 = radius * std::sin(std::asin(std::clamp(y0 / radius, -1.f, 1.f)));
        std::vector<Vec2> pts;
        const int steps = 14;
        // Walks down the right edge of the slice, where the half width at height y is sqrt(r² -
        // y²). Rounding at the poles can push the difference just below zero, and the max keeps
        // the root from becoming NaN.
        for (int i = 0; i <= steps; ++i) {
            float y = y0 + (y1 - y0) * float(i) / float(steps);
            pts.push_back({std::sqrt(std::max(0.f, radius * radius - y * y)), y});
        }
        // Goes back up the left edge in reverse, so the outline runs round once instead of
        // crossing itself.
        for (int i = steps; i >= 0; --i) {
            float y = y0 + (y1 - y0) * float(i) / float(steps);
            pts.push_back({-std::sqrt(std::max(0.f, radius * radius - y * y)), y});
        }
        // Each band is an object of its own because a renderer's colour covers its whole mesh. The
        // bands only touch, so they can share one sorting order.
        auto& band = e.createObject("Band", &o);
        auto& r = band.addComponent<kes::MeshRenderer>();
        r.setPolygon(pts);
        r.color = bands[size_t(b)];
        r.sortingLayer = kBackdropLayer;
        r.sortingOrder = order;
    }
}

/// An elliptic ring around a planet, as a strip between two ellipses (half of it in front).
void ring(kes::Engine& e, kes::GameObject& parent, Vec2 at, float inner, float outer, float squash, float tilt,
          Color c, int order, bool front) {
    // A full ring takes two calls with the planet's order between them: Saturn uses 2 for the back
    // half, 3 for the planet and 4 for the front half. Give both calls the same sizes and tilt, or
    // the halves will not join.
    auto& o = e.createObject(front ? "RingFront" : "RingBack", &parent);
    o.transform().setLocalPosition({at.x, at.y, 0});
    o.transform().setLocalEulerAngles({0, 0, tilt});
    auto& r = o.addComponent<kes::MeshRenderer>();
    const int n = 40;
    for (int i = 0; i <= n; ++i) {
        // The back half covers angles 0 to pi, where the sine is positive and the strip passes
        // above the centre. The front half covers pi to 2 pi and passes below it.
        float a = kes::kPi * float(i) / float(n) + (front ? kes::kPi : 0);
        // Vertices come in pairs, outer ones at even and inner ones at odd indices, which the
        // triangle indices rely on. The squash flattens the height only: 0.78 with squash 0.28
        // rises to about 0.22.
        r.vertices.push_back({outer * std::cos(a), outer * squash * std::sin(a)});
        r.vertices.push_back({inner * std::cos(a), inner * squash * std::sin(a)});
    }
    // Joins pair i to pair i + 1 with two triangles, for i = 0 these are 0, 1, 3 and 0, 3, 2. The
    // last step uses vertex 81, the end of the 41 pairs.
    for (int i = 0; i < n; ++i) {
        int a = 2 * i, b = a + 1, c2 = a + 2, d = a + 3;
        r.triangles.insert(r.triangles.end(), {a, b, d, a, d, c2});
    }
    r.color = c;
    r.sortingLayer = kBackdropLayer;
    r.sortingOrder = order;
}

/// Small stars scattered over the upper sky, from a fixed seed.
void stars(kes::Engine& e, kes::GameObject& parent, int count, Color c, int order) {
    auto& o = e.createObject("Stars", &parent);
    auto& r = o.addComponent<kes::MeshRenderer>();
    // The start value must not be zero, as the shifts and xors would then give zero forever. Each
    // call starts afresh, so a sky of 60 stars has the same places as the first 60 of a sky of
    // 140.
    uint32_t seed = 2166136261u;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        // Gives 0 to 0.9999 in steps of 0.0001.
        return float(seed % 10000) / 10000.0f;
    };
    for (int i = 0; i < count; ++i) {
        // Each star draws x, y, size and glow in this order, and braces evaluate from left to
        // right. Adding or moving a draw changes the whole sky. Heights run from -0.3 to just
        // under 1.05, slightly past the top edge.
        Vec2 p{-3.5f + 7 * next(), -0.3f + 1.35f * next()};
        float s = 0.006f + 0.012f * next();
        // Taken before the four corners are added, so the two triangles of the diamond point at
        // this star's own vertices.
        int b = int(r.vertices.size());
        r.vertices.insert(r.vertices.end(), {{p.x - s, p.y}, {p.x, p.y + s}, {p.x + s, p.y}, {p.x, p.y - s}});
        float glow = 0.5f + 0.5f * next();
        for (int k = 0; k < 4; ++k) r.colors.push_back({glow, glow, glow, 1});
        r.triangles.insert(r.triangles.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    r.color = c;
    r.sortingLayer = kBackdropLayer;
    r.sortingOrder = order;
}

/// A puffy cloud of overlapping discs.
void cloud(kes::Engine& e, kes::GameObject& parent, Vec2 at, float size, Color c, int order) {
    // Offsets and radii are in multiples of the cloud's size and count from the leftmost puff, so
    // the given position is that puff's centre and not the middle of the cloud. From edge to edge
    // a cloud is 2.85 sizes wide.
    const Vec2 puffs[] = {{0, 0}, {0.9f, 0.25f}, {1.8f, 0.05f}, {0.45f, 0.5f}, {1.35f, 0.55f}};
    const float radii[] = {0.55f, 0.65f, 0.5f, 0.5f, 0.45f};
    for (int i = 0; i < 5; ++i) disc(e, parent, at + puffs[i] * size, radii[i] * size, c, order);
}

/// Craters on a grey plain: flattened dark rims with lighter floors.
void craters(kes::Engine& e, kes::GameObject& parent, Color plain, int order) {
    // The two lists and the loop's 6 belong together. The x positions fill one tile of 6 units,
    // the period of the crater plain, and the heights lie on the plain below its crest line.
    const Vec2 spots[] = {{-2.6f, -0.62f}, {-1.3f, -0.78f}, {-0.2f, -0.6f}, {1.1f, -0.74f}, {2.2f, -0.64f}, {3.3f, -0.8f}};
    const float sizes[] = {0.22f, 0.14f, 0.3f, 0.18f, 0.25f, 0.16f};
    for (int i = 0; i < 6; ++i) {
        auto& c = e.createObject("Crater", &parent);
        c.transform().setLocalPosition({spots[i].x, spots[i].y, 0});
        // The squash also applies to the floor, a child of the rim: its offset of 0.04 shows as
        // about 0.013.
        c.transform().setLocalScale({1, 0.32f, 1});
        auto& rim = c.addComponent<kes::CircleRenderer>();
        rim.radius = sizes[i];
        rim.color = shadeOf(plain, 0.72f);
        rim.sortingLayer = kBackdropLayer;
        rim.sortingOrder = order;
        auto& fl = e.createObject("Floor", &c);
        fl.transform().setLocalPosition({0.02f, 0.04f, 0});
        auto& f = fl.addComponent<kes::CircleRenderer>();
        f.radius = sizes[i] * 0.8f;
        f.color = shadeOf(plain, 0.9f);
        f.sortingLayer = kBackdropLayer;
        // One above the rims, so no rim in the group can cover a neighbour's floor.
        f.sortingOrder = order + 1;
    }
}

// Stop 0 is the top of the view and 1 the bottom. Order 0 puts the sky behind everything else in
// the backdrop, whose orders start at 1.
void sky(kes::Engine& e, kes::GameObject& rig, std::vector<std::pair<float, Color>> stops) {
    auto& o = e.createObject("Sky", &rig);
    auto& g = o.addComponent<kes::GradientQuad>();
    g.fillView = true;
    g.stops = std::move(stops);
    g.sortingLayer = kBackdropLayer;
    g.sortingOrder = 0;
}

// Expects n from 1 to 12. Things placed straight on the rig, such as suns, planets and stars,
// never scroll; those on a layer do. Within a world, nearer layers get both a larger factor and a
// higher order.
void buildWorld(kes::Engine& e, kes::GameObject& rig, int n) {
    const WorldLook& w = worldLook(n);
    const Color white{1, 1, 1, 1};
    switch (n) {
        case 1: {  // Earth: sun, clouds, two rows of green hills
            sky(e, rig, {{0, w.skyTop}, {1, w.skyBottom}});
            disc(e, rig, {1.25f, 0.62f}, 0.2f, Color::hex(0xfff4c2, 0.35f), 1);
            disc(e, rig, {1.25f, 0.62f}, 0.13f, Color::hex(0xfff7d6), 2);
            // With a half view height of 5, a factor of 0.02 moves the clouds one unit for every
            // 250 world units of camera travel.
            auto& clouds = layer(e, rig, "Clouds", 0.02f, 8);
            for (int i = -2; i <= 2; ++i) cloud(e, clouds, {-1.1f + float(i) * 4.0f, 0.55f}, 0.16f, white.withAlpha(0.9f), 3);
            for (int i = -2; i <= 2; ++i) cloud(e, clouds, {0.9f + float(i) * 4.0f, 0.3f}, 0.11f, white.withAlpha(0.8f), 3);
            ridge(layer(e, rig, "FarHills", 0.05f, 4), 4, -0.15f, {{0.12f, 1, 0.3f}, {0.06f, 3, 1.1f}},
                  Color::hex(0x8fc98a), Color::hex(0x6fae72), 4);
            ridge(layer(e, rig, "NearHills", 0.12f, 4), 4, -0.42f, {{0.14f, 2, 2.0f}, {0.05f, 5, 0.4f}},
                  Color::hex(0x5fa34a), Color::hex(0x3f7d35), 5);
            break;
        }
        case 2: {  // Desert: hot sun, layered dunes
            sky(e, rig, {{0, w.skyTop}, {0.7f, Color::hex(0xd9ecf5)}, {1, w.skyBottom}});
            disc(e, rig, {-1.1f, 0.6f}, 0.24f, Color::hex(0xfff0b0, 0.35f), 1);
            disc(e, rig, {-1.1f, 0.6f}, 0.15f, Color::hex(0xfffbe0), 2);
            ridge(layer(e, rig, "FarDunes", 0.04f, 4), 4, -0.2f, {{0.1f, 1, 0.5f}, {0.05f, 2, 2.2f}},
                  Color::hex(0xf0cf94), Color::hex(0xe2b577), 4);
            ridge(layer(e, rig, "NearDunes", 0.1f, 4), 4, -0.45f, {{0.13f, 2, 1.3f}, {0.04f, 3, 0.2f}},
                  Color::hex(0xe6b56c), Color::hex(0xc98f4c), 5);
            break;
        }
        case 3: {  // Snow: pale sky, white peaks and snowfields
            sky(e, rig, {{0, w.skyTop}, {1, w.skyBottom}});
            disc(e, rig, {1.0f, 0.55f}, 0.11f, Color::hex(0xffffff, 0.85f), 1);
            ridge(layer(e, rig, "Peaks", 0.03f, 4), 4, 0.05f, {{0.22f, 3, 0.7f}, {0.08f, 5, 0.1f}},
                  Color::hex(0xf4f8fc), Color::hex(0x9fb3c8), 4, 2.2f);
            ridge(layer(e, rig, "Snowfields", 0.1f, 4), 4, -0.4f, {{0.1f, 2, 0.9f}, {0.04f, 4, 2.0f}},
                  Color::hex(0xffffff), Color::hex(0xcfdceb), 5);
            break;
        }
        case 4: {  // Jupiter: the banded giant fills the sky over amber plains
            sky(e, rig, {{0, w.skyTop}, {1, w.skyBottom}});
            stars(e, rig, 60, white.withAlpha(0.7f), 1);
            bandedPlanet(e, rig, {0.4f, 0.35f}, 0.75f,
                         {Color::hex(0xe9d2b0), Color::hex(0xc48a5c), Color::hex(0xf0dfc4), Color::hex(0xb3673e),
                          Color::hex(0xe8c9a0), Color::hex(0xc98e62), Color::hex(0xf1e4cf), Color::hex(0xa85f3a)},
                         2);
            disc(e, rig, {0.62f, 0.12f}, 0.09f, Color::hex(0xc0532f, 0.9f), 3);  // the great storm
            ridge(layer(e, rig, "Plains", 0.08f, 4), 4, -0.45f, {{0.08f, 2, 0.4f}, {0.04f, 5, 1.3f}},
                  Color::hex(0xc08450), Color::hex(0x7a4a28), 5);
            break;
        }
        case 5: {  // Mars: dusty pink sky, red mesas
            sky(e, rig, {{0, w.skyTop}, {1, w.skyBottom}});
            disc(e, rig, {-1.2f, 0.5f}, 0.08f, Color::hex(0xfff1e0, 0.9f), 1);
            ridge(layer(e, rig, "Mesas", 0.04f, 4), 4, -0.1f, {{0.16f, 2, 0.2f}, {0.05f, 4, 1.0f}},
                  Color::hex(0xc9704a), Color::hex(0xa4553a), 4, 0.35f);
            ridge(layer(e, rig, "RedDesert", 0.1f, 4), 4, -0.45f, {{0.09f, 2, 1.7f}, {0.04f, 5, 0.6f}},
                  Color::hex(0xb55234), Color::hex(0x7c2f1c), 5);
            break;
        }
        case 6:    // Mercury: black sky, a huge close sun, grey cratered plain
        case 7: {  // Moon: black sky, the Earth rising, grey craters
            sky(e, rig, {{0, w.skyTop}, {1, w.skyBottom}});
            stars(e, rig, 140, white, 1);
            if (n == 6) {
                disc(e, rig, {1.1f, 0.55f}, 0.42f, Color::hex(0xffe7a0, 0.25f), 2);
                disc(e, rig, {1.1f, 0.55f}, 0.3f, Color::hex(0xfff6d8), 3);
            } else {
                disc(e, rig, {-1.0f, 0.55f}, 0.16f, Color::hex(0x2e6fc4), 2);
                disc(e, rig, {-1.04f, 0.6f}, 0.07f, Color::hex(0x4caf50, 0.9f), 3);
                disc(e, rig, {-0.95f, 0.5f}, 0.05f, Color::hex(0xffffff, 0.7f), 3);
            }
            // The 6 here, the ridge's period and the spacing of the crater groups have to change
            // together.
            auto& plain = layer(e, rig, "CraterPlain", 0.08f, 6);
            Color g = n == 6 ? Color::hex(0x8a8682) : Color::hex(0xa4a4a8);
            ridge(plain, 6, -0.5f, {{0.05f, 2, 0.3f}, {0.03f, 5, 1.2f}}, g, shadeOf(g, 0.6f), 4);
            // One group to each side of the middle one keeps craters in view while the layer is
            // shifted by up to a full period.
            for (int k = -1; k <= 1; ++k) {
                auto& group = e.createObject("Craters", &plain);
                group.transform().setLocalPosition({float(k) * 6, 0, 0});
                craters(e, group, g, 5);
            }
            break;
        }
        case 8:     // Neptune: deep blue sky, a blue ice giant
        case 10: {  // Uranus: teal sky, a pale cyan ice giant with a faint ring
            sky(e, rig, {{0, w.skyTop}, {1, w.skyBottom}});
            stars(e, rig, 90, white.withAlpha(0.8f), 1);
            Color body = n == 8 ? Color::hex(0x3f6fe0) : Color::hex(0x9fe6ea);
            // The back half goes in at order 2, under the planet at 3, and the front half follows
            // at 4. Neptune shares this case without either half.
            if (n == 10) ring(e, rig, {-0.6f, 0.45f}, 0.42f, 0.48f, 0.95f, 80, Color::hex(0xd8f6f6, 0.35f), 2, false);
            bandedPlanet(e, rig, {-0.6f, 0.45f}, 0.34f,
                         {shadeOf(body, 1.05f), body, shadeOf(body, 0.92f), body, shadeOf(body, 0.85f)}, 3);
            if (n == 10) ring(e, rig, {-0.6f, 0.45f}, 0.42f, 0.48f, 0.95f, 80, Color::hex(0xd8f6f6, 0.45f), 4, true);
            ridge(layer(e, rig, "IceRidges", 0.04f, 4), 4, -0.15f, {{0.14f, 3, 0.5f}, {0.05f, 7, 1.4f}},
                  mix(w.cap, w.skyBottom, 0.4f), shadeOf(w.ground, 1.2f), 5, 1.8f);
            ridge(layer(e, rig, "IceFields", 0.1f, 4), 4, -0.45f, {{0.08f, 2, 1.1f}, {0.03f, 5, 0.3f}},
                  w.cap, shadeOf(w.ground, 1.1f), 6);
            break;
        }
        case 9: {  // Saturn: the ringed planet over golden dunes
            sky(e, rig, {{0, w.skyTop}, {1, w.skyBottom}});
            stars(e, rig, 80, white.withAlpha(0.8f), 1);
            ring(e, rig, {0.7f, 0.45f}, 0.48f, 0.78f, 0.28f, -12, Color::hex(0xe6d3a3, 0.8f), 2, false);
            bandedPlanet(e, rig, {0.7f, 0.45f}, 0.38f,
                         {Color::hex(0xf0dcae), Color::hex(0xd9b97e), Color::hex(0xeed7a4), Color::hex(0xc9a468),
                          Color::hex(0xe9cf98)},
                         3);
            ring(e, rig, {0.7f, 0.45f}, 0.48f, 0.78f, 0.28f, -12, Color::hex(0xe6d3a3, 0.85f), 4, true);
            ridge(layer(e, rig, "Dunes", 0.1f, 4), 4, -0.45f, {{0.1f, 2, 0.8f}, {0.04f, 5, 2.0f}},
                  Color::hex(0xcaa870), Color::hex(0x7d6238), 5);
            break;
        }
        case 11: {  // Venus: thick yellow haze, soft volcanic hills
            sky(e, rig, {{0, w.skyTop}, {0.55f, Color::hex(0xe8b84a)}, {1, w.skyBottom}});
            disc(e, rig, {0.3f, 0.5f}, 0.5f, Color::hex(0xfff2b0, 0.18f), 1);
            ridge(layer(e, rig, "Volcanoes", 0.03f, 4), 4, -0.15f, {{0.2f, 2, 0.9f}, {0.05f, 5, 0.2f}},
                  Color::hex(0xc89a48), Color::hex(0xd8b060), 3, 1.6f);
            // A second full-view gradient at order 4 veils the sky, sun and volcanoes but not the
            // nearer hills at 5. It is clear at the top and thickest, at 0.35 opacity, a little
            // below the middle.
            auto& haze = e.createObject("Haze", &rig);
            auto& hq = haze.addComponent<kes::GradientQuad>();
            hq.fillView = true;
            hq.stops = {{0, Color::hex(0xf6dc7a, 0)}, {0.6f, Color::hex(0xf6dc7a, 0.35f)}, {1, Color::hex(0xf6dc7a, 0.1f)}};
            hq.sortingLayer = kBackdropLayer;
            hq.sortingOrder = 4;
            ridge(layer(e, rig, "Hills", 0.1f, 4), 4, -0.45f, {{0.09f, 2, 1.5f}, {0.04f, 4, 0.5f}},
                  Color::hex(0xb88a38), Color::hex(0x74521c), 5);
            break;
        }
        // World 12 is the default, so a new world needs a case of its own as well as a table row,
        // or it will get this scenery with its own sky colours.
        default: {  // Pluto: icy dark, a distant pinpoint sun, pale heart-shaped plains
            sky(e, rig, {{0, w.skyTop}, {1, w.skyBottom}});
            stars(e, rig, 160, white, 1);
            disc(e, rig, {1.3f, 0.7f}, 0.035f, Color::hex(0xfffbe8), 2);
            disc(e, rig, {-0.9f, 0.5f}, 0.1f, Color::hex(0x8a7f70), 2);  // Charon
            ridge(layer(e, rig, "IceMountains", 0.04f, 4), 4, -0.2f, {{0.16f, 3, 1.0f}, {0.05f, 6, 0.3f}},
                  Color::hex(0xb8b2c8), Color::hex(0x5a5568), 4, 1.9f);
            ridge(layer(e, rig, "Plains", 0.1f, 4), 4, -0.48f, {{0.06f, 2, 0.4f}, {0.03f, 5, 1.1f}},
                  Color::hex(0xe4d8d0), Color::hex(0x8e8294), 5);
            break;
        }
    }
}

}  // namespace

// Numbers out of range fall on the nearest end: 0 gives Earth and 13 gives Pluto. The reference
// points into the constant table and stays valid while the program runs.
const WorldLook& worldLook(int environment) { return kWorlds[std::clamp(environment, 1, catalogue::kWorlds) - 1]; }

void buildBackdrops(kes::Engine& engine, kes::GameObject& camera) {
    for (int n = 1; n <= catalogue::kWorlds; ++n) {
        // The rig has to be a direct child of the camera object, since both components look for it
        // there. Rigs are created in world order, so world n is the n-th one added.
        auto& rig = engine.createObject("Backdrop" + worldLook(n).name, &camera);
        rig.addComponent<BackdropRig>();
        buildWorld(engine, rig, n);
        // All rigs share one place and one sorting layer, so two active at once would be drawn
        // into each other.
        rig.setActive(false);
    }
}

}  // namespace kestrava::content
