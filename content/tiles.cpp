/*
 * Turns the JSON descriptions of track tiles into checked TileDesc values, and those into game
 * objects. parseTileDescs reads and checks each entry, and calls prepare before anything asks for
 * a height; meshes, collider, water and the placing of objects all rest on height. TileGeometry
 * works out the costly shapes from a description, and the coroutine tileSteps copies them into a
 * new tile in small steps. buildTile runs these steps at once, while registerTileTemplates hands
 * them to the engine as staged builders that share one geometry per template. The order of a
 * tile's first four children is fixed: fuel holder, cap, hazard slot, stones.
 */
#include "content/tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "content/pickups_content.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/painter.h"
#include "track/ColliderCreator.h"
#include "track/MyTerrain2DGenerator.h"
#include "track/TerrainRenderer.h"
#include "runstate/layers.h"

namespace kestrava::content {

namespace {

using Json = nlohmann::json;

// Used both to check that a row fits on the tile and to place it, so the two cannot drift apart.
constexpr float kCoinSpacing = 6;
// Coins sit low over the ground: a revive drops the vehicle from just above the last one.
constexpr float kCoinLift = 3;
constexpr float kCapTop = 0.6f, kCapDepth = 4.5f;
// Also keeps x strictly rising, which height and prepare need: both divide by the distance between
// neighbouring points.
constexpr float kMinPointGap = 10;
// Sorting orders of the track's drawings: behind vehicles and pickups.
constexpr int kGroundOrder = -30, kMountainOrder = -29, kCapOrder = -28;

// Finite and of a size a float holds: every field's own range is far inside this.
bool isNum(const Json& v) { return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= 1e6; }

// Carries the place and the error text through the reading functions. fail always returns false,
// so a caller can report and leave in one statement; error belongs to the caller.
struct Reader {
    std::string where;  // "tile 7 'Rollers'"
    std::string& error;
    bool fail(const std::string& field, const std::string& what) {
        error = where + ": field '" + field + "' " + what;
        return false;
    }
};

bool readProfile(Reader& r, const Json& j, TileDesc& s) {
    if (!j.is_array() || j.size() < 2) return r.fail("profile", "needs at least two points");
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& p = j[i];
        std::string f = "profile[" + std::to_string(i) + "]";
        if (!p.is_array() || p.size() < 2 || p.size() > 3 || !isNum(p[0]) || !isNum(p[1]) ||
            (p.size() == 3 && !isNum(p[2])))
            return r.fail(f, "must be [x, dy] or [x, dy, slope]");
        ProfilePoint pt{p[0].get<float>(), p[1].get<float>()};
        if (p.size() == 3) pt.slope = p[2].get<float>();
        // Measured against the last accepted point: after x = 100 the next may be 110 or more.
        if (!s.profile.empty() && pt.x < s.profile.back().x + kMinPointGap)
            return r.fail(f, "x must be at least " + std::to_string(int(kMinPointGap)) + " past the previous point");
        s.profile.push_back(pt);
    }
    const ProfilePoint &a = s.profile.front(), &b = s.profile.back();
    // Exact comparison is fine here, as 0 and 1000 are held exactly by a float.
    if (a.x != 0 || b.x != kTileLength) return r.fail("profile", "must run from x = 0 to x = 1000");
    if (a.dy != 0 || b.dy != 0) return r.fail("profile", "must start and end at the join height (dy 0)");
    // NaN marks a slope that was not given. prepare always sets the end tangents to zero, so any
    // other slope written there would be silently ignored; it is refused instead.
    if ((!std::isnan(a.slope) && a.slope != 0) || (!std::isnan(b.slope) && b.slope != 0))
        return r.fail("profile", "must start and end level");
    return true;
}

bool readX(Reader& r, const Json& v, const std::string& field, float& out) {
    if (!isNum(v)) return r.fail(field, "must be a number");
    out = v.get<float>();
    if (out < 5 || out > kTileLength - 5) return r.fail(field, "must lie on the tile (5 to 995)");
    return true;
}

// Reads the fields in an order that matters: the name first, so that later messages can show it,
// then the profile and its tangents, because the range check and the water need heights. Name,
// profile and fuel are required, the rest may be absent.
bool readSpec(Reader& r, const Json& j, TileDesc& s) {
    if (!j.is_object()) return r.fail("(tile)", "must be an object");
    static const char* known[] = {"name", "mud", "profile", "coins", "diamonds", "stones", "fuel", "water", "hazard"};
    // Unknown keys are refused, so a misspelt optional field gives an error instead of a tile that
    // quietly lacks it.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
            std::end(known))
            return r.fail(it.key(), "is not a tile field");
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        return r.fail("name", "must be a non-empty text");
    s.name = j["name"].get<std::string>();
    r.where += " '" + s.name + "'";
    if (j.contains("mud")) {
        if (!j["mud"].is_boolean()) return r.fail("mud", "must be true or false");
        s.mud = j["mud"].get<bool>();
    }
    if (!j.contains("profile")) return r.fail("profile", "is missing");
    if (!readProfile(r, j["profile"], s)) return false;
    s.prepare();

