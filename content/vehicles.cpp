/*
 * Reads a JSON list of vehicles into checked VehicleSpec records and builds game objects from
 * them: drivable vehicles with physics, and plain looks for display. Each record starts as a
 * complete default, and a Reader overwrites its values only after they pass their checks, so a
 * rejected value stays out of the record. The finished table is made once, on first use, and is
 * then shared by the template and look builders. The drawing helpers serve both kinds of object,
 * so a change to them shows in driven vehicles and in previews alike.
 */
#include "content/vehicles.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <nlohmann/json.hpp>

#include "content/sounds.h"
#include "engine/audio/audio.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "vehicle/DetectCollision.h"
#include "vehicle/ExplosionForce2D.h"
#include "vehicle/VehicleSimpleControl.h"
#include "runstate/layers.h"

namespace kestrava::content {

using namespace kes;
using Json = nlohmann::json;

namespace {

// These two are the fixed palette behind the part colours "light" and "dark"; the other named
// colours come from the vehicle itself.
constexpr Color kLight = Color::hex(0xfff3b0);
constexpr Color kDark = Color::hex(0x1e1e24);
constexpr Color kOutline = Color::hex(0x15151c);
// A wreck throws its parts a body length up, not out of sight.
constexpr float kWreckThrust = 18;

// Every point of a vehicle lies this close to its body's origin: the size the
// physics layer and the painter are built for (the largest vehicle spans about 50).
constexpr double kMaxExtent = 60;
constexpr double kMaxWheelRadius = 15;
// Outlines have their own limit, half of what a drawn part may hold, because the hull also becomes
// a collider while parts are only drawn.
constexpr size_t kMaxHullPoints = 32;
constexpr size_t kMaxPartPoints = 64;
// Points closer than this are one point to the physics layer.
constexpr float kMinPointGap = 0.05f;

// Must list every key that readVehicle reads: a key missing here is reported as unknown even when
// it is read correctly.
const std::set<std::string> kVehicleFields = {
    "title", "paint", "trim", "glass", "tyre", "rim", "hull", "parts", "wheels", "front", "back", "com", "exhaust",
    "maxSpeed", "aceleration", "breakForce", "reverse", "reverseMaxSpeed", "torqueforce", "torqueforce1",
    "VehicleGravityForce", "VehicleMass", "dampingRatio", "frequency", "wheelMass", "wheelGravityScale", "grip",
    "bounce"};
// One colour key and four shape keys. A new shape needs its key here, a branch in readVehicle and
// a case in buildParts.
const std::set<std::string> kPartFields = {"c", "p", "bar", "dot", "belt"};

// Both bounds are inclusive, and a value that is not a number counts as out of range, so callers
// need no type check of their own.
bool finiteWithin(const Json& v, double lo, double hi) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && d >= lo && d <= hi;
}

// Each segment must have its ends strictly on opposite sides of the other's line. A segment that
// only touches the other, or lies along it, gives a zero side and does not count as crossing. For
// (0,0)-(2,2) against (0,2)-(2,0) both pairs of signs differ, so they cross.
bool segmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    auto side = [](Vec2 p, Vec2 q, Vec2 r) { return (q - p).cross(r - p); };
    const float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// What is wrong with an outline as a physics shape, or empty.
std::string outlineFault(const std::vector<Vec2>& p) {
    const size_t n = p.size();
    // The modulo brings in the closing edge, so a last point that repeats the first is rejected
    // too; outlines are written without the closing point.
    for (size_t i = 0; i < n; ++i)
        if ((p[(i + 1) % n] - p[i]).length() < kMinPointGap)
            return "has points " + std::to_string(i) + " and " + std::to_string((i + 1) % n) + " in one place";
    // Edge i runs from point i to point i + 1. The partner starts at i + 2 because adjacent edges
    // share a point. With four points only the pairs 0,2 and 1,3 are tested, and a triangle has no
    // pair at all.
    for (size_t i = 0; i < n; ++i)
        for (size_t k = i + 2; k < n; ++k) {
            if (i == 0 && k == n - 1) continue;  // neighbours through the closing edge
            if (segmentsCross(p[i], p[i + 1], p[k], p[(k + 1) % n]))
                return "crosses itself (edges " + std::to_string(i) + " and " + std::to_string(k) + ")";
        }
    return "";
}

// Checks the fields of one JSON entry. A method that fails adds a message and leaves its output as
// it was, which is how defaults survive bad data. It keeps references to the entry and the error
// list, so both must outlive it.
struct Reader {
    const Json& entry;
    std::string who;
    std::vector<std::string>& errors;

    void fail(const std::string& field, const std::string& what) {
        errors.push_back(who + ": field \"" + field + "\" " + what);
    }

