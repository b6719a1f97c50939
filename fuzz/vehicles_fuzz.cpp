// Any text as the vehicle table: faults are reported, and whatever the
// reader keeps is geometry the physics layer and the painter can take.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/vehicles.h"

namespace {

// Each axis is bounded on its own, both ends included: (60, -60) passes, (60.5, 0) does not.
bool small(kes::Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= 60 && std::fabs(p.y) <= 60; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> errors;
    const auto table = kestrava::content::loadVehicleTable(std::string(reinterpret_cast<const char*>(data), size), errors);
    // The table must have its full size for any input, even empty or malformed text; the reported
    // errors are not checked here.
    if (table.size() != size_t(kestrava::content::kVehicleCount)) __builtin_trap();
    for (const auto& v : table) {
        if (v.hull.size() < 3 || v.wheels.size() < 2) __builtin_trap();
        for (auto p : v.hull)
            if (!small(p)) __builtin_trap();
        // The radius test is negated so that NaN, which fails every comparison, traps too; 0.2
        // itself traps while 15 passes.
        for (const auto& w : v.wheels)
            if (!small(w.position) || !(w.radius > 0.2f) || w.radius > 15) __builtin_trap();
        if (!small(v.com) || !small(v.exhaust)) __builtin_trap();
        for (const auto& part : v.parts) {
            for (auto p : part.points)
                if (!small(p)) __builtin_trap();
            if (!std::isfinite(part.size) || std::fabs(part.size) > 60) __builtin_trap();
        }
        // Front and back are indices into the wheels and must differ, so with two wheels only 0
        // and 1, in either order, pass.
        if (v.front == v.back || v.front < 0 || v.back < 0 || size_t(v.front) >= v.wheels.size() ||
            size_t(v.back) >= v.wheels.size())
            __builtin_trap();
    }
    return 0;
}