    // Checks the finished curve at each whole unit, not just the listed points, because given
    // slopes can push it beyond them.
    for (float x = 0; x <= kTileLength; x += 1) {
        float h = s.height(x);
        if (h < kLowestSurface || h > kHighestSurface)
            return r.fail("profile", "surface leaves the height range 100..460 at x = " + std::to_string(int(x)));
    }
    if (j.contains("coins")) {
        const Json& c = j["coins"];
        if (!c.is_array()) return r.fail("coins", "must be a list");
        for (size_t i = 0; i < c.size(); ++i) {
            std::string f = "coins[" + std::to_string(i) + "]";
            const Json& e = c[i];
            // isNum is asked as well as the integer test because it limits the size to a million,
            // so the conversion to int below cannot overflow.
            if (!e.is_array() || e.size() < 3 || e.size() > 4 || !e[1].is_number_integer() || !isNum(e[1]) ||
                !e[2].is_number_integer() || !isNum(e[2]) || (e.size() == 4 && !isNum(e[3])))
                return r.fail(f, "must be [x, count, value] or [x, count, value, lift]");
            CoinRow row;
            if (!readX(r, e[0], f, row.x)) return false;
            row.count = e[1].get<int>();
            row.value = e[2].get<int>();
            if (e.size() == 4) row.lift = e[3].get<float>();
            if (row.count < 1 || row.count > 30) return r.fail(f, "count must be 1 to 30");
            if (row.value != 1 && row.value != 2 && row.value != 5 && row.value != 10)
                return r.fail(f, "value must be 1, 2, 5 or 10");
            // The last coin has to stay on the tile too: 30 coins span 29 * 6 = 174, so such a row
            // can start at 821 at the latest.
            if (row.x + float(row.count - 1) * kCoinSpacing > kTileLength - 5) return r.fail(f, "runs off the tile");
            if (row.lift < 0 || row.lift > 60) return r.fail(f, "lift must be 0 to 60");
            s.coins.push_back(row);
        }
    }
    if (j.contains("diamonds")) {
        const Json& d = j["diamonds"];
        if (!d.is_array()) return r.fail("diamonds", "must be a list");
        for (size_t i = 0; i < d.size(); ++i) {
            float x;
            if (!readX(r, d[i], "diamonds[" + std::to_string(i) + "]", x)) return false;
            s.diamonds.push_back(x);
        }
    }
    if (j.contains("stones")) {
        const Json& d = j["stones"];
        if (!d.is_array()) return r.fail("stones", "must be a list");
        for (size_t i = 0; i < d.size(); ++i) {
            std::string f = "stones[" + std::to_string(i) + "]";
            if (!d[i].is_array() || d[i].size() != 2 || !isNum(d[i][1])) return r.fail(f, "must be [x, size]");
            StoneSpot st;
            if (!readX(r, d[i][0], f, st.x)) return false;
            st.size = d[i][1].get<float>();
            if (st.size < 1 || st.size > 10) return r.fail(f, "size must be 1 to 10");
            s.stones.push_back(st);
        }
    }
    // Both spots are needed, as the tile builder always makes two markers from them.
    if (!j.contains("fuel") || !j["fuel"].is_array() || j["fuel"].size() != 2)
        return r.fail("fuel", "must list the two candidate spots");
    for (size_t i = 0; i < 2; ++i)
        if (!readX(r, j["fuel"][i], "fuel[" + std::to_string(i) + "]", s.fuel[i])) return false;
    if (j.contains("water")) {
        const Json& w = j["water"];
        if (!w.is_array() || w.size() != 2) return r.fail("water", "must be [left x, right x]");
        float x0, x1;
        if (!readX(r, w[0], "water", x0) || !readX(r, w[1], "water", x1)) return false;
        if (x1 < x0 + 10) return r.fail("water", "must be at least 10 wide");
        // Stored before pool is called, because pool takes its range from this field.
        s.water = std::make_pair(x0, x1);
        auto pool = s.pool();
        // The range given is only where to look; the pool that settles in it can be narrower, so
        // its own width and depth are checked as well.
        if (!pool || pool->depth < 2 || pool->right - pool->left < 10)
            return r.fail("water", "does not lie in a dip at least 2 deep and 10 wide");
    }
    if (j.contains("hazard")) {
        const Json& h = j["hazard"];
        if (!h.is_array() || h.empty() || !h[0].is_string()) return r.fail("hazard", "must be [kind, x, ...]");
        std::string kind = h[0].get<std::string>();
        HazardSpec hz;
        if (kind == "mountain") {
            hz.kind = HazardSpec::Kind::Mountain;
            if (h.size() != 4 || !isNum(h[2]) || !isNum(h[3]))
                return r.fail("hazard", "a mountain is [\"mountain\", x, width, height]");
            hz.width = h[2].get<float>();
            hz.height = h[3].get<float>();
            if (hz.width < 20 || hz.width > 200) return r.fail("hazard", "mountain width must be 20 to 200");
            if (hz.height < 3 || hz.height > 40) return r.fail("hazard", "mountain height must be 3 to 40");
        } else if (kind == "blade" || kind == "spaceship") {
            hz.kind = kind == "blade" ? HazardSpec::Kind::Blade : HazardSpec::Kind::Spaceship;
            if (h.size() != 2) return r.fail("hazard", "a " + kind + " is [\"" + kind + "\", x]");
        } else {
            return r.fail("hazard", "kind must be mountain, blade or spaceship");
        }
        if (!readX(r, h[1], "hazard", hz.x)) return false;
        // readX vouches for the centre alone. A mountain 200 wide at x = 90 would have its left
        // foot at -10 and is turned down here.
        if (hz.kind == HazardSpec::Kind::Mountain && (hz.x - hz.width / 2 < 0 || hz.x + hz.width / 2 > kTileLength))
            return r.fail("hazard", "mountain runs off the tile");
        s.hazard = hz;
    }
    return true;
}

}  // namespace