    // The output changes only on the last line, after the type, the range and, for integers,
    // wholeness have passed.
    template <class T>
    void number(const char* field, T& out, double lo, double hi) {
        auto it = entry.find(field);
        if (it == entry.end() || !it->is_number()) {
            fail(field, it == entry.end() ? "is missing" : "is not a number");
            return;
        }
        const double v = it->get<double>();
        // The range test has to come before the cast at the end, since converting a double that
        // does not fit an integer type is undefined.
        if (!std::isfinite(v) || v < lo || v > hi) {
            fail(field, "is " + it->dump() + ", outside " + Json(lo).dump() + ".." + Json(hi).dump());
            return;
        }
        // For integer fields 3.0 passes and 3.5 is refused, rather than being cut to 3 unnoticed.
        if constexpr (std::is_integral_v<T>) {
            if (v != std::floor(v)) {
                fail(field, "must be a whole number");
                return;
            }
        }
        out = T(v);
    }

    void flag(const char* field, bool& out) {
        auto it = entry.find(field);
        if (it == entry.end() || !it->is_boolean()) {
            fail(field, it == entry.end() ? "is missing" : "is not true or false");
            return;
        }
        out = it->get<bool>();
    }

    bool hexColor(const std::string& s, Color& out) {
        // The length is tested first, so reading s[0] is valid for any text.
        if (s.size() != 7 || s[0] != '#') return false;
        // std::stoul throws on text without digits and stops quietly at a stray character, so all
        // six characters are checked beforehand. The cast to unsigned char is needed because
        // std::isxdigit is undefined for negative values.
        for (size_t i = 1; i < 7; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        out = Color::hex(uint32_t(std::stoul(s.substr(1), nullptr, 16)));
        return true;
    }

    void color(const char* field, Color& out) {
        auto it = entry.find(field);
        if (it == entry.end() || !it->is_string() || !hexColor(it->get<std::string>(), out))
            fail(field, "must be a colour written #rrggbb");
    }

    // Flat x,y list of `minPoints` to `maxPoints` points, each within kMaxExtent of the origin.
    bool points(const Json& j, const std::string& field, std::vector<Vec2>& out, size_t minPoints,
                size_t maxPoints = kMaxPartPoints) {
        // The list is flat, so its length is twice the number of points: a hull of 3 to 32 points
        // has 6 to 64 numbers. An odd length is refused here, which lets the loop below read j[i +
        // 1] freely.
        if (!j.is_array() || j.size() % 2 != 0 || j.size() < 2 * minPoints || j.size() > 2 * maxPoints) {
            fail(field, "must be a flat list of " + std::to_string(minPoints) + " to " + std::to_string(maxPoints) +
                            " x,y pairs");
            return false;
        }
        // Points gather in a local list so that a bad point halfway through leaves the caller's
        // list whole.
        std::vector<Vec2> pts;
        for (size_t i = 0; i < j.size(); i += 2) {
            if (!j[i].is_number() || !j[i + 1].is_number()) {
                fail(field, "holds something that is not a number");
                return false;
            }
            if (!finiteWithin(j[i], -kMaxExtent, kMaxExtent) || !finiteWithin(j[i + 1], -kMaxExtent, kMaxExtent)) {
                fail(field, "point " + std::to_string(i / 2) + " lies outside -" + Json(kMaxExtent).dump() + ".." +
                                Json(kMaxExtent).dump());
                return false;
            }
            pts.push_back({j[i].get<float>(), j[i + 1].get<float>()});
        }
        out = std::move(pts);
        return true;
    }

    // A size inside a list: finite, above `lo` (exclusive) and at most `hi`.
    bool size(const Json& v, const std::string& field, const char* what, double lo, double hi) {
        // finiteWithin lets `lo` itself through; the second test shuts it out, so a width of 0
        // fails where the lower bound is 0.
        if (finiteWithin(v, lo, hi) && v.get<double>() > lo) return true;
        fail(field, std::string("needs a ") + what + " above " + Json(lo).dump() + " and at most " + Json(hi).dump());
        return false;
    }
};

float polygonArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += p[i].cross(p[(i + 1) % p.size()]);
    return a * 0.5f;
}

// The starting point for each record and the whole record for an entry that is missing or not an
// object. It has to be a buildable vehicle by itself, with a proper hull and at least two wheels,
// because later checks rely on those.
VehicleSpec defaultSpec() {
    VehicleSpec s;
    s.title = "Vehicle";
    s.paint = Color::hex(0xcc3333);
    s.trim = kDark;
    s.glass = Color::hex(0xa0d0f0);
    s.tyre = kDark;
    s.rim = Color::hex(0xcccccc);
    s.hull = {{-9, -2}, {9, -2}, {9, 2}, {-9, 2}};
    s.wheels = {{{-6.5f, -3}, 3}, {{6.5f, -3}, 3}};
    s.com = {0, -1.5f};
    s.exhaust = {-9.5f, 0};
    s.drive.maxSpeed = 34;
    s.drive.aceleration = 0.45f;
    s.drive.breakForce = 1;
    s.drive.reverseMaxSpeed = 12;
    s.drive.VehicleGravityForce = 3;
    s.drive.VehicleMass = 14;
    s.drive.wheelOptions = {1.3f, 3.5f, 6.5f, 3};
    s.torqueforce = s.torqueforce1 = 3000;
    return s;
}

// Fills one spec, collecting errors instead of stopping at the first. The reading order matters:
// colours come before parts, which copy them; the hull and wheels before the centre of mass, which
// is tested against them; and the wheel mass before the body mass limit.
VehicleSpec readVehicle(const Json& e, int n, std::vector<std::string>& errors) {
    VehicleSpec s = defaultSpec();
    std::string title = "vehicle " + std::to_string(n);
    // Indexing a const JSON object with a missing key is undefined, so contains() comes first. The
    // title goes into the messages beside the index, which counts from 0.
    if (e.is_object() && e.contains("title") && e["title"].is_string()) title += " (" + e["title"].get<std::string>() + ")";
    if (!e.is_object()) {
        errors.push_back(title + ": is not an object");
        return s;
    }
    Reader r{e, title, errors};
    if (e.contains("title") && e["title"].is_string())
        s.title = e["title"].get<std::string>();
    else
        r.fail("title", "must be a text");
    r.color("paint", s.paint);
    r.color("trim", s.trim);
    r.color("glass", s.glass);
    r.color("tyre", s.tyre);
    r.color("rim", s.rim);

    // An unknown key is reported but changes nothing else. This catches a misspelt optional field
    // such as "bounce", whose absence would otherwise pass without a word.
    for (auto it = e.begin(); it != e.end(); ++it)
        if (!kVehicleFields.count(it.key())) r.fail(it.key(), "is not a vehicle field");

    if (auto it = e.find("hull"); it == e.end())
        r.fail("hull", "is missing");
    else if (std::vector<Vec2> hull; r.points(*it, "hull", hull, 3, kMaxHullPoints)) {
        // The absolute value accepts either winding. An outline whose loops cancel out is caught
        // here before the crossing test gets to it.
        if (std::fabs(polygonArea(hull)) < 1)
            r.fail("hull", "encloses no area");
        else if (std::string why = outlineFault(hull); !why.empty())
            r.fail("hull", why);
        else
            s.hull = std::move(hull);
    }

    // Parts are optional. A broken part is skipped and the rest are kept, so an index in s.parts
    // can be lower than the one in an error message.
    if (auto it = e.find("parts"); it != e.end()) {
        if (!it->is_array()) r.fail("parts", "must be a list");
        // The array test is repeated in the condition because the code goes on after reporting a
        // value that is not a list; the loop then runs zero times.
        for (size_t i = 0; it->is_array() && i < it->size(); ++i) {
            const Json& pj = (*it)[i];
            const std::string field = "parts[" + std::to_string(i) + "]";
            VehiclePart part;
            if (pj.is_object())
                for (auto f = pj.begin(); f != pj.end(); ++f)
                    if (!kPartFields.count(f.key())) r.fail(field + "." + f.key(), "is not a part field");
            // A part that is not an object has no colour to offer and is dropped by the chain
            // below, so the shape branches can treat pj as an object.
            std::string c = pj.is_object() && pj.contains("c") && pj["c"].is_string() ? pj["c"].get<std::string>() : "";
            // Named colours are copied now, not looked up when drawing, so a later change to
            // s.paint would not reach the parts.
            if (c == "paint") part.color = s.paint;
            else if (c == "trim") part.color = s.trim;
            else if (c == "glass") part.color = s.glass;
            else if (c == "light") part.color = kLight;
            else if (c == "dark") part.color = kDark;
            else if (!r.hexColor(c, part.color)) {
                r.fail(field + ".c", "must be #rrggbb or one of paint, trim, glass, light, dark");
                continue;
            }
            std::vector<Vec2> pts;
            // The first key found decides the shape, in the order p, bar, dot, belt; a part
            // holding two of them uses the earlier one.
            if (pj.contains("p")) {
                if (!r.points(pj["p"], field + ".p", pts, 3)) continue;
                part.kind = VehiclePart::Kind::Polygon;
                part.points = pts;
            } else if (pj.contains("bar")) {
                const Json& b = pj["bar"];
                // The length is tested before the iterator moves four places on. The first four
                // numbers then pass through points() as two points, leaving the fifth as the
                // width.
                if (!b.is_array() || b.size() != 5 || !r.points(Json(std::vector<Json>(b.begin(), b.begin() + 4)),
                                                                  field + ".bar", pts, 2)) {
                    if (b.is_array() && b.size() != 5) r.fail(field + ".bar", "must be x1,y1,x2,y2,width");
                    continue;
                }
                if (!r.size(b[4], field + ".bar", "width", 0, 10)) continue;
                part.kind = VehiclePart::Kind::Bar;
                part.points = pts;
                part.size = b[4].get<float>();
            } else if (pj.contains("dot")) {
                const Json& d = pj["dot"];
                if (!d.is_array() || d.size() != 3) {
                    r.fail(field + ".dot", "must be x,y,radius with a positive radius");
                    continue;
                }
                if (!r.points(Json::array({d[0], d[1]}), field + ".dot", pts, 1) ||
                    !r.size(d[2], field + ".dot", "radius", 0, 20))
                    continue;
                part.kind = VehiclePart::Kind::Dot;
                part.center = {d[0].get<float>(), d[1].get<float>()};
                part.size = d[2].get<float>();
            } else if (pj.contains("belt")) {
                const Json& b = pj["belt"];
                bool ok = b.is_array() && b.size() == 6;
                for (size_t k = 0; ok && k < 6; ++k) ok = b[k].is_number();
                if (!ok) {
                    r.fail(field + ".belt", "must be x,y,width,height,corner,line with a positive size");
                    continue;
                }
                if (!r.points(Json::array({b[0], b[1]}), field + ".belt", pts, 1) ||
                    !r.size(b[2], field + ".belt", "width", 0, 2 * kMaxExtent) ||
                    !r.size(b[3], field + ".belt", "height", 0, 2 * kMaxExtent))
                    continue;
                // Corner and line may be 0, unlike width and height, so they use the inclusive
                // test instead of size().
                if (!finiteWithin(b[4], 0, kMaxExtent) || !finiteWithin(b[5], 0, 10)) {
                    r.fail(field + ".belt", "needs a corner of 0 to " + Json(kMaxExtent).dump() + " and a line of 0 to 10");
                    continue;
                }
                part.kind = VehiclePart::Kind::Belt;
                part.center = {b[0].get<float>(), b[1].get<float>()};
                part.extent = {b[2].get<float>(), b[3].get<float>()};
                // The corner radius travels in the x of a single point, and the outline width in
                // `size`. buildParts unpacks them the same way, so the two places must change
                // together.
                part.points = {{b[4].get<float>(), 0}};
                part.size = b[5].get<float>();
            } else {
                r.fail(field, "must hold one of p, bar, dot or belt");
                continue;
            }
            s.parts.push_back(std::move(part));
        }
    }

    // At least two wheels are needed because front and back must name different ones.
    if (auto it = e.find("wheels"); it == e.end() || !it->is_array() || it->size() < 2) {
        r.fail("wheels", "must list at least two wheels as x,y,radius");
    } else {
        std::vector<WheelSpec> wheels;
        bool ok = true;
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& w = (*it)[i];
            const std::string field = "wheels[" + std::to_string(i) + "]";
            std::vector<Vec2> at;
            if (!w.is_array() || w.size() != 3 || !w[2].is_number()) {
                r.fail(field, "must be x,y,radius with a radius above 0.2");
                ok = false;
                continue;
            }
            if (!r.points(Json::array({w[0], w[1]}), field, at, 1) ||
                !r.size(w[2], field, "radius", 0.2, kMaxWheelRadius)) {
                ok = false;
                continue;
            }
            wheels.push_back({{w[0].get<float>(), w[1].get<float>()}, w[2].get<float>()});
        }
        // The list is taken whole or not at all. Leaving out one bad wheel would shift the indices
        // after it, and front and back would point at other wheels.
        if (ok) s.wheels = std::move(wheels);
    }
    // Counts the wheels that were kept, not those in the JSON: after a rejected list the two
    // default wheels set the range, and only 0 and 1 pass.
    const double lastWheel = double(s.wheels.size()) - 1;
    r.number("front", s.front, 0, lastWheel);
    r.number("back", s.back, 0, lastWheel);
    if (s.front == s.back) {
        r.fail("front", "must name another wheel than \"back\"");
        // Wheels 0 and 1 both exist, so one of them is always free: back 0 gives front 1, and any
        // other back gives front 0.
        s.front = s.back == 0 ? 1 : 0;
    }
    if (auto it = e.find("com"); it != e.end()) {
        std::vector<Vec2> p;
        if (r.points(*it, "com", p, 1, 1)) {
            // Inside the box of the hull and the wheels: a raised body may carry its weight low, between the wheels.
            Vec2 lo = s.hull[0], hi = s.hull[0];
            auto grow = [&](Vec2 a, float r) {
                lo = {std::min(lo.x, a.x - r), std::min(lo.y, a.y - r)};
                hi = {std::max(hi.x, a.x + r), std::max(hi.y, a.y + r)};
            };
            // Hull points count as bare points, wheels with their full radius. For the default
            // vehicle the box runs from -9.5 to 9.5 in x and from -6 to 2 in y, although the hull
            // itself ends at -2.
            for (Vec2 h : s.hull) grow(h, 0);
            for (const WheelSpec& w : s.wheels) grow(w.position, w.radius);
            if (p[0].x < lo.x || p[0].x > hi.x || p[0].y < lo.y || p[0].y > hi.y)
                r.fail("com", "lies outside the bounds of the hull and the wheels");
            else
                s.com = p[0];
        }
    } else {
        r.fail("com", "is missing");
    }
    if (auto it = e.find("exhaust"); it != e.end()) {
        std::vector<Vec2> p;
        // Unlike the centre of mass, the exhaust may lie outside the box of hull and wheels; the
        // default one sits half a unit behind the hull.
        if (r.points(*it, "exhaust", p, 1, 1)) s.exhaust = p[0];
    } else {
        r.fail("exhaust", "is missing");
    }

