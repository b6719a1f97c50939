/*
 * Builds the pickups, hazards, water and portal by combining colliders and behaviours with drawn
 * child objects. The make functions attach their object to a given parent at a local position,
 * while registerPickupTemplates hands the engine recipes for parentless objects. Small helpers
 * share the work: child passes on the layer, disc and shape add renderers, and ellipse supplies
 * cached outlines. Sorting orders are written as offsets from a few constants, so a whole group
 * can be moved in front of or behind the vehicle together.
 */
#include "content/pickups_content.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "content/worlds.h"
#include "content/sounds.h"
#include "engine/audio/audio.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "pickups/AddForce.h"
#include "pickups/BladeRotarte.h"
#include "pickups/CheckWaterCollision.h"
#include "pickups/CoinBehavior.h"
#include "pickups/DiamondBehavior.h"
#include "pickups/FuelBahavior.h"
#include "pickups/GemBehavior.h"
#include "pickups/MagnetBehavior.h"
#include "pickups/SpaceShipBehavior.h"
#include "pickups/StoneBehavior.h"
#include "pickups/PortalSwirl.h"
#include "pickups/TelePortalBehavior.h"
#include "pickups/checkpoint.h"
#include "pickups/pickup_support.h"
#include "runstate/layers.h"

namespace kestrava::content {

using kes::Color;
using kes::GameObject;
using kes::Vec2;

namespace {

// Drawing order: set pieces behind the vehicle (10 to 35), pickups and water in front of it.
constexpr int kHazardOrder = 6;
// The largest offset added to this is 7, for the sparks of the spaceship's burst. That makes 47,
// still under the water at 50, so a new offset should stay below 10.
constexpr int kPickupOrder = 40;
constexpr int kWaterOrder = 50;
constexpr int kWaterLayer = 4;

// Takes the parent's layer as it is at this moment, so set a parent's layer before adding children
// to it. The position is relative to the parent.
GameObject& child(kes::Engine& e, GameObject& parent, const char* name, Vec2 pos = {}) {
    GameObject& o = e.createObject(name, &parent);
    o.layer = parent.layer;
    o.transform().setLocalPosition({pos, 0});
    return o;
}

kes::CircleRenderer& disc(GameObject& o, float radius, Color c, int order, float outline = 0,
                          Color outlineColor = Color::hex(0x1b1b22)) {
    auto& r = o.addComponent<kes::CircleRenderer>();
    r.radius = radius;
    r.color = c;
    r.sortingOrder = order;
    r.outlineWidth = outline;
    r.outlineColor = outlineColor;
    return r;
}

kes::MeshRenderer& shape(GameObject& o, std::vector<Vec2> pts, Color c, int order, float outline = 0,
                         Color outlineColor = Color::hex(0x1b1b22)) {
    auto& m = o.addComponent<kes::MeshRenderer>();
    m.setPolygon(std::move(pts));
    m.color = c;
    m.sortingOrder = order;
    m.outlineWidth = outline;
    m.outlineColor = outlineColor;
    return m;
}

// Points on an ellipse from one angle to another, in degrees. A full turn gives n points and does
// not repeat the first, because polygons and looped lines close themselves. A partial arc gives n
// + 1 points so that both ends are included: n = 20 from 180 to 360 gives 21 points, 9 degrees
// apart. When from is larger than to, the points run clockwise. n must not be 0, as it is the
// divisor.
std::vector<Vec2> ellipseNow(Vec2 c, float rx, float ry, int n, float from, float to) {
    std::vector<Vec2> pts;
    bool full = std::fabs(to - from) >= 360;
    int count = full ? n : n + 1;
    for (int i = 0; i < count; ++i) {
        float a = (from + (to - from) * float(i) / float(n)) * kes::kDeg2Rad;
        pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return pts;
}

// Every coin of every tile asks for the same few outlines: each is worked out once (the main
// thread's; bounded, it starts afresh when full).
std::vector<Vec2> ellipse(Vec2 c, float rx, float ry, int n = 32, float from = 0, float to = 360) {
    // The key is a plain run of seven floats without gaps, which is what allows it to be compared
    // byte by byte. Values that are equal but differ in bits, such as 0 and -0, merely get an
    // entry each.
    struct Entry {
        float key[7];
        std::vector<Vec2> pts;
    };
    static std::vector<Entry> known;
    const float key[7] = {c.x, c.y, rx, ry, float(n), from, to};
    for (const Entry& e : known)
        if (std::memcmp(e.key, key, sizeof key) == 0) return e.pts;
    // Callers receive copies of the points, so emptying the list does not disturb an outline that
    // was handed out earlier.
    if (known.size() >= 64) known.clear();
    Entry e{{}, ellipseNow(c, rx, ry, n, from, to)};
    std::memcpy(e.key, key, sizeof key);
    known.push_back(std::move(e));
    return known.back().pts;
}

// Cheap deterministic jitter so every stone has its own outline.
float jitter(float seed, int i) {
    // Subtracting the floor leaves the fraction, between 0 and 1 for negative values too: -2.3
    // gives 0.7. The same seed and index give the same result, so callers use different index
    // ranges where they want unrelated values.
    float v = std::sin(seed * 12.9898f + float(i) * 78.233f) * 43758.5453f;
    return v - std::floor(v);
}

// With a parent, localPos is relative to it; without one it is set as the world position. The
// layer is put back to the default after child has copied the parent's, and art added later
// inherits that default.
GameObject& collectible(kes::Engine& e, GameObject* parent, const char* name, Vec2 localPos) {
    GameObject& o = parent ? child(e, *parent, name, localPos) : e.createObject(name);
    o.layer = kes::layers::kDefault;
    if (!parent) o.transform().setPosition({localPos, 0});
    pickups::addCollectTween(o);
    return o;
}

void coinArt(kes::Engine& e, GameObject& coin, int value) {
    const Color rim = Color::hex(0xc98a12), face = Color::hex(0xffd23f), inner = Color::hex(0xf5b82e);
    GameObject& art = child(e, coin, "CoinArt");
    disc(art, 3, rim, kPickupOrder, 0.35f, Color::hex(0x7a4a06));
    GameObject& f = child(e, art, "Face");
    disc(f, 2.45f, face, kPickupOrder + 1, 0.3f, inner);
    GameObject& shine = child(e, art, "Shine", {-0.9f, 1.0f});
    // shape returns the renderer, and the turn is applied to the shine's own transform, so the
    // face and the number stay upright.
    shape(shine, ellipse({0, 0}, 0.9f, 0.45f, 16), Color{1, 1, 1, 0.55f}, kPickupOrder + 2).transform().setLocalRotation(
        kes::Quat::axisAngle({0, 0, 1}, 35));
    GameObject& label = child(e, art, "Value", {0, -0.1f});
    auto& t = label.addComponent<kes::TextMesh>();
    t.text = std::to_string(value);
    // Values from 10 up have more digits and get a smaller size to stay within the face.
    t.characterSize = value >= 10 ? 2.4f : 2.9f;
    t.color = Color::hex(0x8a5200);
    t.outline = 0;
    t.sortingOrder = kPickupOrder + 3;
}

// A brilliant cut seen from the side: crown facets over a pavilion point.
void diamondArt(kes::Engine& e, GameObject& o, float w, float h, Color light, Color mid, Color dark, int order) {
    GameObject& art = child(e, o, "Art");
    // Here y grows upwards from the middle of the stone. For w = 5.4 and h = 4.6 the top is at
    // 2.3, the girdle at 0.83, the point at -2.3, half the width is 2.7 and half the flat top
    // 1.62.
    float top = h * 0.5f, girdle = h * 0.18f, bottom = -h * 0.5f, hw = w * 0.5f, tw = w * 0.3f;
    auto& m = art.addComponent<kes::MeshRenderer>();
    m.sortingOrder = order;
    // Each facet adds its own copies of its corners, since sharing them with a neighbour would
    // blend the two colours. The triangles fan out from the first point, so a facet has to be
    // convex: four points give the triangles 0-1-2 and 0-2-3, shifted by base.
    auto facet = [&](std::vector<Vec2> pts, Color c) {
        int base = int(m.vertices.size());
        for (Vec2 p : pts) {
            m.vertices.push_back(p);
            m.colors.push_back(c);
        }
        for (int i = 1; i + 1 < int(pts.size()); ++i) m.triangles.insert(m.triangles.end(), {base, base + i, base + i + 1});
    };
    facet({{-hw, girdle}, {-tw, top}, {-tw * 0.3f, girdle}}, light);
    facet({{-tw, top}, {tw, top}, {tw * 0.3f, girdle}, {-tw * 0.3f, girdle}}, Color::lerp(light, Color{1, 1, 1, 1}, 0.5f));
    facet({{tw, top}, {hw, girdle}, {tw * 0.3f, girdle}}, mid);
    facet({{-hw, girdle}, {-tw * 0.3f, girdle}, {0, bottom}}, mid);
    facet({{-tw * 0.3f, girdle}, {tw * 0.3f, girdle}, {0, bottom}}, light);
    facet({{tw * 0.3f, girdle}, {hw, girdle}, {0, bottom}}, dark);
    GameObject& edge = child(e, art, "Edge");
    auto& outline = edge.addComponent<kes::LineRenderer>();
    outline.useWorldSpace = false;
    outline.loop = true;
    // Traces only the outer silhouette. The loop flag joins the bottom point back to the left end
    // of the girdle.
    outline.positions = {{-hw, girdle, 0}, {-tw, top, 0}, {tw, top, 0}, {hw, girdle, 0}, {0, bottom, 0}};
    outline.setWidth(0.28f, 0.28f);
    outline.color = Color::lerp(dark, Color{0, 0, 0, 1}, 0.45f);
    outline.sortingOrder = order + 1;
    GameObject& sparkle = child(e, art, "Sparkle", {-tw * 0.9f, top * 0.55f});
    shape(sparkle, {{0, 0.7f}, {0.16f, 0.16f}, {0.7f, 0}, {0.16f, -0.16f}, {0, -0.7f}, {-0.16f, -0.16f}, {-0.7f, 0}, {-0.16f, 0.16f}},
          Color{1, 1, 1, 0.95f}, order + 2);
}

// The pool's outline in its own space: the surface at y = 0 and, below it,
// the tile's own ground line when the holder has one, so the water fills
// exactly the dip it lies in; a rounded basin otherwise.
std::vector<Vec2> poolOutline(const GameObject& holder, Vec2 left, float width, float depth) {
    std::vector<Vec2> bed;
    // The edge points and left are both in the holder's space, and subtracting left moves them
    // into the pool's. heightAt interpolates along the segment that spans x: between (10, 4) and
    // (20, 2), x = 15 gives 3. Vertical segments are passed over because they would divide by
    // zero, and an x outside the line yields left.y, which counts as level with the surface.
    if (auto* edge = holder.getComponent<kes::EdgeCollider2D>()) {
        const auto& line = edge->points();
        Vec2 off = edge->offset();
        auto heightAt = [&](float x) {
            for (size_t i = 1; i < line.size(); ++i) {
                Vec2 a = line[i - 1] + off, b = line[i] + off;
                if (x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && a.x != b.x)
                    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
            }
            return left.y;
        };
        // The min keeps the bed from rising above the surface where the ground stands higher than
        // the pool's left end.
        bed.push_back({0, std::min(0.0f, heightAt(left.x) - left.y)});
        for (size_t i = 0; i < line.size(); ++i) {
            Vec2 p = line[i] + off - left;
            // Points within 0.05 of either end are left out, because the interpolated end points
            // already stand there. The rest keep the order of the line, so the line has to run
            // from left to right for the outline not to cross itself.
            if (p.x > 0.05f && p.x < width - 0.05f) bed.push_back({p.x, std::min(0.0f, p.y)});
        }
        bed.push_back({width, std::min(0.0f, heightAt(left.x + width) - left.y)});
    }
    bool dips = false;
    // If no bed point lies more than 0.05 below the surface there is no dip to fill, and the basin
    // below replaces the whole bed. The same happens when the holder has no edge collider, as the
    // bed is then empty.
    for (Vec2 p : bed) dips |= p.y < -0.05f;
    if (!dips) {
        bed.clear();
        const int n = 20;
        for (int i = 1; i < n; ++i) {
            float t = float(i) / float(n);
            // The small exponent makes steep banks and a flat bottom: a tenth of the way in, the
            // basin is already about 0.66 of the depth, and in the middle it is the full depth.
            // The loop leaves out both ends, which are added as surface points further down.
            bed.push_back({t * width, -depth * std::pow(std::sin(t * kes::kPi), 0.35f)});
        }
    }
    std::vector<Vec2> pts{{0, 0}};
    for (Vec2 p : bed) {
        if (p.y > -0.01f) continue;  // points on the surface line would fold the outline
        pts.push_back(p);
    }
    pts.push_back({width, 0});
    return pts;
}

kes::MaterialPtr waterMaterial(int n) {
    return kes::Materials::define("Materials/Water" + std::to_string(n), worldLook(n).water);
}

}  // namespace

GameObject& makeCoin(kes::Engine& e, GameObject& parent, Vec2 localPos, int value) {
    GameObject& coin = collectible(e, &parent, "Coin", localPos);
    auto& col = coin.addComponent<kes::CircleCollider2D>();
    // Matches the radius of the rim disc in coinArt, so the coin is touched where it is seen;
    // change both together.
    col.setRadius(3);
    col.setTrigger(true);
    // The same value is printed on the face by coinArt, so the label and the stored amount agree
    // at creation.
    coin.addComponent<CoinBehavior>().CoinValue = value;
    coinArt(e, coin, value);
    return coin;
}

GameObject& makeDiamond(kes::Engine& e, GameObject& parent, Vec2 localPos) {
    GameObject& d = collectible(e, &parent, "Diamond", localPos);
    auto& box = d.addComponent<kes::BoxCollider2D>();
    box.setSize({5, 4.5f});
    box.setTrigger(true);
    d.addComponent<DiamondBehavior>();
    diamondArt(e, d, 5.4f, 4.6f, Color::hex(0x9ff4ff), Color::hex(0x46c8f0), Color::hex(0x1677c9), kPickupOrder);
    return d;
}

GameObject& makeFuelCan(kes::Engine& e, GameObject& parent, Vec2 localPos) {
    GameObject& can = collectible(e, &parent, "FuelCan", localPos);
    auto& box = can.addComponent<kes::BoxCollider2D>();
    box.setSize({5, 6.5f});
    box.setTrigger(true);
    // Keeps the source silent when the can is activated.
    can.addComponent<kes::AudioSource>().playOnAwake = false;
    can.addComponent<FuelBahavior>().fuelClip = gameSound("fuel");

    GameObject& art = child(e, can, "CanArt");
    GameObject& handle = child(e, art, "Handle", {-0.6f, 3.1f});
    auto& hr = handle.addComponent<kes::RoundedBoxRenderer>();
    hr.size = {2.6f, 1.3f};
    hr.cornerRadius = 0.6f;
    hr.color = Color::hex(0xa3161b);
    hr.outlineWidth = 0.3f;
    hr.sortingOrder = kPickupOrder;
    GameObject& spout = child(e, art, "Spout", {1.7f, 3.3f});
    shape(spout, {{-0.5f, -0.6f}, {0.4f, -0.6f}, {1.4f, 0.9f}, {0.8f, 1.3f}}, Color::hex(0x3a3d45), kPickupOrder, 0.25f);
    GameObject& body = child(e, art, "Body");
    auto& br = body.addComponent<kes::RoundedBoxRenderer>();
    br.size = {4.6f, 5.8f};
    br.cornerRadius = 0.9f;
    br.color = Color::hex(0xf0403a);
    br.bottomTint = Color::hex(0xb8262a);
    br.outlineWidth = 0.35f;
    br.outlineColor = Color::hex(0x5c0d10);
    br.sortingOrder = kPickupOrder + 1;
    GameObject& panel = child(e, art, "Panel", {0, -0.2f});
    auto& pr = panel.addComponent<kes::RoundedBoxRenderer>();
    pr.size = {3.2f, 3.8f};
    pr.cornerRadius = 0.5f;
    pr.color = Color::hex(0xd63431);
    pr.sortingOrder = kPickupOrder + 2;
    // The embossed cross of a jerry can.
    GameObject& cross = child(e, art, "Cross", {0, -0.2f});
    // Two bars tilted by the same angle to either side form the cross; they share one sorting
    // order because they have the same colour.
    for (float ang : {38.0f, -38.0f}) {
        GameObject& bar = child(e, cross, "Bar");
        bar.transform().setLocalRotation(kes::Quat::axisAngle({0, 0, 1}, ang));
        auto& r = bar.addComponent<kes::RoundedBoxRenderer>();
        r.size = {4.4f, 0.55f};
        r.cornerRadius = 0.25f;
        r.color = Color::hex(0xff8a7a);
        r.sortingOrder = kPickupOrder + 3;
    }
    GameObject& drop = child(e, art, "Drop", {0, -0.3f});
    shape(drop, {{0, 1.1f}, {0.75f, -0.1f}, {0.6f, -0.6f}, {0, -0.9f}, {-0.6f, -0.6f}, {-0.75f, -0.1f}}, Color::hex(0xffe066),
          kPickupOrder + 4, 0.2f, Color::hex(0x7a4a06));
    // The can is handed back inactive, so it stays hidden until something activates it. This
    // differs from the coin and the diamond, which are returned as they were created.
    can.setActive(false);
    return can;
}

StoneShape stoneShape(float size) {
    // Sizes below 0.5, zero and negative ones included, are raised to 0.5. That gives 1.425 and
    // 3.1 as the smallest pair; a size of 2 gives 2.1 and 6.4.
    size = std::max(0.5f, size);
    return {1.2f + 0.45f * size, 2 + 2.2f * size};
}

// groundAt takes an x in the parent's space and returns a height in the same space; the local
// ground helper turns that into a height relative to the stone. An empty function means flat
// ground at the level of the stone's origin.
GameObject& makeStone(kes::Engine& e, GameObject& parent, Vec2 localPos, float size,
                      const std::function<float(float)>& groundAt) {
    GameObject& stone = child(e, parent, "Stone", localPos);
    stone.layer = kTrackLayer;
    stone.addComponent<StoneBehavior>();
    const StoneShape sh = stoneShape(size);
    // Ground height under the stone, relative to its origin, at an offset along it.
    auto ground = [&](float dx) { return groundAt ? groundAt(localPos.x + dx) - localPos.y : 0.0f; };
    // A low, wide rock that follows the ground it lies on: a wheel rolls up its
    // flank at any speed, and at speed the crown throws it into the air.
    auto crownAt = [](float t) { return std::pow(std::max(0.0f, std::sin(kes::kPi * t)), 1.6f); };
    std::vector<Vec2> pts;
    const int n = 10;
    // Depends only on position and size, so building the same stone again gives the same outline.
    const float seed = localPos.x * 0.37f + size;
    for (int i = 0; i <= n; ++i) {
        // t runs from 0 at the left foot to 1 at the right one, and dx from -halfWidth to
        // +halfWidth: t = 0.25 gives minus half of halfWidth.
        const float t = float(i) / float(n), dx = (2 * t - 1) * sh.halfWidth;
        // The max inside crownAt matters at t = 1, where the float sine of pi can come out just
        // below zero, and a fractional power of a negative number is not a number.
        const float crown = crownAt(t);
        // Facets on the crown only: the feet meet the ground smoothly.
        const float facet = 1 + 0.3f * (jitter(seed, i) - 0.5f) * crown;
        // At t = 0.5 the crown is 1 and the jitter scales the height by between 0.85 and 1.15. At
        // both feet the crown is 0, so those points lie exactly on the ground.
        pts.push_back({dx, ground(dx) + sh.height * crown * facet});
    }
    // Bedded in the ground, with no gap under it for a wheel to wedge into.
    for (float t : {1.0f, 0.5f, 0.0f}) {
        // The underside runs from right to left, continuing the ring that the top began from left
        // to right. Reversing it would make the outline cross itself. It lies 0.8 below the ground
        // at both feet and at the middle.
        const float dx = (2 * t - 1) * sh.halfWidth;
        pts.push_back({dx, ground(dx) - 0.8f});
    }
    auto& col = stone.addComponent<kes::PolygonCollider2D>();
    // The collider and the drawn mesh use the same points, so wheels meet the rock where it is
    // seen.
    col.addPath(pts);
    col.setFriction(0.9f);
    auto& m = shape(stone, pts, Color{1, 1, 1, 1}, kHazardOrder, 0.4f, Color::hex(0x222428));
    m.setVerticalGradient(Color::hex(0xc9ccd3), Color::hex(0x555961));
    // Seams split it into boulders, each with a lit top, so it reads as rock from afar.
    const int parts = sh.halfWidth > 9 ? 3 : 2;
    for (int k = 0; k < parts; ++k) {
        // With two parts the highlights sit at t = 0.25 and 0.75 and the only seam at t = 0.5.
        // With three parts there are seams at one third and two thirds.
        const float t0 = float(k) / float(parts), t1 = float(k + 1) / float(parts);
        const float mid = (2 * (0.5f * (t0 + t1)) - 1) * sh.halfWidth;
        const float y = ground(mid) + sh.height * crownAt(0.5f * (t0 + t1)) * 0.72f;
        GameObject& light = child(e, stone, "Highlight", {mid - sh.halfWidth * 0.08f, y});
        shape(light, ellipse({0, 0}, sh.halfWidth / float(parts) * 0.45f, sh.height * 0.12f, 14),
              Color{1, 1, 1, 0.38f}, kHazardOrder + 1);
        // The first part has no seam: its left border is the foot of the stone, where the crown
        // has no height.
        if (k == 0) continue;
        // Jitter indices from 30 and 40 upwards keep the seam's place and lean apart from the
        // outline, which uses 0 to 10.
        const float cx = (2 * t0 - 1) * sh.halfWidth + (jitter(seed, 30 + k) - 0.5f) * sh.halfWidth * 0.1f;
        const float top = ground(cx) + sh.height * crownAt(t0) * 0.85f;
        const float lean = (jitter(seed, 40 + k) - 0.5f) * sh.height * 0.6f, w = 0.22f;
        GameObject& seam = child(e, stone, "Seam", {0, 0});
        shape(seam, {{cx - w, ground(cx)}, {cx + w, ground(cx)}, {cx + lean + w, top}, {cx + lean - w, top}},
              Color::hex(0x2e3035, 0.85f), kHazardOrder + 1);
    }
    return stone;
}

// localLeft is the left end of the water surface in the parent's space. The pool stretches to the
// right and downwards from there, and the parent's edge collider, if there is one, shapes the bed.
// Width is raised to at least 1 and depth to at least 0.5, which keeps the outline and the trigger
// from collapsing.
GameObject& makeWaterPool(kes::Engine& e, GameObject& parent, Vec2 localLeft, float width, float depth) {
    width = std::max(1.0f, width);
    depth = std::max(0.5f, depth);
    GameObject& water = child(e, parent, "Water", localLeft);
    water.layer = kWaterLayer;
    std::vector<Vec2> pts = poolOutline(parent, localLeft, width, depth);
    auto& body = water.addComponent<kes::MeshRenderer>();
    body.setPolygon(pts);
    body.setVerticalGradient(Color{1.1f, 1.1f, 1.1f, 0.78f}, Color{0.55f, 0.6f, 0.7f, 0.92f});
    body.sortingOrder = kWaterOrder;
    auto& trigger = water.addComponent<kes::BoxCollider2D>();
    trigger.setSize({width, depth});
    // A box is centred on its offset, so this makes the trigger span 0 to width and -depth to 0.
    // It remains a plain box of the given depth even where the drawn bed follows the ground.
    trigger.setOffset({width * 0.5f, -depth * 0.5f});
    trigger.setTrigger(true);
    auto& w = water.addComponent<CheckWaterCollision>();
    // Pushed in order, so entry 0 holds the material of world 1 and entry 11 that of world 12.
    for (int env = 1; env <= 12; ++env) w.WaterMat.push_back(waterMaterial(env));

    GameObject& surface = child(e, water, "Surface");
    auto& line = surface.addComponent<kes::LineRenderer>();
    line.useWorldSpace = false;
    line.positions = {{0.2f, -0.15f, 0}, {width - 0.2f, -0.15f, 0}};
    line.setWidth(0.55f, 0.55f);
    line.color = Color{1, 1, 1, 0.7f};
    line.sortingOrder = kWaterOrder + 1;
    // Glints on the surface, spaced along the pool.
    for (float x = width * 0.15f; x < width - 2; x += std::max(6.0f, width * 0.22f)) {
        // The gap between glints is 22 percent of the width but no less than 6. A pool 30 wide
        // gets four, at 4.5, 11.1, 17.7 and 24.3. A pool 2 wide or less gets none, as the loop
        // stops 2 short of the right end.
        GameObject& glint = child(e, water, "Glint", {x, -depth * 0.22f});
        auto& g = glint.addComponent<kes::LineRenderer>();
        g.useWorldSpace = false;
        g.positions = {{0, 0, 0}, {std::min(4.0f, width * 0.12f), 0, 0}};
        g.setWidth(0.3f, 0.3f);
        g.color = Color{1, 1, 1, 0.35f};
        g.sortingOrder = kWaterOrder + 1;
    }
    return water;
}

GameObject& makeBladeSet(kes::Engine& e, GameObject& parent, Vec2 localPos) {
    // With the hub 7 above the set's origin and a radius of 6, the teeth clear that level by 1.
    const float hubHeight = 7, radius = 6;
    GameObject& set = child(e, parent, "BladeSet", localPos);
    set.tag = "blade";
    // Set before any child is made, so the blade and its collider take over the deadly layer.
    set.layer = kDeadlyLayer;

    GameObject& mount = child(e, set, "BladeMount");
    GameObject& base = child(e, mount, "Base", {0, 0.6f});
    auto& plate = base.addComponent<kes::RoundedBoxRenderer>();
    plate.size = {7, 1.8f};
    plate.cornerRadius = 0.5f;
    plate.color = Color::hex(0x5a5f6b);
    plate.bottomTint = Color::hex(0x3a3e47);
    plate.outlineWidth = 0.3f;
    plate.sortingOrder = kHazardOrder + 2;
    GameObject& post = child(e, mount, "Post", {0, hubHeight * 0.5f});
    auto& pr = post.addComponent<kes::RoundedBoxRenderer>();
    pr.size = {1.6f, hubHeight};
    pr.cornerRadius = 0.4f;
    pr.color = Color::hex(0xf2b705);
    pr.bottomTint = Color::hex(0xc98a12);
    pr.outlineWidth = 0.3f;
    pr.sortingOrder = kHazardOrder;
    // Warning stripes on the post.
    for (int i = 0; i < 3; ++i) {
        GameObject& stripe = child(e, post, "Stripe", {0, -hubHeight * 0.3f + float(i) * 1.8f});
        stripe.transform().setLocalRotation(kes::Quat::axisAngle({0, 0, 1}, 35));
        auto& s = stripe.addComponent<kes::RoundedBoxRenderer>();
        s.size = {1.9f, 0.55f};
        s.cornerRadius = 0.1f;
        s.color = Color::hex(0x22242a);
        s.sortingOrder = kHazardOrder + 1;
    }

    // The saw, disc, vents, hub and glint become children of this object and turn with it, while
    // the post and the arm belong to the mount and stand still.
    GameObject& blade = child(e, mount, "Blade", {0, hubHeight});
    // The arm holding the hub, in front of the saw so it reads as a machine.
    GameObject& arm = child(e, mount, "Arm", {0, hubHeight * 0.5f + 0.3f});
    auto& ar = arm.addComponent<kes::RoundedBoxRenderer>();
    ar.size = {1.5f, hubHeight - 0.4f};
    ar.cornerRadius = 0.5f;
    ar.color = Color::hex(0x4a4f5a);
    ar.bottomTint = Color::hex(0x30343c);
    ar.outlineWidth = 0.25f;
    // Above the saw, disc and vents but below the hub at + 7, so the red hub looks bolted on in
    // front of the arm.
    ar.sortingOrder = kHazardOrder + 6;
    auto& edge = blade.addComponent<kes::CircleCollider2D>();
    // Reaches exactly to the tips of the teeth. The collider sits on the blade itself and not on
    // the set, so code that looks for it has to search the children.
    edge.setRadius(radius);
    auto& whirr = blade.addComponent<kes::AudioSource>(gameSound("bladeWhirr"), true, true);
    whirr.setVolume(0.6f);
    // The source starts disabled, so the blade is silent until something enables it.
    whirr.setEnabled(false);
    blade.addComponent<BladeRotarte>();
    // Saw teeth: a star outline, each tooth raked in the spin direction.
    std::vector<Vec2> teeth;
    const int count = 18;
    for (int i = 0; i < count; ++i) {
        // Each of the 18 teeth takes 20 degrees. It starts at the root, radius 5.04, climbs to the
        // tip at radius 6 over 14.4 degrees and drops back to the next root within the remaining
        // 5.6, which gives the raked look.
        float a0 = 360.0f * float(i) / float(count), a1 = a0 + 360.0f / float(count) * 0.72f;
        teeth.push_back(kes::rotate2({radius * 0.84f, 0}, a0));
        teeth.push_back(kes::rotate2({radius, 0}, a1));
    }
    auto& saw = shape(blade, teeth, Color{1, 1, 1, 1}, kHazardOrder + 3, 0.25f, Color::hex(0x2a2d33));
    saw.setVerticalGradient(Color::hex(0xe9edf2), Color::hex(0x8d949e));
    GameObject& disc1 = child(e, blade, "Disc");
    disc(disc1, radius * 0.72f, Color::hex(0xb9c0ca), kHazardOrder + 4, 0.2f, Color::hex(0x6b727c));
    for (int i = 0; i < 4; ++i) {
        // The added 45 puts the four vents at 45, 135, 225 and 315 degrees.
        GameObject& hole = child(e, blade, "Vent", kes::rotate2({radius * 0.45f, 0}, 90.0f * float(i) + 45));
        disc(hole, radius * 0.11f, Color::hex(0x4a4f57), kHazardOrder + 5);
    }
    GameObject& hub = child(e, blade, "Hub");
    disc(hub, radius * 0.2f, Color::hex(0xd9342b), kHazardOrder + 7, 0.25f, Color::hex(0x5c0d10));
    GameObject& glint = child(e, blade, "Glint", {-radius * 0.35f, radius * 0.35f});
    shape(glint, ellipse({0, 0}, radius * 0.22f, radius * 0.08f, 12), Color{1, 1, 1, 0.5f}, kHazardOrder + 5)
        .transform()
        .setLocalRotation(kes::Quat::axisAngle({0, 0, 1}, 45));
    return set;
}

GameObject& makeSpaceship(kes::Engine& e, GameObject& parent, Vec2 localPos) {
    GameObject& holder = child(e, parent, "SpaceshipSlot", localPos);
    holder.tag = "spaceship";
    holder.layer = kDeadlyLayer;
    GameObject& ship = child(e, holder, "Spaceship");
    // Holder and ship carry the same tag, so a lookup by tag can return either of them.
    ship.tag = "spaceship";

    // Child 0: the burst shown when the ship hits the vehicle.
    GameObject& burst = child(e, ship, "HitEffect", {0, -1});
    {
        std::vector<Vec2> star;
        // Points alternate every 15 degrees between an inner radius of 5.5 and an outer one. The
        // outer radius is 10 when i divides by 4 and 13 otherwise, so long and short rays take
        // turns.
        for (int i = 0; i < 24; ++i)
            star.push_back(kes::rotate2({i % 2 ? 5.5f : 13.0f - 3.0f * float(i % 4 == 0), 0}, 15.0f * float(i)));
        shape(burst, star, Color::hex(0xffb020), kPickupOrder + 5, 0.3f, Color::hex(0xb23c0b));
        GameObject& core = child(e, burst, "Core");
        disc(core, 5, Color::hex(0xfff1a6), kPickupOrder + 6);
        auto& sparks = burst.addComponent<kes::ParticleEmitter>();
        sparks.emissionRate = 60;
        sparks.lifetime = 0.7f;
        sparks.startSpeed = 18;
        sparks.spreadAngle = 180;
        sparks.startSize = 1.4f;
        sparks.endSize = 0.2f;
        sparks.gravity = {0, -20};
        sparks.startColor = Color::hex(0xffd04a);
        sparks.sortingOrder = kPickupOrder + 7;
    }
    // Hidden until a hit. The burst was created before the ship's other children so that it is
    // child 0; add new children after this point to keep that index.
    burst.setActive(false);

    auto& rb = ship.addComponent<kes::Rigidbody2D>();
    // A kinematic body is not moved by gravity or by what hits it, so the ship holds its height
    // until code moves it.
    rb.setBodyType(kes::BodyType2D::Kinematic);
    rb.setMass(20);
    // Two colliders approximate the outline: a flat box for the saucer and a circle raised by 2.2
    // for the dome.
    auto& hull = ship.addComponent<kes::BoxCollider2D>();
    hull.setSize({22, 4.5f});
    auto& dome = ship.addComponent<kes::CircleCollider2D>();
    dome.setRadius(4.6f);
    dome.setOffset({0, 2.2f});
    // Its hum, off until `abc` switches it on.
    auto& hum = ship.addComponent<kes::AudioSource>(gameSound("magnet"), true, true);
    hum.setVolume(0.5f);
    hum.setEnabled(false);
    ship.addComponent<SpaceShipBehavior>();

    GameObject& beam = child(e, ship, "Beam");
    // The beam widens from 8 at the ship to 18 at its lower end, 28 further down, and the gradient
    // fades it out completely. Its order of 4 puts it behind the rest of the ship.
    auto& b = shape(beam, {{-4, -2}, {4, -2}, {9, -30}, {-9, -30}}, Color{1, 1, 1, 1}, kHazardOrder - 2);
    b.setVerticalGradient(Color::hex(0xb8ff9a, 0.35f), Color::hex(0xb8ff9a, 0));
    GameObject& glass = child(e, ship, "Dome", {0, 1.2f});
    // The arc from 0 to 180 degrees is the upper half only; the polygon closes along its flat
    // lower side.
    shape(glass, ellipse({0, 0}, 5, 5.2f, 24, 0, 180), Color::hex(0x9be7ff, 0.85f), kHazardOrder + 1, 0.35f,
          Color::hex(0x2a4a66));
    GameObject& pilot = child(e, glass, "Pilot", {0, 1.6f});
    disc(pilot, 1.6f, Color::hex(0x7ddc5a), kHazardOrder + 2, 0.2f, Color::hex(0x2d6b1f));
    for (float ex : {-0.6f, 0.6f}) {
        GameObject& eye = child(e, pilot, "Eye", {ex, 0.3f});
        disc(eye, 0.35f, Color::hex(0x111111), kHazardOrder + 3);
    }
    GameObject& shine = child(e, glass, "Shine", {-2, 3});
    shape(shine, ellipse({0, 0}, 1.3f, 0.6f, 12), Color{1, 1, 1, 0.6f}, kHazardOrder + 3)
        .transform()
        .setLocalRotation(kes::Quat::axisAngle({0, 0, 1}, 30));
    GameObject& saucer = child(e, ship, "Saucer");
    auto& s = shape(saucer, ellipse({0, 0}, 12, 3, 40), Color{1, 1, 1, 1}, kHazardOrder + 4, 0.4f, Color::hex(0x23262d));
    s.setVerticalGradient(Color::hex(0xdfe4ea), Color::hex(0x6c7480));
    GameObject& band = child(e, ship, "Band", {0, -0.4f});
    auto& br = band.addComponent<kes::RoundedBoxRenderer>();
    br.size = {20, 1.4f};
    br.cornerRadius = 0.7f;
    br.color = Color::hex(0x3d4452);
    br.sortingOrder = kHazardOrder + 5;
    const Color lights[] = {Color::hex(0xffe14d), Color::hex(0xff5e5e), Color::hex(0x6fe3ff)};
    for (int i = 0; i < 7; ++i) {
        // Seven lamps, 2.8 apart, run from -8.4 to 8.4, so the row is centred on the band. The
        // three colours repeat along it.
        GameObject& lamp = child(e, band, "Light", {-8.4f + 2.8f * float(i), 0});
        disc(lamp, 0.5f, lights[i % 3], kHazardOrder + 6);
    }
    GameObject& belly = child(e, ship, "Belly", {0, -2.6f});
    shape(belly, ellipse({0, 0}, 5, 1.3f, 20, 180, 360), Color::hex(0x4a5261), kHazardOrder + 3, 0.3f);
    return holder;
}

void registerPickupTemplates(kes::Engine& engine) {
    // Known to the state dump from the start, not only once a first one is placed.
    kes::detail::hookTableFor<CoinBehavior>();
    kes::detail::hookTableFor<DiamondBehavior>();
    kes::detail::hookTableFor<GemBehavior>();
    kes::detail::hookTableFor<FuelBahavior>();
    kes::detail::hookTableFor<MagnetBehavior>();
    kes::detail::hookTableFor<BladeRotarte>();
    kes::detail::hookTableFor<SpaceShipBehavior>();
    kes::detail::hookTableFor<CheckWaterCollision>();
    kes::detail::hookTableFor<TelePortalBehavior>();
    kes::detail::hookTableFor<checkpoint>();
    // The recipes below make objects without a parent at the world origin; whoever asks for one
    // has to place it.
    engine.registerTemplate("Gem", [](kes::Engine& e) -> GameObject& {
        GameObject& gem = collectible(e, nullptr, "Gem", {});
        gem.layer = kes::layers::kDefault;
        auto& rb = gem.addComponent<kes::Rigidbody2D>();
        rb.setFreezeRotation(true);
        // Continuous detection sweeps the path between physics steps, so a fast body does not pass
        // through thin ground.
        rb.setCollisionDetection(kes::CollisionDetectionMode2D::Continuous);
        // Not switched to a trigger, unlike the diamond's box: a trigger gives no solid contact,
        // and the gem carries a body of its own.
        gem.addComponent<kes::BoxCollider2D>().setSize({5, 4.5f});
        gem.addComponent<kes::AudioSource>().playOnAwake = false;
        // The member is called fuelClip here and in MagnetBehavior too, but it holds the sound of
        // the pickup in question.
        gem.addComponent<GemBehavior>().fuelClip = gameSound("gem");
        GameObject& glow = child(e, gem, "Glow");
        disc(glow, 4.2f, Color::hex(0xff7ad9, 0.25f), kPickupOrder - 1);
        diamondArt(e, gem, 5.2f, 5.0f, Color::hex(0xff9be4), Color::hex(0xe0309f), Color::hex(0x8a1468), kPickupOrder);
        return gem;
    });
    engine.registerTemplate("Magnet", [](kes::Engine& e) -> GameObject& {
        GameObject& magnet = collectible(e, nullptr, "Magnet", {});
        auto& rb = magnet.addComponent<kes::Rigidbody2D>();
        rb.setFreezeRotation(true);
        rb.setCollisionDetection(kes::CollisionDetectionMode2D::Continuous);
        magnet.addComponent<kes::BoxCollider2D>().setSize({6.4f, 6.4f});
        magnet.addComponent<kes::AudioSource>().playOnAwake = false;
        magnet.addComponent<MagnetBehavior>().fuelClip = gameSound("magnet");
        // A horseshoe opening upwards: outer arc, legs, inner arc back.
        const float R = 3.1f, r = 1.45f, leg = 1.4f, base = -0.9f;
        std::vector<Vec2> u{{-R, base + leg}};
        // The outline starts at the top of the left leg, at (-3.1, 0.5). Angles from 180 to 360
        // take it through the bottom of the outer arc to the right leg.
        for (Vec2 p : ellipse({0, base}, R, R, 20, 180, 360)) u.push_back(p);
        u.push_back({R, base + leg});
        u.push_back({r, base + leg});
        // The angles run backwards so that the inner arc returns from right to left. In the other
        // direction the outline would cross itself.
        auto inner = ellipse({0, base}, r, r, 14, 360, 180);
        u.insert(u.end(), inner.begin(), inner.end());
        u.push_back({-r, base + leg});
        GameObject& art = child(e, magnet, "MagnetArt");
        auto& body = shape(art, u, Color{1, 1, 1, 1}, kPickupOrder, 0.35f, Color::hex(0x5c0d10));
        body.setVerticalGradient(Color::hex(0xff5a4f), Color::hex(0xb3171b));
        for (float x : {-(R + r) * 0.5f, (R + r) * 0.5f}) {
            // Each tip is centred on its leg, at 2.275 to either side. It is 1.7 high and placed
            // 0.85 above the leg's end, so its lower edge touches the leg exactly.
            GameObject& tip = child(e, art, "Tip", {x, base + leg + 0.85f});
            auto& t = tip.addComponent<kes::RoundedBoxRenderer>();
            t.size = {R - r + 0.1f, 1.7f};
            t.cornerRadius = 0.2f;
            t.color = Color::hex(0xf1f3f6);
            t.bottomTint = Color::hex(0xaab1bb);
            t.outlineWidth = 0.3f;
            t.outlineColor = Color::hex(0x3a3e47);
            t.sortingOrder = kPickupOrder + 1;
        }
        for (float s : {-1.0f, 1.0f}) {
            GameObject& spark = child(e, art, "Field", {s * 4.2f, base + leg + 2.2f});
            auto& l = spark.addComponent<kes::LineRenderer>();
            l.useWorldSpace = false;
            // s mirrors the sideways steps, so one list of points draws the spark on both sides.
            l.positions = {{0, 0, 0}, {s * 0.7f, 0.8f, 0}, {s * 0.1f, 1.2f, 0}, {s * 0.9f, 2.0f, 0}};
            l.setWidth(0.3f, 0.2f);
            l.color = Color::hex(0xffe14d);
            l.sortingOrder = kPickupOrder + 1;
        }
        return magnet;
    });
    engine.registerTemplate("TelePortal", [](kes::Engine& e) -> GameObject& {
        // Created directly and not through collectible, so the portal gets no collect tween.
        GameObject& portal = e.createObject("TelePortal");
        auto& rb = portal.addComponent<kes::Rigidbody2D>();
        rb.setFreezeRotation(true);
        rb.setCollisionDetection(kes::CollisionDetectionMode2D::Continuous);
        portal.addComponent<kes::BoxCollider2D>().setSize({10, 16});
        portal.addComponent<kes::AudioSource>().playOnAwake = false;
        portal.addComponent<TelePortalBehavior>().TeleportSound = gameSound("teleport");

        GameObject& glow = child(e, portal, "Glow");
        shape(glow, ellipse({0, 0}, 7.5f, 10.5f, 40), Color::hex(0xb46bff, 0.28f), kHazardOrder - 1);
        GameObject& ring = child(e, portal, "Ring");
        auto& rr = ring.addComponent<kes::LineRenderer>();
        rr.useWorldSpace = false;
        rr.loop = true;
        // The full ellipse does not repeat its first point; the loop flag closes the ring.
        for (Vec2 p : ellipse({0, 0}, 5.4f, 8.2f, 48)) rr.positions.push_back({p, 0});
        rr.setWidth(1.3f, 1.3f);
        rr.color = Color::hex(0x8f3dff);
        // The rings are drawn in front of the vehicle, while the glow, vortex and swirl lie behind
        // it, so a vehicle seems to drive into the opening.
        rr.sortingOrder = kPickupOrder + 2;
        GameObject& inner = child(e, portal, "Inner");
        auto& ir = inner.addComponent<kes::LineRenderer>();
        ir.useWorldSpace = false;
        ir.loop = true;
        for (Vec2 p : ellipse({0, 0}, 4.6f, 7.3f, 48)) ir.positions.push_back({p, 0});
        ir.setWidth(0.45f, 0.45f);
        ir.color = Color::hex(0xf0d9ff);
        ir.sortingOrder = kPickupOrder + 3;
        GameObject& vortex = child(e, portal, "Vortex");
        auto& v = shape(vortex, ellipse({0, 0}, 4.8f, 7.6f, 40), Color{1, 1, 1, 1}, kHazardOrder);
        v.setVerticalGradient(Color::hex(0x3b1a7a, 0.9f), Color::hex(0x1a0b3d, 0.9f));
        // The swirl turns inside a squashed frame, so it reads as an oval whirlpool.
        GameObject& frame = child(e, portal, "SwirlFrame");
        // The squash has to sit on a parent of the swirl. Scaling the swirl itself would make the
        // oval turn along with it.
        frame.transform().setLocalScale({0.62f, 1, 1});
        GameObject& swirl = child(e, frame, "Swirl");
        for (int arm = 0; arm < 3; ++arm) {
            GameObject& a = child(e, swirl, "Arm");
            auto& l = a.addComponent<kes::LineRenderer>();
            l.useWorldSpace = false;
            for (int i = 0; i <= 24; ++i) {
                float t = float(i) / 24.0f;
                // Arms start 120 degrees apart and wind outwards by 260 degrees while the radius
                // grows from 0.6 to 7. Halfway, at t = 0.5, the first arm is at radius 3.8 and 130
                // degrees. Squashed by 0.62 the widest reach is 4.34, which stays inside the
                // vortex's 4.8.
                l.positions.push_back({kes::rotate2({0.6f + 6.4f * t, 0}, 120.0f * float(arm) + 260.0f * t), 0});
            }
            // The arms grow wider towards the rim while their colour fades from 0.9 to 0.2
            // opacity, so they melt into the edge.
            l.setWidth(0.25f, 0.9f);
            l.startColor = Color::hex(0xffffff, 0.9f);
            l.endColor = Color::hex(0xc59bff, 0.2f);
            l.sortingOrder = kHazardOrder + 1;
        }
        swirl.addComponent<PortalSwirl>();
        return portal;
    });
}

}  // namespace kestrava::content