// Works out the slope of the curve at each profile point. It must run after the profile is filled
// and again if it changes, since height reads the stored tangents.
void TileDesc::prepare() {
    const size_t n = profile.size();
    tangents_.assign(n, 0.f);
    // The first and last tangent stay 0, so each tile starts and ends level and any two meet
    // without a kink.
    for (size_t i = 1; i + 1 < n; ++i) {
        if (!std::isnan(profile[i].slope)) {
            // A given slope is used as it is, without the limit on overshoot that the computed
            // ones have.
            tangents_[i] = profile[i].slope;
            continue;
        }
        float h0 = profile[i].x - profile[i - 1].x, h1 = profile[i + 1].x - profile[i].x;
        float d0 = (profile[i].dy - profile[i - 1].dy) / h0, d1 = (profile[i + 1].dy - profile[i].dy) / h1;
        // Zero at a crest or a valley floor, so the curve never overshoots the authored heights.
        if (d0 * d1 <= 0) continue;
        // Both chords now have the same sign and neither is zero, so the divisions are defined.
        // The weighted harmonic mean leans towards the flatter side: with equal spans and chords
        // of 0.1 and 0.3 it gives 0.15, not 0.2.
        float w0 = 2 * h1 + h0, w1 = h1 + 2 * h0;
        tangents_[i] = (w0 + w1) / (w0 / d0 + w1 / d1);
    }
}

