// Any text as tile descriptions: a fault names a tile and a field, and a
// description that passes gives a surface inside the track's height band.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestrava::content;
    const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    std::vector<TileDesc> descs;
    std::string error;
    if (!parseTileDescs(j, descs, error)) {
        if (error.empty() || !descs.empty()) __builtin_trap();
        return 0;
    }
    for (const TileDesc& d : descs) {
        for (kes::Vec2 p : d.surface())
            if (!std::isfinite(p.y) || p.y < kLowestSurface - 1 || p.y > kHighestSurface + 1) __builtin_trap();
        if (auto pool = d.pool(); pool && !(pool->right >= pool->left)) __builtin_trap();
        for (float x = 0; x <= kTileLength; x += 50)
            if (!std::isfinite(d.slope(x))) __builtin_trap();
    }
    return 0;
}