    DriveTuning& d = s.drive;
    r.number("maxSpeed", d.maxSpeed, 5, 120);
    r.number("aceleration", d.aceleration, 0.05, 5);
    r.number("breakForce", d.breakForce, 0.05, 10);
    r.flag("reverse", s.reverse);
    r.number("reverseMaxSpeed", d.reverseMaxSpeed, 0, 80);
    r.number("torqueforce", s.torqueforce, 0, 1e6);
    r.number("torqueforce1", s.torqueforce1, 0, 1e6);
    r.number("VehicleGravityForce", d.VehicleGravityForce, 1, 20);
    // Forward level 10 takes 10 off the body mass; it must stay a real mass.
    r.number("VehicleMass", d.VehicleMass, 12, 500);
    // Suspension level 10 takes 1.0 off, tyres level 10 takes 5.0 off.
    r.number("dampingRatio", d.wheelOptions.dampingRatio, 1.05, 5);
    r.number("frequency", d.wheelOptions.frequency, 0.5, 20);
    r.number("wheelMass", d.wheelOptions.mass, 5.5, 100);
    r.number("wheelGravityScale", d.wheelOptions.gravityScale, 0, 20);
    r.number("grip", s.grip, 0, 5);
    // Optional, so a missing field keeps the default without a message; if present, it is checked
    // like the others.
    if (e.contains("bounce")) r.number("bounce", s.bounce, 0, 1);
    // Box2D copes with about 10:1 between joined bodies, at every upgrade level.
    const float lightestWheel = d.wheelOptions.mass - 5;
    // The factor 10.5 leaves a little slack before the body is cut to 10 times. With a wheel mass
    // of 7 the lightest wheel is 2: a body of 21 still passes, and one of 30 is reported and
    // becomes 20.
    if (float(d.VehicleMass) > 10.5f * lightestWheel) {
        r.fail("VehicleMass", "is more than 10 times the wheel mass at tyres level 10 (" +
                                  Json(lightestWheel).dump() + ")");
        d.VehicleMass = std::max(12, int(10 * lightestWheel));
    }
    return s;
}

}  // namespace