float TileDesc::height(float x) const {
    if (profile.empty()) return kJoinHeight;
    // Beyond the tile the height of its nearer end is used.
    x = std::clamp(x, 0.f, kTileLength);
    // The search stops at the last but one point, so i + 1 is a valid index; the profile needs at
    // least two points, which readProfile demands.
    size_t i = 0;
    while (i + 2 < profile.size() && x > profile[i + 1].x) ++i;
    const ProfilePoint &a = profile[i], &b = profile[i + 1];
    float h = b.x - a.x, t = (x - a.x) / h;
    float t2 = t * t, t3 = t2 * t;
    // Without prepare the tangents count as zero: the curve still passes through the points, but
    // is level at each.
    float ma = i < tangents_.size() ? tangents_[i] : 0, mb = i + 1 < tangents_.size() ? tangents_[i + 1] : 0;
    // Cubic Hermite blend: t = 0 gives a.dy and t = 1 gives b.dy. The tangents are per unit of x
    // while t runs from 0 to 1, hence the factor h.
    float y = (2 * t3 - 3 * t2 + 1) * a.dy + (t3 - 2 * t2 + t) * h * ma + (-2 * t3 + 3 * t2) * b.dy +
              (t3 - t2) * h * mb;
    return kJoinHeight + y;
}

float TileDesc::slope(float x) const {
    const float d = 0.5f;
    // At the tile's ends the window is cut to one side, so the division uses its real width: at x
    // = 0 that is 0.5 instead of 1.
    float a = std::max(0.f, x - d), b = std::min(kTileLength, x + d);
    return (height(b) - height(a)) / (b - a);
}

std::vector<kes::Vec2> TileDesc::surface() const {
    std::vector<kes::Vec2> pts;
    const int n = int(kTileLength / kSampleStep);
    pts.reserve(size_t(n) + 1);
    // Runs up to and including n, so both ends are sampled and neighbouring tiles share their
    // border height.
    for (int i = 0; i <= n; ++i) {
        float x = float(i) * kSampleStep;
        pts.push_back({x, height(x)});
    }
    return pts;
}

std::optional<TileDesc::Pool> TileDesc::pool() const {
    if (!water) return std::nullopt;
    // The water settles at the lower rim of the range, around its lowest point.
    float lowestX = water->first;
    for (float x = water->first; x <= water->second; x += 1)
        if (height(x) < height(lowestX)) lowestX = x;
    Pool p;
    // Half a unit under the lower rim, so the water does not brim over. With rims at 240 and 236
    // and the lowest point at 225, the level is 235.5 and the depth 10.5.
    p.level = std::min(height(water->first), height(water->second)) - 0.5f;
    p.depth = p.level - height(lowestX);
    // Happens when the range holds no real dip, for example on an even slope, where the lowest
    // point is itself the lower rim.
    if (p.depth <= 0) return std::nullopt;
    // Both edges walk outwards from the lowest point in whole units until the ground reaches the
    // level or the range ends. A second hollow behind a hump that rises above the level stays dry.
    p.left = p.right = lowestX;
    while (p.left > water->first && height(p.left - 1) < p.level) p.left -= 1;
    while (p.right < water->second && height(p.right + 1) < p.level) p.right += 1;
    return p;
}

