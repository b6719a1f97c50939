// The picture of a scene drawn by the stepping rasteriser against the same
// frame drawn row by row: at most one pixel in a thousand more than two
// levels off in a channel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/render_system.h"

namespace kestrava::test {

inline std::vector<uint32_t> framePixels(kes::RenderSystem& rs) {
    SDL_Surface* s = rs.surface();
    std::vector<uint32_t> out;
    out.reserve(size_t(s->w) * size_t(s->h));
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch));
        out.insert(out.end(), row, row + s->w);
    }
    return out;
}

/// Draws the current frame both ways (the stepping one last, so it stays on the surface) and compares.
inline void expectRasterMatchesReference(kes::RenderSystem& rs, const std::string& what) {
    kes::setReferenceRaster(true);
    rs.drawFrame();
    const std::vector<uint32_t> plain = framePixels(rs);
    kes::setReferenceRaster(false);
    rs.drawFrame();
    const std::vector<uint32_t> fast = framePixels(rs);
    ASSERT_EQ(fast.size(), plain.size());
    size_t off = 0;
    for (size_t i = 0; i < fast.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int((fast[i] >> shift) & 255) - int((plain[i] >> shift) & 255)) > 2) {
                ++off;
                break;
            }
    EXPECT_LE(off * 1000, fast.size()) << what << ": " << off << " of " << fast.size() << " pixels off by more than two levels";
}

}  // namespace kestrava::test