// Returns exactly kVehicleCount specs whatever the text holds, so callers may index up to that
// count without checking. Surplus entries are counted in the message but not read.
std::vector<VehicleSpec> loadVehicleTable(const std::string& json, std::vector<std::string>& errors) {
    std::vector<VehicleSpec> out;
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    Json table = Json::parse(json, nullptr, false);
    if (table.is_discarded() || !table.is_array()) {
        errors.push_back("vehicle table: not a JSON list of vehicles");
        // An empty list lets the code below run unchanged: the count is reported as 0 and each
        // vehicle becomes the default.
        table = Json::array();
    }
    if (table.size() != size_t(kVehicleCount))
        errors.push_back("vehicle table: holds " + std::to_string(table.size()) + " vehicles, " +
                         std::to_string(kVehicleCount) + " expected");
    for (int n = 0; n < kVehicleCount; ++n)
        out.push_back(size_t(n) < table.size() ? readVehicle(table[size_t(n)], n, errors) : defaultSpec());
    return out;
}

const std::vector<VehicleSpec>& vehicleTable() {
    // Built on the first call and never again, so its errors are logged once. The returned
    // reference stays valid after the call, which the registered templates depend on.
    static const std::vector<VehicleSpec> table = [] {
        std::vector<std::string> errors;
        auto t = loadVehicleTable(kVehicleTableJson, errors);
        for (auto& e : errors) debugLog().error(e);
        return t;
    }();
    return table;
}