// All or nothing: out is emptied first and filled only when each entry has passed, so after a
// failure it is empty and error names the first bad field. On success error is left untouched.
bool parseTileDescs(const nlohmann::json& j, std::vector<TileDesc>& out, std::string& error) {
    out.clear();
    if (!j.is_array()) {
        error = "tile descriptions must be a list";
        return false;
    }
    std::vector<TileDesc> descs;
    for (size_t i = 0; i < j.size(); ++i) {
        Reader r{"tile " + std::to_string(i), error};
        TileDesc s;
        if (!readSpec(r, j[i], s)) return false;
        descs.push_back(std::move(s));
    }
    out = std::move(descs);
    return true;
}

// Parses the built-in descriptions on the first call and keeps them for the process. If they are
// rejected the list is empty; if there are too few, the ones that were read are still returned.
// Either way the problem is reported once.
const std::vector<TileDesc>& tileDescs() {
    static const std::vector<TileDesc> descs = [] {
        std::vector<TileDesc> out;
        std::string error;
        if (!parseTileDescs(builtinTileDescriptions(), out, error))
            error = "Tile descriptions rejected: " + error;
        else if (out.size() < size_t(kTileTemplateCount))
            error = "Only " + std::to_string(out.size()) + " tile descriptions; the track needs " +
                    std::to_string(kTileTemplateCount) + ".";
        else
            error.clear();
        if (!error.empty()) {
            // The log is used only when an engine exists; without one the message goes to stderr.
            if (kes::Engine::exists())
                kes::debugLog().error(error);
            else
                std::fprintf(stderr, "%s\n", error.c_str());
        }
        return out;
    }();
    return descs;
}

// Pads to two digits: 3 becomes Tile03, and 120 becomes Tile120.
std::string tileTemplateName(int index) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Tile%02d", index);
    return buf;
}

namespace {

// Rows of the ground fill below each surface sample: depth under the surface and shade.
struct FillRow {
    float depth, shade;
};
constexpr FillRow kFillRows[] = {{0, 0}, {10, 0.22f}, {55, 0.62f}};

// How far the surface collider may stray from the drawn surface, world units:
// under a pixel at the game's zoom and far below what a wheel can feel, and it
// spares the physics world half the segments (each one a broad-phase entry to
// add when the tile is laid and remove when it goes).
constexpr float kColliderTolerance = 0.1f;

// The surface without the points that lie on the line between their neighbours
// (Douglas-Peucker); the ends stay, so tiles still join exactly.
std::vector<kes::Vec2> colliderPath(const std::vector<kes::Vec2>& top) {
    if (top.size() < 3) return top;
    std::vector<char> keep(top.size(), 0);
    keep.front() = keep.back() = 1;
    // Spans still to be checked, kept on a list of its own instead of recursing, so a long surface
    // cannot exhaust the call stack.
    std::vector<std::pair<size_t, size_t>> spans{{0, top.size() - 1}};
    while (!spans.empty()) {
        auto [a, b] = spans.back();
        spans.pop_back();
        const kes::Vec2 d = top[b] - top[a];
        const float len = d.length();
        float worst = 0;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            const kes::Vec2 e = top[i] - top[a];
            // Distance of the point from the line through the span's ends: the cross product is
            // the parallelogram's area, and dividing by the base gives its height. x rises along
            // the surface, so len is not zero.
            const float off = std::fabs(d.x * e.y - d.y * e.x) / len;
            if (off > worst) worst = off, at = i;
        }
        // Two neighbouring points have nothing between them, leave worst at 0 and end here. Past
        // this test at lies strictly inside the span, so both halves are shorter and the loop
        // ends.
        if (worst <= kColliderTolerance) continue;
        keep[at] = 1;
        spans.push_back({a, at});
        spans.push_back({at, b});
    }
    std::vector<kes::Vec2> out;
    for (size_t i = 0; i < top.size(); ++i)
        if (keep[i]) out.push_back(top[i]);
    return out;
}

