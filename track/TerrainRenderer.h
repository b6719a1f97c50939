// Ground fill of a tile or a mountain: a triangle mesh whose vertices blend
// from the material's main colour at the surface to its "_DeepColor" below.
#pragma once

#include <vector>

#include "engine/render/renderer.h"

namespace kestrava {

class TerrainRenderer : public kes::MeshRenderer {
public:
    static constexpr const char* kClassName = "TerrainRenderer";
    /// Material property for the colour deep underground.
    static constexpr const char* kDeepProperty = "_DeepColor";

    /// Per vertex: 0 at the surface, 1 deep down (missing entries read 0).
    std::vector<float> shade;
    /// Soft rim around the vertex list read as one closed outline (a cap strip).
    bool feather = false;

    /// The colour at a shade, from the current material and tint.
    kes::Color colorAt(float s) const;
    void draw(kes::Painter& p, const kes::View& view) override;

private:
    std::vector<kes::Vec2> screen_;
    std::vector<kes::Color> colors_;
    std::vector<int> visible_;
};

}  // namespace kestrava