// Registration and vehicleTemplates both take their names from here; a reference finds its
// template only while the two agree.
std::string vehicleTemplateName(int n) { return "car" + std::to_string(n); }

namespace {

// Scales the three colour channels and leaves the opacity alone.
Color darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Adds a filled outline as a child object, shaded from 18% towards white to 78% of its brightness.
// The renderer is returned so that callers can adjust it, as the boosted hull and the spokes do.
MeshRenderer& polygon(Engine& e, GameObject& parent, const char* name, const std::vector<Vec2>& pts, Color fill,
                      int order, float outline = 0.32f) {
    auto& o = e.createObject(name, &parent);
    auto& m = o.addComponent<MeshRenderer>();
    m.setPolygon(pts);
    m.setVerticalGradient(Color::lerp(fill, Color{1, 1, 1, 1}, 0.18f), darker(fill, 0.78f));
    m.outlineWidth = outline;
    m.outlineColor = kOutline;
    m.sortingOrder = order;
    return m;
}

// Turns the unit direction by a quarter and scales it to half the width, then walks round the four
// corners. From (0,0) to (10,0) with width 2 the offset is (0,1), giving (0,1), (10,1), (10,-1),
// (0,-1).
std::vector<Vec2> barOutline(Vec2 a, Vec2 b, float w) {
    Vec2 d = (b - a).normalized();
    Vec2 n{-d.y * w * 0.5f, d.x * w * 0.5f};
    return {a + n, b + n, b - n, a - n};
}

// Draws the vehicle without its wheels. Sorting orders form the stack: flames at 18 and 19, hull
// at 20, parts from 21, belts at 29, wheels from 30 to 33.
void buildParts(Engine& e, GameObject& look, const VehicleSpec& s, bool boosted) {
    auto& hull = polygon(e, look, "Hull", s.hull, s.paint, 20, 0.4f);
    if (boosted) hull.outlineColor = Color::hex(0xffe066);
    // Parts are layered in table order, a later one over an earlier one. Belts take no number from
    // this counter, so the first nine other parts get 21 to 29 and stay below the tyres.
    int order = 21;
    for (const VehiclePart& p : s.parts) {
        switch (p.kind) {
            case VehiclePart::Kind::Polygon:
                polygon(e, look, "Part", p.points, p.color, order++, 0.25f);
                break;
            case VehiclePart::Kind::Bar:
                polygon(e, look, "Bar", barOutline(p.points[0], p.points[1], p.size), p.color, order++, 0.18f);
                break;
            case VehiclePart::Kind::Dot: {
                auto& o = e.createObject("Dot", &look);
                o.transform().setLocalPosition({p.center.x, p.center.y, 0});
                auto& c = o.addComponent<CircleRenderer>();
                c.radius = p.size;
                c.color = p.color;
                c.outlineWidth = 0.18f;
                c.outlineColor = kOutline;
                c.sortingOrder = order++;
                break;
            }
            case VehiclePart::Kind::Belt: {
                auto& o = e.createObject("Belt", &look);
                o.transform().setLocalPosition({p.center.x, p.center.y, 0});
                auto& b = o.addComponent<RoundedBoxRenderer>();
                b.size = p.extent;
                b.cornerRadius = p.points[0].x;
                b.color = p.color;
                b.bottomTint = Color{0.7f, 0.7f, 0.7f, 1};
                b.outlineWidth = p.size;
                b.outlineColor = kOutline;
                b.sortingOrder = 29;  // the track runs behind the road wheels
                break;
            }
        }
    }
    if (!boosted) return;
    // The boost look: the same vehicle with a flame out of its exhaust.
    const Vec2 x = s.exhaust;
    // A triangle with its base on the exhaust and its tip 9 units behind, since vehicles face +x.
    // The shorter core is one order higher, and both lie behind the hull.
    polygon(e, look, "Flame", {{x.x, x.y + 1.4f}, {x.x - 9, x.y}, {x.x, x.y - 1.4f}}, Color::hex(0xff6b1a), 18, 0.0f);
    polygon(e, look, "FlameCore", {{x.x, x.y + 0.8f}, {x.x - 5.5f, x.y}, {x.x, x.y - 0.8f}}, Color::hex(0xffe45c), 19,
            0.0f);
}

// All sizes follow the radius, with lower limits that keep thin lines visible on small wheels. At
// radius 3 the rim is 1.65 and the tyre outline 0.3, because 0.27 falls under its limit. The
// pieces are children of the wheel and turn with it.
void buildWheelLook(Engine& e, GameObject& wheel, const VehicleSpec& s, float r) {
    auto& tyre = wheel.addComponent<CircleRenderer>();
    tyre.radius = r;
    tyre.color = s.tyre;
    tyre.outlineWidth = std::max(0.3f, r * 0.09f);
    tyre.outlineColor = Color::hex(0x050507);
    tyre.sortingOrder = 30;
    auto& rimObj = e.createObject("Rim", &wheel);
    auto& rim = rimObj.addComponent<CircleRenderer>();
    rim.radius = r * 0.55f;
    rim.color = s.rim;
    rim.outlineWidth = 0.2f;
    rim.outlineColor = kOutline;
    rim.sortingOrder = 31;
    // Spokes, so the wheel is seen to turn.
    for (int k = 0; k < 3; ++k) {
        // Each bar passes through the centre, so three of them at 0, 60 and 120 degrees look like
        // six spokes. They reach half the radius each way and stay inside the rim at 0.55.
        const float a = float(k) * 60 * kDeg2Rad;
        const Vec2 d{std::cos(a) * r * 0.5f, std::sin(a) * r * 0.5f};
        auto& m = polygon(e, wheel, "Spoke", barOutline(-d, d, std::max(0.35f, r * 0.12f)), darker(s.rim, 0.6f), 32,
                          0.0f);
        m.featherEdge = true;
    }
    auto& hubObj = e.createObject("Hub", &wheel);
    auto& hub = hubObj.addComponent<CircleRenderer>();
    hub.radius = r * 0.16f;
    hub.color = darker(s.rim, 0.5f);
    hub.sortingOrder = 33;
}

ParticleEmitter& dirtEmitter(Engine& e, GameObject& root, const char* name, Vec2 at, const MaterialPtr& dirt) {
    auto& o = e.createObject(name, &root);
    o.transform().setLocalPosition({at.x, at.y, 0});
    auto& p = o.addComponent<ParticleEmitter>();
    p.setSharedMaterial(dirt);
    // Nothing is emitted at this rate; the emitter stays idle until something raises it.
    // buildVehicle hands it to VehicleSimpleControl.
    p.emissionRate = 0;
    p.lifetime = 0.7f;
    p.startSpeed = 14;
    p.startSize = 1.3f;
    p.endSize = 0.4f;
    p.direction = {-1, 0.9f};
    p.spreadAngle = 30;
    p.shapeRadius = 0.8f;
    p.gravity = {0, -40};
    p.startColor = {1, 1, 1, 1};
    p.endColor = {1, 1, 1, 0};
    p.sortingOrder = 36;
    p.maxParticles = 120;
    return p;
}

}  // namespace