// A drawn mesh of the tile: its vertices, their shades and the triangles.
struct TileMesh {
    std::vector<kes::Vec2> vertices;
    std::vector<float> shade;
    std::vector<int> triangles;

    // Copies the arrays, so the shared mesh stays intact for the next tile.
    void applyTo(TerrainRenderer& r) const {
        r.vertices = vertices;
        r.shade = shade;
        r.triangles = triangles;
    }
};

TileMesh groundMesh(const std::vector<kes::Vec2>& top) {
    TileMesh m;
    // One row for each entry of kFillRows and one more for the bottom edge, four in all.
    const size_t cols = top.size(), rows = std::size(kFillRows) + 1;
    m.vertices.reserve(cols * rows);
    m.shade.reserve(cols * rows);
    for (const kes::Vec2& p : top) {
        for (const FillRow& row : kFillRows) {
            // Held at least one unit above the bottom, so that on low ground the deep rows do not
            // sink past the last one and turn triangles over.
            m.vertices.push_back({p.x, std::max(p.y - row.depth, kGroundBottom + 1)});
            m.shade.push_back(row.shade);
        }
        m.vertices.push_back({p.x, kGroundBottom});
        m.shade.push_back(1);
    }
    for (size_t c = 0; c + 1 < cols; ++c)
        for (size_t k = 0; k + 1 < rows; ++k) {
            // Vertices are stored column by column. For c = 0 and k = 0 the corners are a = 0, b =
            // 1, d = 4, e = 5, giving the triangles 0, 1, 5 and 0, 5, 4.
            int a = int(c * rows + k), b = int(c * rows + k + 1), d = int((c + 1) * rows + k),
                e = int((c + 1) * rows + k + 1);
            m.triangles.insert(m.triangles.end(), {a, b, e, a, e, d});
        }
    return m;
}

// The cap strip as one closed outline: the top left to right, then its underside back.
TileMesh capMesh(const std::vector<kes::Vec2>& top) {
    TileMesh m;
    const int n = int(top.size());
    for (const kes::Vec2& p : top) {
        m.vertices.push_back({p.x, p.y + kCapTop});
        m.shade.push_back(0);
    }
    for (int i = n - 1; i >= 0; --i) {
        m.vertices.push_back({top[size_t(i)].x, top[size_t(i)].y - kCapDepth});
        m.shade.push_back(1);
    }
    // The underside was stored from right to left, so its index runs backwards: with n = 3, top
    // point 0 lies over vertex 5 and top point 2 over vertex 3.
    auto under = [n](int i) { return 2 * n - 1 - i; };
    for (int i = 0; i + 1 < n; ++i) m.triangles.insert(m.triangles.end(), {i, under(i), under(i + 1), i, under(i + 1), i + 1});
    return m;
}

TileMesh mountainMesh(const TileDesc& s) {
    TileMesh m;
    const HazardSpec& hz = s.hazard;
    // About one step per 4 units, but never under 8: a width of 20 gets 8 steps and one of 200
    // gets 50.
    const int steps = std::max(8, int(hz.width / 4));
    for (int i = 0; i <= steps; ++i) {
        float t = float(i) / float(steps), x = hz.x - hz.width / 2 + t * hz.width;
        // A rounded hump with a flattened top, so it can be driven over with speed. The
        // sine of a float pi is a hair below zero, and its power would be NaN at the far foot.
        float bump = std::pow(std::max(0.f, std::sin(kes::kPi * t)), 1.6f);
        m.vertices.push_back({x, s.height(x) + hz.height * bump});
        m.shade.push_back(0);
    }
    for (int i = steps; i >= 0; --i) {
        float x = hz.x - hz.width / 2 + float(i) / float(steps) * hz.width;
        // The base follows the ground 3 units under it, so no gap opens between mountain and
        // surface on a slope.
        m.vertices.push_back({x, s.height(x) - 3});
        m.shade.push_back(0.5f);
    }
    m.triangles = kes::triangulate(m.vertices);
    return m;
}

/// What a tile's look and ground depend on, from its description alone: made
/// once per template and shared by every clone, so laying a tile only copies it.
struct TileGeometry {
    // top has to be declared before collider, ground and cap: members are initialised in
    // declaration order, and those are built from it.
    std::vector<kes::Vec2> top, collider;
    TileMesh ground, cap, mountain;

    explicit TileGeometry(const TileDesc& s)
        : top(s.surface()), collider(colliderPath(top)), ground(groundMesh(top)), cap(capMesh(top)) {
        // For other hazards the mesh stays empty, and tileSteps does not touch it.
        if (s.hazard.kind == HazardSpec::Kind::Mountain) mountain = mountainMesh(s);
    }
};

kes::GameObject& buildMountain(kes::Engine& e, kes::GameObject& tile, const TileMesh& mesh) {
    auto& m = e.createObject("Mountain", &tile);
    m.tag = "Ground";
    m.layer = kTrackLayer;
    auto& r = m.addComponent<TerrainRenderer>();
    r.sortingOrder = kMountainOrder;
    mesh.applyTo(r);
    r.featherEdge = true;
    r.feather = true;
    m.addComponent<ColliderCreator>();
    return m;
}

// Coins and stones per build step: a parked tile is built a few objects a frame.
constexpr int kCoinsPerStep = 4;
constexpr size_t kStonesPerStep = 3;