// Builds one drivable vehicle: a root body, a hull collider on its first child, and wheels that
// carry bodies of their own. The spec should have passed readVehicle, since front and back are
// used as indices here without a check.
GameObject& buildVehicle(Engine& e, const VehicleSpec& s) {
    auto& root = e.createObject("Vehicle");
    root.tag = "Car";
    auto& rb = root.addComponent<Rigidbody2D>();
    rb.setMass(float(s.drive.VehicleMass));
    rb.setGravityScale(float(s.drive.VehicleGravityForce));
    rb.setInterpolation(true);
    rb.setAngularDrag(0.01f);
    root.addComponent<AudioSource>(gameSound("engine"), true, false);

    // Child 0: the body's shape and look; the wreck flings it free.
    auto& bodyObj = e.createObject("Body", &root);
    auto& hull = bodyObj.addComponent<PolygonCollider2D>();
    hull.addPath(s.hull);
    hull.setFriction(0.5f);
    auto& hullFling = bodyObj.addComponent<ExplosionForce2D>();
    hullFling.thrust = kWreckThrust;
    // The fling components are added now but switched off, so the force waits until they are
    // enabled for a wreck.
    hullFling.setEnabled(false);
    auto& normal = e.createObject("NormalLook", &bodyObj);
    buildParts(e, normal, s, false);
    // Both looks are built up front and share the shape of the spec, so changing to the boost look
    // only takes switching which object is active.
    auto& boost = e.createObject("BoostLook", &bodyObj);
    buildParts(e, boost, s, true);
    boost.setActive(false);

    std::vector<Ref<GameObject>> wheels;
    for (size_t i = 0; i < s.wheels.size(); ++i) {
        const WheelSpec& ws = s.wheels[i];
        auto& w = e.createObject("Wheel" + std::to_string(i), &root);
        w.transform().setLocalPosition({ws.position.x, ws.position.y, 0});
        auto& circle = w.addComponent<CircleCollider2D>();
        circle.setRadius(ws.radius);
        circle.setFriction(s.grip);
        circle.setBounciness(s.bounce);
        w.addComponent<Rigidbody2D>();
        auto& fling = w.addComponent<ExplosionForce2D>();
        fling.thrust = kWreckThrust;
        fling.setEnabled(false);
        // Only the two named wheels get a ground probe. Front and back differ in a checked spec,
        // so each probe has exactly one of its flags set.
        if (int(i) == s.front || int(i) == s.back) {
            auto& probe = w.addComponent<DetectCollision>();
            probe.FrontTyre = int(i) == s.front;
            probe.BackTyre = int(i) == s.back;
            probe.whatIsGround = layerMask({kTrackLayer});
        }
        buildWheelLook(e, w, s, ws.radius);
        // The list keeps the order of the spec, so s.front and s.back remain valid indices into
        // it.
        wheels.push_back(&w);
    }

    auto& com = e.createObject("COM", &root);
    com.transform().setLocalPosition({s.com.x, s.com.y, 0});

    auto dirt = Materials::create(Color::hex(0x7a5230), "DirtMaterial");
    const WheelSpec& back = s.wheels[size_t(s.back)];
    const WheelSpec& front = s.wheels[size_t(s.front)];
    // Dirt starts low on the trailing side of the wheel: at (-6.5,-3) with radius 3 that is
    // (-7.4,-5.4). Note that ps1 belongs to the back wheel and ps2 to the front one.
    auto& ps1 = dirtEmitter(e, root, "ps1", {back.position.x - back.radius * 0.3f, back.position.y - back.radius * 0.8f}, dirt);
    auto& ps2 = dirtEmitter(e, root, "ps2", {front.position.x - front.radius * 0.3f, front.position.y - front.radius * 0.8f}, dirt);

    auto& smokeObj = e.createObject("Smoke", &root);
    smokeObj.transform().setLocalPosition({s.exhaust.x, s.exhaust.y, 0});
    auto& smoke = smokeObj.addComponent<ParticleEmitter>();
    // Smoke runs from the start, unlike the dirt. Its upward gravity makes it rise, and order 12
    // keeps it behind the vehicle.
    smoke.emissionRate = 1;
    smoke.lifetime = 1.1f;
    smoke.startSpeed = 4;
    smoke.startSize = 1.4f;
    smoke.endSize = 4.2f;
    smoke.direction = {-1, 0.35f};
    smoke.spreadAngle = 20;
    smoke.gravity = {0, 4};
    smoke.damping = 0.5f;
    smoke.startColor = {0.45f, 0.45f, 0.5f, 0.7f};
    smoke.endColor = {0.8f, 0.8f, 0.85f, 0};
    smoke.sortingOrder = 12;
    smoke.maxParticles = 120;

    // Comes last because it is given pointers to the wheels, emitters and centre of mass made
    // above.
    auto& v = root.addComponent<VehicleSimpleControl>();
    v.maxSpeed = s.drive.maxSpeed;
    v.aceleration = s.drive.aceleration;
    v.breakForce = s.drive.breakForce;
    v.reverse = s.reverse;
    v.reverseMaxSpeed = s.drive.reverseMaxSpeed;
    v.wheels = wheels;
    v.whatIsGround = layerMask({kTrackLayer});
    v.wheelOptions = s.drive.wheelOptions;
    v.engineSound = gameSound("engine");
    v.torqueforce = s.torqueforce;
    v.torqueforce1 = s.torqueforce1;
    // Gravity and mass were also set on the root body above; a change to one place must be made in
    // the other, or the control and the body start from different values.
    v.VehicleGravityForce = s.drive.VehicleGravityForce;
    v.VehicleMass = s.drive.VehicleMass;
    v.ps1 = &ps1;
    v.ps2 = &ps2;
    v.COM = &com;
    v.DirtMaterial = dirt;
    v.Smoke = &smoke;
    return root;
}