// The tile in build steps; its pauses change nothing in what it builds.
kes::BuildSteps tileSteps(kes::Engine& e, const TileDesc& s, const TileGeometry& geo, std::string name) {
    // s and geo are references that are used again after each pause, so both must outlive the
    // whole build, not just the first step. The name is taken by value, so the coroutine keeps its
    // own copy.
    auto& root = e.createObject(std::move(name));
    root.layer = kTrackLayer;
    if (s.mud) root.tag = "Ground";

    auto& ground = root.addComponent<TerrainRenderer>();
    ground.sortingOrder = kGroundOrder;
    geo.ground.applyTo(ground);
    // Solid from above only: nothing drives under the ground, and one chain
    // instead of two halves what the physics world has to add and remove.
    auto& edge = root.addComponent<kes::EdgeCollider2D>();
    // Uses the thinned path, while the drawing keeps every sample.
    edge.setPoints(geo.collider);
    edge.setOneSided(true);
    edge.setFriction(1);
    co_yield kes::nextStep;

    // Child 0: the fuel holder with its hidden can and two candidate spots.
    auto& holder = e.createObject("FuelHolder", &root);
    // Can and markers share this, so the can starts exactly on the first spot, 5 above the ground.
    auto spot = [&](float x) { return kes::Vec2{x, s.height(x) + 5}; };
    auto& can = makeFuelCan(e, holder, spot(s.fuel[0]));
    can.setActive(false);
    for (int k = 0; k < 2; ++k) {
        auto& p = e.createObject("FuelSpot" + std::to_string(k + 1), &holder);
        p.transform().setLocalPosition(kes::Vec3(spot(s.fuel[k])));
    }

    // Child 1: the cap.
    auto& cap = e.createObject("Cap", &root);
    auto& capR = cap.addComponent<TerrainRenderer>();
    capR.sortingOrder = kCapOrder;
    geo.cap.applyTo(capR);
    capR.feather = true;
    co_yield kes::nextStep;

    // Child 2: the hazard slot, hidden until its mode is on.
    kes::GameObject* slot = nullptr;
    switch (s.hazard.kind) {
        case HazardSpec::Kind::Mountain: slot = &buildMountain(e, root, geo.mountain); break;
        case HazardSpec::Kind::Blade: slot = &makeBladeSet(e, root, {s.hazard.x, s.height(s.hazard.x)}); break;
        case HazardSpec::Kind::Spaceship:
            slot = &makeSpaceship(e, root, {s.hazard.x, s.height(s.hazard.x) + 45});
            break;
        // An empty object is made even without a hazard, so the slot remains child 2 and the
        // stones child 3.
        case HazardSpec::Kind::None: slot = &e.createObject("HazardSlot", &root); break;
    }
    slot->setActive(false);
    if (s.hazard.kind != HazardSpec::Kind::None) co_yield kes::nextStep;

    // Child 3: the stone set.
    auto& stones = e.createObject("Stones", &root);
    for (size_t i = 0; i < s.stones.size(); ++i) {
        // Pauses before the fourth stone, the seventh and so on, but not before the first.
        if (i > 0 && i % kStonesPerStep == 0) co_yield kes::nextStep;
        const StoneSpot& st = s.stones[i];
        // The lambda refers to s, so it is bound by the same lifetime as the build itself.
        makeStone(e, stones, {st.x, s.height(st.x)}, st.size, [&s](float x) { return s.height(x); });
    }
    stones.setActive(false);

    int made = 0;
    for (const CoinRow& row : s.coins)
        for (int i = 0; i < row.count; ++i) {
            // made counts across rows, so many short rows are spread over steps as evenly as one
            // long one. The first coin pauses too, which sets it apart from the stones.
            if (made++ % kCoinsPerStep == 0) co_yield kes::nextStep;
            float x = row.x + float(i) * kCoinSpacing;
            // A lone coin is put at the middle of the arc and so gets the full lift; this also
            // avoids dividing by zero.
            float t = row.count > 1 ? float(i) / float(row.count - 1) : 0.5f;
            // The lift follows half a sine: five coins with a lift of 20 rise by 0, 14.1, 20, 14.1
            // and 0 on top of the basic 3.
            makeCoin(e, root, {x, s.height(x) + kCoinLift + row.lift * std::sin(kes::kPi * t)}, row.value);
        }
    co_yield kes::nextStep;
    for (float x : s.diamonds) makeDiamond(e, root, {x, s.height(x) + 8});
    if (auto pool = s.pool()) makeWaterPool(e, root, {pool->left, pool->level}, pool->right - pool->left, pool->depth);
    co_return root;
}

}  // namespace

// Builds a whole tile in one go. geo may be local because finish runs every step before this
// function returns; the steps must not be kept for later.
kes::GameObject& buildTile(kes::Engine& engine, const TileDesc& desc, const std::string& name) {
    const TileGeometry geo(desc);
    return tileSteps(engine, desc, geo, name).finish();
}

void registerTileTemplates(kes::Engine& engine) {
    // Built on first use and kept for the process: the descriptions never change.
    static std::vector<std::unique_ptr<TileGeometry>> geometry(tileDescs().size());
    const auto& descs = tileDescs();
    for (size_t i = 0; i < descs.size(); ++i) {
        // This pointer stays valid because tileDescs returns a static list that is not changed
        // after it is made.
        const TileDesc* desc = &descs[i];
        std::string name = tileTemplateName(int(i));
        // The builder is called after this loop has moved on, so it holds its own copies of
        // pointer, index and name.
        engine.registerTemplate(name, kes::StagedTemplateBuilder([desc, i, name](kes::Engine& e) {
            // The first build of a template pays for its geometry, later ones reuse it. The
            // unique_ptr keeps its address fixed while a paused build still refers to it.
            if (!geometry[i]) geometry[i] = std::make_unique<TileGeometry>(*desc);
            return tileSteps(e, *desc, *geometry[i], name);
        }));
    }
}

}  // namespace kestrava::content