void registerVehicleTemplates(Engine& engine) {
    const auto& table = vehicleTable();
    for (int n = 0; n < kVehicleCount; ++n)
        engine.registerTemplate(vehicleTemplateName(n),
                                [n, &table](Engine& e) -> GameObject& { return buildVehicle(e, table[size_t(n)]); });
}

// Listed in table order, so position n here is vehicle n in the table.
std::vector<TemplateRef> vehicleTemplates() {
    std::vector<TemplateRef> out;
    for (int n = 0; n < kVehicleCount; ++n) out.push_back({vehicleTemplateName(n)});
    return out;
}

// Makes display copies with no colliders, bodies or control, using the same drawing helpers as the
// drivable vehicle. Each one is left inactive, and the caller decides which to show.
void buildVehicleLooks(Engine& engine, GameObject& parent, const std::string& prefix, float opacity) {
    const auto& table = vehicleTable();
    for (int n = 0; n < kVehicleCount; ++n) {
        const VehicleSpec& s = table[size_t(n)];
        auto& look = engine.createObject(prefix + std::to_string(n), &parent);
        buildParts(engine, look, s, false);
        for (const WheelSpec& ws : s.wheels) {
            auto& w = engine.createObject("Wheel", &look);
            w.transform().setLocalPosition({ws.position.x, ws.position.y, 0});
            buildWheelLook(engine, w, s, ws.radius);
        }
        // Fading runs after the look is complete so that it reaches the wheels as well. It
        // multiplies the alpha, so pieces that were already translucent keep their relation to the
        // rest.
        if (opacity < 1)
            for (Renderer* r : look.getComponentsInChildren<Renderer>(true)) {
                r->color.a *= opacity;
                if (auto* m = dynamic_cast<MeshRenderer*>(r)) m->outlineColor.a *= opacity;
                if (auto* c = dynamic_cast<CircleRenderer*>(r)) c->outlineColor.a *= opacity;
            }
        look.setActive(false);
    }
}

void buildVehiclePreviews(Engine& engine, GameObject& parent) {
    buildVehicleLooks(engine, parent, "CarPreview", 1);
    // The new looks are the last children of the parent, so counting back by kVehicleCount finds
    // vehicle 0 even if the parent had children before: with two earlier ones the index is 2.
    if (GameObject* first = parent.child(parent.childCount() - size_t(kVehicleCount))) first->setActive(true);
}

}  // namespace kestrava::content
